// Guards of the exported entries: before init, after a failed init (no
// state block) and after destroy each gives null, and the entry answers
// neutrally without touching memory.
#pragma once

#include <new>

#include "ae_framework.h"

namespace QvAe::Api {

inline CContext* Ctx() {
  CContext* c = CContext::GetInstance();
  return c && c->Current() ? c : nullptr;
}

inline bool Ready() { return Ctx() != nullptr; }

inline CState* StateOf() {
  CContext* c = Ctx();
  return c ? c->Current() : nullptr;
}

inline SStateValues* Values() {
  CState* st = StateOf();
  return st ? &st->m_values : nullptr;
}

inline SAeDebugInfo* Debug() {
  CContext* c = Ctx();
  return c ? c->CurrentDebugInfo() : nullptr;
}

inline SAeProperty* Property() {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk && Ctx() ? pk->GetAeProperty() : nullptr;
}

inline SExposureProperty* ExposureProp() {
  SAeProperty* p = Property();
  return p ? &p->exposure : nullptr;
}

inline SControlProperty* ControlProp() {
  SAeProperty* p = Property();
  return p ? &p->control : nullptr;
}

inline SMeteringProperty* MeteringProp() {
  SAeProperty* p = Property();
  return p ? &p->metering : nullptr;
}

inline CSceneKeeper* Scenes() { return CSceneKeeper::GetInstance(); }

inline void DeleteSingletons() {
  CResourceManager::DeleteInstance();
  CSceneKeeper::DeleteInstance();
  CParamKeeper::DeleteInstance();
  CContext::DeleteInstance();
}

// Zeroed singletons in place of any earlier ones (a repeated init replaces
// the objects of the earlier one); false, with none left, when one cannot be
// allocated.
inline bool CreateSingletons() {
  DeleteSingletons();
  CContext::SetInstance(new (std::nothrow) CContext());
  CParamKeeper::SetInstance(new (std::nothrow) CParamKeeper());
  CSceneKeeper::SetInstance(new (std::nothrow) CSceneKeeper());
  CResourceManager::SetInstance(new (std::nothrow) CResourceManager());
  if (CContext::GetInstance() && CParamKeeper::GetInstance() && CSceneKeeper::GetInstance() &&
      CResourceManager::GetInstance())
    return true;
  DeleteSingletons();
  return false;
}

// Exposure time in microseconds of a host time in nanoseconds.
inline uint32_t MicrosOf(uint64_t ns) {
  if (ns <= 1000) return 1;
  if (ns >= 10000000000ull) return 10000000;
  return static_cast<uint32_t>(ns / 1000);
}

}  // namespace QvAe::Api
