// Metering corrections and subject terms whose capabilities are not built
// yet: each exists with its final signature and contributes nothing.
#include "algorithm_internal.h"

namespace QvAe {

// Pending: patch corrections (brightness, colour, night, spotlight, high-EV
// white, macro, darkest-patch and cloudy terms).
int16_t CAlgorithm::patchBrightnessCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::patchColorCorrection(int16_t, int16_t) {
  m_colourTerm = 0;
  return 0;
}
int16_t CAlgorithm::patchNightCorrection() { return 0; }
int16_t CAlgorithm::patchSpotLightCorrection() { return 0; }
int16_t CAlgorithm::highEvWhiteCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::macroPatchCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::darkestMacroPatchCorrection(const SAeEntry*) { return 0; }
int16_t CAlgorithm::VideodarkestMacroPatchCorrection(const SAeEntry*) { return 0; }
int16_t CAlgorithm::cloudyPatchBrightnessCorrection(int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::m_MixMeteringCorrection(int16_t, int16_t) { return 0; }

// Pending: pixel-histogram corrections and backlit detection.
int16_t CAlgorithm::calculatePixelHistogramCorrection(int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::calculatePixelHistogramCorrectionForFood(int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::calculatePixelHistogramCorrectionPanorama(int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::backlitDetectionPixelBasedRgbHist(int16_t*, int16_t*, int16_t*) { return 0; }
int16_t CAlgorithm::backlitCompensationForVideo(int16_t*, int16_t*, int16_t*, int16_t*) { return 0; }
int16_t CAlgorithm::getDeltaEvBacklit() { return 0; }

// Pending: face and touch subject terms.
int16_t CAlgorithm::GetDeltaEvFace(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::GetDeltaEvTouchAe(const SAeEntry*, int16_t, int16_t) { return 0; }

// Pending: HDR auto and dynamic-range compression terms.
int16_t CAlgorithm::GetDeltaEvRgbHistHdrAuto(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::GetPanoramaDrcStr(int16_t) { return 0; }

// Pending: histogram and histogram-stretching terms.
int16_t CAlgorithm::GetDeltaEvHistogram(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::HistogramStretchingPass(const SAeEntry*) { return 0; }

// Pending: real-time HDR metering.
int16_t CAlgorithm::GetDeltaEvRtHdrAverage(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrShortHistogram(const SAeEntry*, int16_t, bool, bool) { return 0; }
int16_t CAlgorithm::GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry*, int16_t) { return 0; }

// Pending: flash algorithm (its state and pointer refresh).
void CFlashAlgorithm::UpdateParameter() {}

}  // namespace QvAe
