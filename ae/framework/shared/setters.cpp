// Control setters that write the current property and debug words alone.
#include "ae_core/apex.h"
#include "api_access.h"
#include "qvae_api.h"

using namespace QvAe;
using namespace QvAe::Api;

// Writes host settings straight into the current exposure and metering properties, and copies some
// to the debug block. A setter does nothing until Ready() holds, so a value set earlier is lost,
// not queued. The debug block can be null even then and is checked on its own.
void QvAE_ExposureMode_set(EExposureMode mode) {
  if (!Ready()) return;
  ExposureProp()->exposureMode = mode;
  if (SAeDebugInfo* d = Debug()) d->exposureMode = mode;
}

void QvAE_ManualTv_set(int16_t tv) {
  if (Ready()) ExposureProp()->manualTv = tv;
}

void QvAE_FlickerCompensationMode_set(int32_t mode) {
  if (Ready()) ExposureProp()->flickerMode = mode;
}

void QvAE_FaceDetectionMode_set(int32_t mode) {
  if (Ready()) MeteringProp()->faceDetectionMode = mode;
}

void QvAE_TouchAeMode_set(int32_t mode) {
  if (Ready()) MeteringProp()->switches[6] = mode;
}

void QvAE_FlashMode_set(int32_t mode) {
  if (!Ready()) return;
  ExposureProp()->flashMode = mode;
  // Modes other than 0 and 1 leave the state's word as it was.
  if (mode == 0 || mode == 1) FlashModeWord(StateOf()) = mode == 1;
}

void QvAE_AntiShake_set(int32_t on) {
  if (!Ready()) return;
  ExposureProp()->antiShake = on == 1;
  if (SAeDebugInfo* d = Debug()) d->antiShake = static_cast<int16_t>(on);
}

void QvAE_AWBMode_set(int32_t mode) {
  if (!Ready()) return;
  if (SAeDebugInfo* d = Debug()) d->awbMode = mode;
}

void QvAE_Manual_Time_set(uint64_t ns) {
  if (Ready()) ExposureProp()->manualTv = Fix::UsecToTv(MicrosOf(ns));
}
