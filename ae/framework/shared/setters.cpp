// Control setters that write the current property and debug words alone.
#include "ae_access.h"
#include "ae_core/apex.h"
#include "api_access.h"
#include "qvae_api.h"

using namespace QvAe;
using namespace QvAe::Access;
using QvAe::Api::MicrosOf;
using QvAe::Api::Ready;

void QvAE_ExposureMode_set(EExposureMode mode) {
  if (!Ready()) return;
  Exposure()->exposureMode = mode;
  if (SAeDebugInfo* d = Debug()) d->exposureMode = mode;
}

void QvAE_ManualTv_set(int16_t tv) {
  if (Ready()) Exposure()->manualTv = tv;
}

void QvAE_FlickerCompensationMode_set(int32_t mode) {
  if (Ready()) Exposure()->flickerMode = mode;
}

void QvAE_FaceDetectionMode_set(int32_t mode) {
  if (Ready()) Metering()->faceDetectionMode = mode;
}

void QvAE_TouchAeMode_set(int32_t mode) {
  if (Ready()) Metering()->switches[6] = mode;
}

void QvAE_FlashMode_set(int32_t mode) {
  if (!Ready()) return;
  Exposure()->flashMode = mode;
  if (mode == 0 || mode == 1)
    StateOf()->m_values.exposure[CExposure::kLiveview].m_factors.needFlash = mode == 1;
}

void QvAE_AntiShake_set(int32_t on) {
  if (!Ready()) return;
  Exposure()->antiShake = on == 1;
  if (SAeDebugInfo* d = Debug()) d->antiShake = S16(on);
}

void QvAE_AWBMode_set(int32_t mode) {
  if (!Ready()) return;
  if (SAeDebugInfo* d = Debug()) d->awbMode = mode;
}

void QvAE_Manual_Time_set(uint64_t ns) {
  if (Ready()) Exposure()->manualTv = Fix::UsecToTv(MicrosOf(ns));
}
