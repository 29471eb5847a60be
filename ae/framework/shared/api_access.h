// Guards of the exported entries: before init, after a failed init (no
// state block) and after destroy each gives null, and the entry answers
// neutrally without touching memory.
#pragma once

#include "ae_framework.h"

namespace QvAe::Api {

inline CContext* Ctx() {
  CContext* c = CContext::GetInstance();
  return c && c->Current() ? c : nullptr;
}

inline bool Ready() { return Ctx() != nullptr; }

inline CState* StateOf(eDualSensor s = kCurrent) {
  CContext* c = Ctx();
  return c ? c->m_pcState[s] : nullptr;
}

inline SStateValues* Values(eDualSensor s = kCurrent) {
  CState* st = StateOf(s);
  return st ? &st->m_values : nullptr;
}

inline SAeDebugInfo* Debug() {
  CContext* c = Ctx();
  return c ? c->CurrentDebugInfo() : nullptr;
}

inline SAeProperty* Property(eDualSensor s = kCurrent) {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetAeProperty(s) : nullptr;
}

inline CSceneKeeper* Scenes() { return CSceneKeeper::GetInstance(); }

inline void DeleteSingletons() {
  CResourceManager::DeleteInstance();
  CSceneKeeper::DeleteInstance();
  CParamKeeper::DeleteInstance();
  CContext::DeleteInstance();
}

// Exposure time in microseconds of a host time in nanoseconds.
inline uint32_t MicrosOf(uint64_t ns) {
  if (ns <= 1000) return 1;
  if (ns >= 10000000000ull) return 10000000;
  return static_cast<uint32_t>(ns / 1000);
}

}  // namespace QvAe::Api
