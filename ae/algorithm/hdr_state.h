// Words of the sensor's AE state that the HDR-auto work keeps from frame to
// frame: the MF-HDR and LL-HDR decisions with their hysteresis and the copies
// held at the last capture, the DRC and face-tone values for the capture, and
// two per-frame flags. The decisions the host reads live in the state values.
#pragma once

#include <cstdint>

namespace QvAe {

struct SHdrStateWords {
  int16_t mfHdrRatio;  // MF-HDR strength u
  uint8_t mfHdrHysteresis;
  uint8_t mfHdrForce[2];  // either forces MF-HDR on; the second also blocks LL-HDR
  int16_t mfHdrBaseHeld;
  uint8_t llHdrHysteresis;
  int16_t llHdrGapHeld;
  int16_t llHdrBaseHeld;
  int32_t mfHdrUsed, llHdrUsed;
  int32_t mfHdrUsedHeld, llHdrUsedHeld;
  int32_t motionException;  // 1 blocks LL-HDR
  int16_t drcCapture;  // DRC strength for the capture
  int16_t drcHeld;
  int16_t faceToneHeld;
  uint8_t backlitAtHdrOff;  // HDR-off backlit indication
  uint8_t nightSaturated;
};

class CState;
// Keeps the HDR values a capture intent asks to hold, when the capture
// information is updated.
void HoldHdrForCapture(CState& st, int16_t intent);

}  // namespace QvAe
