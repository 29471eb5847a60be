// Exported entries of the front library that differ from the rear or exist
// only in the front: start-up over the host's buffer, the configuration
// binding, the exposure values with their gyro scene switch, the frame-buffer
// resets and the front's host words.
#include "api_access.h"
#include "qvae_api.h"

using namespace QvAe;
using namespace QvAe::Api;

namespace {

// The exposure diagram whose scene pair follows the gyro.
struct SGyroSwitch {
  int32_t diagram, gyro;
  uint32_t from, to;
};
constexpr SGyroSwitch kGyroSwitches[] = {{1, 1, 3, 2}, {1, 0, 2, 3}, {32, 0, 9, 1}, {32, 1, 1, 9}};

void SwitchSceneByGyro() {
  CContext* c = Ctx();
  const SAeEntry* e = c ? CParamKeeper::GetInstance()->GetAeEntry() : nullptr;
  if (e == nullptr) return;
  const int32_t d = c->GetExposureDiagram();
  const uint32_t s = Scenes()->GetSceneNumber();
  for (const SGyroSwitch& w : kGyroSwitches) {
    if (w.diagram == d && w.gyro == e->gyroStatus && w.from == s) {
      Scenes()->SetScene(w.to);
      return;
    }
  }
}

}  // namespace

int32_t QvAeResource_Init(uint64_t bufferAddress, uint64_t bufferSize) {
  if (!CreateSingletons()) return 1;
  if (CResourceManager::GetInstance()->Initialize(bufferAddress, bufferSize) != 0) return 1;
  const int32_t status = QvAeResourceSetConfigData();
  Scenes()->SetScene(0);
  *Property() = GetAePropertyMain();
  // The flash records are bound to this block at once: the live-view
  // factors' capture flags read its scalars before the state's init, and a
  // binding of an earlier block would point into a buffer the host released.
  if (CState* st = StateOf()) st->m_metering.m_flash.UpdateParameter();
  return status;
}

// Rebinds the configuration and restores the property fields that come from
// it; the host's other settings stay.
int32_t QvAeResourceSetConfigData() {
  if (!Ready()) return 3;
  const int32_t status = Scenes()->SetDataAddress(GetAeConfigDataMain());
  const SAeProperty& d = GetAePropertyMain();
  SAeProperty* p = Property();
  p->exposure.manualAv = d.exposure.manualAv;
  p->exposure.svOffset = d.exposure.svOffset;
  p->control.initialProperEv = d.control.initialProperEv;
  p->metering.targetLevel = d.metering.targetLevel;
  p->metering.baseTargetLevel = d.metering.baseTargetLevel;
  for (int i = 0; i < 4; ++i) p->metering.tables[i] = d.metering.tables[i];
  return status;
}

SExposureFactors* QvAeResource_GetValue(EAeValueType type) {
  if (!Ready()) return nullptr;
  SwitchSceneByGyro();
  return Ctx()->GetExpFactor(type);
}

SExposureFactors* QvAeResource_GetValueDbgOnly(EAeValueType type) {
  if (!Ready()) return nullptr;
  SwitchSceneByGyro();
  return Ctx()->GetDebugExposureFactors(type);
}

SFlashCondition* QvAeResource_GetFlashCon_MainFlash() {
  CContext* c = Ctx();
  return c ? c->GetFlashCondition() : nullptr;
}

uint32_t QvAeResource_Sv2stdISO(int32_t sv, int32_t clip) {
  CContext* c = Ctx();
  return c ? c->Sv2StdIso(static_cast<int16_t>(sv), clip == 1) : 0;
}

// Under diagram 52 a short first value resets the buffers from fixed values.
void QvAeFrameBuffer_Reset(int16_t a, int16_t b, int16_t c, int32_t d) {
  CContext* ctx = Ctx();
  if (ctx == nullptr) return;
  if (ctx->GetExposureDiagram() == 52 && a < 512) {
    a = 512;
    b = 512;
    c = -768;
  }
  ctx->ResetFrameBuffer(a, b, c, d == 1);
}

void QvAeFrameBuffer_ModeChangeReset(int16_t ev, int16_t properEv, int16_t factorEv, int32_t) {
  if (CContext* c = Ctx()) c->ResetFrameBufferModeChange(ev, properEv, factorEv);
}

void QvAeFlash_FrameBuffer_Reset(int16_t ev, int16_t shortEv, int16_t properEv, int16_t wbEv) {
  if (CContext* c = Ctx()) c->ResetFlashFrameBuffer(ev, shortEv, properEv, wbEv);
}

bool QvAeGet_FaceDetected() {
  CContext* c = Ctx();
  return c && c->applyFaceDetSmoothFilter();
}

void QvAeTouchAeResult(int32_t a, int32_t b) {
  if (SStateValues* v = Values()) {
    v->touchAeResult = a != 0;
    v->touchAeResult2 = b != 0;
  }
}

uint16_t QvAeGet_MFHDR_EvCompensation() {
  SStateValues* v = Values();
  return v ? v->mfHdrEvCompensation : 0;
}

uint8_t QvAeGet_FaceSaturationPercentile() {
  SStateValues* v = Values();
  return v ? v->faceSaturationPercentile : 0;
}

void QvAeSet_Irdata(uint16_t value) {
  if (SStateValues* v = Values()) v->irData = value;
}

void QvAeSet_IrWhitedata(uint16_t value) {
  if (SStateValues* v = Values()) v->irWhiteData = value;
}

SRgbCoeff QvAe_Change_RGBcoef_Target_BaseISO(float target, float baseIso) {
  CContext* c = Ctx();
  return c ? c->ChangeRgbCoefTargetBaseIso(target, baseIso) : SRgbCoeff{};
}

const uint16_t* QvAeGetRGB_Coeff() {
  CContext* c = Ctx();
  return c ? c->GetRgb2Y_Coefficent() : nullptr;
}

uint16_t QvAe_RGB2Y(uint16_t r, uint16_t g, uint16_t b) {
  CContext* c = Ctx();
  return c ? c->Rgb2Y(r, g, b) : 0;
}

void QvAe_SetCameraClientAppInfo(int32_t id, int32_t value) {
  if (SStateValues* v = Values()) {
    v->clientAppId = id;
    v->clientAppValue = value;
  }
}

void QvAeSet_SetBinChangerIndex() {}
