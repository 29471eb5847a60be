// The control setters both AE libraries export with the same signature
// (qvae_shared_api.h), driven with host values from the fuzzer; compiled
// against each library's own API header. Returns false for an `op` that
// names no shared setter, so the target can drive its own.
#pragma once

#include "fuzz_input.h"
#include "qvae_api.h"

namespace qvfuzz {

template <typename Lib>
bool DriveSharedSetter(const Lib& lib, uint8_t op, Input& in) {
#define QV_FN(name) lib.template Get<decltype(name)>(#name)
  switch (op) {
    case 0: QV_FN(QvAE_ManualTv_set)(in.Take<int16_t>()); return true;
    case 1: QV_FN(QvAE_ExposureMode_set)(EExposureMode(in.Take<uint8_t>())); return true;
    case 2: QV_FN(QvAE_FlashMode_set)(in.Take<int32_t>()); return true;
    case 3: QV_FN(QvAE_TouchAeMode_set)(in.Take<int32_t>()); return true;
    case 4: QV_FN(QvAE_FlickerCompensationMode_set)(in.Take<int32_t>()); return true;
    case 5: QV_FN(QvAE_FaceDetectionMode_set)(in.Take<int32_t>()); return true;
    case 6: QV_FN(QvAE_Manual_Time_set)(in.Take<uint64_t>()); return true;
    case 7: QV_FN(QvAeFlashState_Change)(EFlashSeq(in.Take<uint8_t>())); return true;
    case 8: QV_FN(QvAeFlash_SetState)(EFlashState(in.Take<uint8_t>())); return true;
    case 9: QV_FN(QvAE_AntiShake_set)(in.Take<int32_t>()); return true;
    case 10: QV_FN(QvAeFlickerDetectionUpdate)(in.Take<uint16_t>(), in.Take<uint32_t>(), in.Take<int16_t>()); return true;
    case 11: {
      int16_t tv = in.Take<int16_t>(), sv = in.Take<int16_t>();
      QV_FN(QvAeSet_Ext_FlickerComp)(&tv, &sv);
      QV_FN(QvAeSet_Ext_SuperNightExpDiagram)(&tv, &sv);
      return true;
    }
    case 12: QV_FN(QvAe_SetHdrModeUI)(in.Take<int32_t>()); return true;
    case 13: QV_FN(QvAe_SetCaptureIntentValue)(in.Take<int16_t>()); return true;
    case 14: QV_FN(QvAeResource_Tv2microSec)(in.Take<int16_t>()); return true;
    case 15: QV_FN(QvAeState_ReInit)(); return true;
    default: return false;
  }
#undef QV_FN
}

}  // namespace qvfuzz
