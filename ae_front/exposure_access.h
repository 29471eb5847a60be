// The records and state words the front exposure decisions and flash read,
// through the singletons; each getter is null before init.
#pragma once

#include "api_access.h"
#include "flash_binding.h"

namespace QvAe::Exp {

inline SAeEntry* Entry() {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetAeEntry() : nullptr;
}
inline SAeSceneArea* Scene() {
  CSceneKeeper* sk = CSceneKeeper::GetInstance();
  return sk ? sk->m_psArea : nullptr;
}
inline int32_t Diagram() {
  const SStateValues* v = Api::Values();
  return v ? v->expDiagram : 0;
}
// The flash state QvAeFlash_GetState answers.
inline int32_t FlashState() {
  const CContext* c = Api::Ctx();
  return c ? c->GetZornaFlashState() : 0;
}
inline CEvProgram* Program(uint32_t table) {
  CSceneKeeper* sk = CSceneKeeper::GetInstance();
  return sk ? sk->MakeEvProgram(table) : nullptr;
}

}  // namespace QvAe::Exp
