// Control setters of the user's exposure controls.
#include "qvae_api.h"

void QvAE_ExposureMode_set(EExposureMode mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_ExposureMode_set_SpecificCamID(EExposureMode mode, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
  (void)id;
}

void QvAE_ManualAv_set(int16_t av) {
  // Pending: control setters (writing the property, state and debug words).
  (void)av;
}

void QvAE_ManualTv_set(int16_t tv) {
  // Pending: control setters (writing the property, state and debug words).
  (void)tv;
}

void QvAE_ManualTv_set_SpecificCamID(int16_t tv, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)tv;
  (void)id;
}

void QvAE_ManualSv_set(int16_t sv) {
  // Pending: control setters (writing the property, state and debug words).
  (void)sv;
}

void QvAE_ManualSv_set_SpecificCamID(int16_t sv, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)sv;
  (void)id;
}

void QvAE_ISOSpeedValue_set(int32_t index) {
  // Pending: control setters (writing the property, state and debug words).
  (void)index;
}

void QvAE_Manual_ISO_set(uint32_t iso) {
  // Pending: control setters (writing the property, state and debug words).
  (void)iso;
}

void QvAE_Manual_ISO_set_SpecificCamID(uint32_t iso, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)iso;
  (void)id;
}

void QvAE_ExposureValue_set(int32_t n, uint64_t ratio) {
  // Pending: control setters (writing the property, state and debug words).
  (void)n;
  (void)ratio;
}

void QvAE_MeteringMode_set(int32_t mode, uint32_t video) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
  (void)video;
}

void QvAE_FlickerCompensationMode_set(int32_t mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video, int32_t shootingMode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)diagram;
  (void)video;
  (void)shootingMode;
}

void QvAE_ExpDiagram_set_SpecificCamID(EExpDiagram diagram, uint8_t video, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)diagram;
  (void)video;
  (void)id;
}

void QvAE_FaceDetectionMode_set(int32_t mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_TouchAeMode_set(int32_t mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_FlashMode_set(int32_t mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_ConvergenceSpeed_set(int32_t unused, int16_t speed) {
  // Pending: control setters (writing the property, state and debug words).
  (void)unused;
  (void)speed;
}

void QvAE_AntiShake_set(int32_t on) {
  // Pending: control setters (writing the property, state and debug words).
  (void)on;
}

void QvAE_Manual_Aperture_set(int32_t unused) {
  // Pending: control setters (writing the property, state and debug words).
  (void)unused;
}

void QvAE_Manual_Aperture_set_SpecificCamID(int32_t unused, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)unused;
  (void)id;
}

void QvAE_AWBMode_set(int32_t mode) {
  // Pending: control setters (writing the property, state and debug words).
  (void)mode;
}

void QvAE_Manual_Time_set(uint64_t ns) {
  // Pending: control setters (writing the property, state and debug words).
  (void)ns;
}

void QvAE_Manual_Time_set_SpecificCamID(uint64_t ns, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)ns;
  (void)id;
}

void QvAE_ManualExp_Difference_set(uint64_t ns, uint32_t us) {
  // Pending: control setters (writing the property, state and debug words).
  (void)ns;
  (void)us;
}

void QvAE_ManualExp_Difference_set_SpecificCamID(uint64_t ns, uint32_t us, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)ns;
  (void)us;
  (void)id;
}

void QvAE_Manual_LongShutterFlag_set(int32_t flag) {
  // Pending: control setters (writing the property, state and debug words).
  (void)flag;
}

void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t enable) {
  // Pending: control setters (writing the property, state and debug words).
  (void)min;
  (void)max;
  (void)enable;
}

void QvAE_SetFrameRate_Range_SpecificCamID(int32_t min, int32_t max, int32_t enable, EDualCamID id) {
  // Pending: control setters (writing the property, state and debug words).
  (void)min;
  (void)max;
  (void)enable;
  (void)id;
}
