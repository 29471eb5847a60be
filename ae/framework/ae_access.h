// Shortcuts of the framework and the algorithms to the per-sensor records
// behind the singletons; each answers null when the library is not set up.
#pragma once

#include <cstdint>

#include "ae_framework.h"

namespace QvAe::Access {

inline CContext* Ctx() { return CContext::GetInstance(); }

inline CState* StateOf(eDualSensor s = kCurrent) {
  CContext* c = Ctx();
  return c ? c->m_pcState[s] : nullptr;
}

inline SAeDebugInfo* Debug() {
  CContext* c = Ctx();
  return c ? c->m_psDebugInfo[kCurrent] : nullptr;
}

inline SExposureProperty* Exposure(eDualSensor s = kCurrent) {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetExposureProperty(s) : nullptr;
}

inline SControlProperty* Control(eDualSensor s = kCurrent) {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetControlProperty(s) : nullptr;
}

inline SMeteringProperty* Metering(eDualSensor s = kCurrent) {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetMeteringProperty(s) : nullptr;
}

inline SAeEntry* Entry() {
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk ? pk->GetAeEntry() : nullptr;
}

inline SAeSceneArea* Scene(eDualSensor s = kCurrent) {
  CSceneKeeper* k = CSceneKeeper::GetInstance();
  return k ? k->m_psArea[s] : nullptr;
}

// Decision scalar k of the sensor's bound configuration (0 without one).
inline int16_t Scalar(int k, eDualSensor s = kCurrent) {
  const SAeSceneArea* a = Scene(s);
  return a && k >= 0 && k < 37 ? a->decision[k] : 0;
}

inline CEvProgram* Program(uint32_t type, eDualSensor s = kCurrent) {
  CSceneKeeper* k = CSceneKeeper::GetInstance();
  return k ? k->MakeEvProgram(type, s) : nullptr;
}

// Av + Tv - Sv - Sv offset + 1280 of the first point of the sensor's
// current (last loaded) EV program; 0 without one.
inline int16_t FirstPointEv(eDualSensor s = kCurrent) {
  const SAeSceneArea* a = Scene(s);
  const SExposureProperty* e = Exposure(s);
  if (a == nullptr || a->evProgram.m_tableHeader.count == 0) return 0;
  const SEvpPoint& p = a->evProgram.m_points[0];
  return static_cast<int16_t>(p.av + p.tv - p.sv - (e ? e->svOffset : 0) + 1280);
}

inline bool RtHdrFrame() {
  const SMeteringProperty* m = Metering();
  return m && m->rtHdrThisFrame == 1;
}

inline bool HdrAutoFrame() {
  const SMeteringProperty* m = Metering();
  return m && m->hdrAutoThisFrame != 0;
}

inline int32_t FlashState() {
  const CState* st = StateOf();
  return st ? st->m_values.flashState : 0;
}

inline int32_t Diagram() {
  const CState* st = StateOf();
  return st ? st->m_values.expDiagram : 0;
}

inline int32_t ExposureMode() {
  const SExposureProperty* e = Exposure();
  return e ? e->exposureMode : 0;
}

inline bool Video() {
  const SExposureProperty* e = Exposure();
  return e && e->video == 1;
}

inline int16_t Comp() {
  const SControlProperty* c = Control();
  return c ? c->evCompensation : 0;
}

template <typename T>
constexpr T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

inline int16_t S16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace QvAe::Access
