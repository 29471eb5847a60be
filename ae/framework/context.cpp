// The context singleton: per-sensor state blocks, the current sensor's block
// and debug information, and the state-machine drive.
#include <cstring>

#include "ae_framework.h"

namespace QvAe {

namespace {

constexpr eDualSensor kRearSensors[] = {kWide, kTele, kSuperWide};

void ConstructState(CState* st, int32_t sensorNumber) {
  // Pending: frame-buffer policy wiring and the state handler table.
  st->m_eId = CState::kNone;
  st->m_values.sensorNumber = sensorNumber;
}

}  // namespace

void CContext::Constructor() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  for (eDualSensor s : kRearSensors) {
    CState* st = rm->GetContextInstance(s);
    m_pcState[s] = st;
    if (st) ConstructState(st, s - 1);
    m_psDebugInfo[s] = &m_sDebugInfo[s - 1];
  }
  ChangeCurrent();
}

void CContext::ChangeCurrent() {
  const CResourceManager* rm = CResourceManager::GetInstance();
  CState* st = rm ? rm->GetContextInstance(kCurrent) : nullptr;
  m_pcState[kCurrent] = st;
  if (st == nullptr) {
    m_psDebugInfo[kCurrent] = nullptr;
    return;
  }
  const int32_t n = st->m_values.sensorNumber;
  m_psDebugInfo[kCurrent] = &m_sDebugInfo[(n >= 0 && n <= 2) ? n : 0];
}

void CContext::UpdateParameter() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  m_psMeteringProperty = pk ? pk->GetMeteringProperty(kCurrent) : nullptr;
  m_psExposureProperty = pk ? pk->GetExposureProperty(kCurrent) : nullptr;
  m_psControlProperty = pk ? pk->GetControlProperty(kCurrent) : nullptr;
  m_psCurrentDebugInfo = m_psDebugInfo[kCurrent];
  // Pending: metering dispatcher (rebinding the metering's cached pointers).
}

void CContext::Initialize() {
  if (!m_pcState[kCurrent] || !m_pcState[kWide] || !m_pcState[kTele] || !m_pcState[kSuperWide])
    return;
  // Pending: AE state machine (initial state and entry into live view).
}

void CContext::ReInitialize() {
  // Pending: AE state machine (initial state of the current sensor).
}

CState::EId CContext::GetCurrentState() const {
  return m_pcState[kCurrent] ? m_pcState[kCurrent]->m_eId : CState::kNone;
}

int32_t CContext::Process() {
  // Pending: AE state machine (process handler of the current state).
  return m_pcState[kCurrent] ? m_pcState[kCurrent]->m_values.returnedEv : 0;
}

void CContext::Start() {
  // Pending: AE state machine (start handler and the stop word).
}

void CContext::Stop() {
  // Pending: AE state machine (stop handler and the stop word).
}

void CContext::ChangeFlashState(EFlashSeq seq) {
  // Pending: AE state machine (flash handlers).
  (void)seq;
}

EFlashState CContext::GetZornaFlashState() const {
  return m_pcState[kCurrent] ? static_cast<EFlashState>(m_pcState[kCurrent]->m_values.flashState)
                             : kFlashIdle;
}

void CContext::SetZornaFlashState(EFlashState f) {
  // Pending: metering dispatcher (latching the flash luminances and clusters).
  (void)f;
}

uint32_t CContext::GetFaceDetectionInfo() const {
  const SAeDebugInfo* d = m_psDebugInfo[kCurrent];
  if (d == nullptr) return 0;
  int32_t v = d->faceValue;
  v = v < -1024 ? -1024 : (v > 1023 ? 1023 : v);
  uint32_t r = static_cast<uint32_t>(v + 2048);
  if (m_psExposureProperty && m_psExposureProperty->video == 1) r += 3072;
  return r;
}

}  // namespace QvAe
