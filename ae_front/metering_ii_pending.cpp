// The pixel-histogram, HDR-auto, DRC, pass, backlit and pre-gamma members of
// the front metering, and the patch corrections and pass wrappers. Each is
// neutral until the front metering's second half exists.
#include "metering_internal.h"

namespace QvAe {

// Pending: front metering II (pixel histograms, luminance and colour
// preparation, histogram and HDR-auto terms, DRC strength, multi-frame and
// low-light HDR decisions, pass corrections, backlit detection and
// compensation, face pre-gamma).
void CAlgorithm::dataPreparationPixelHisto(const SAeEntry*) {}
void CAlgorithm::dataPreparationLumColor(const SAeEntry*, int16_t) {}
void CAlgorithm::wbCombinePixelHisto(const uint32_t*, uint32_t*, int16_t) {}
int16_t CAlgorithm::GetDeltaEvHistogram(const SAeEntry*, int16_t, int16_t) const { return 0; }
int16_t CAlgorithm::GetDeltaEvRgbHistHdrAuto(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::drcStrCalculationForVideo(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::drcStrCalculationForStill(int16_t, int16_t) { return 0; }
void CAlgorithm::getMfHdrRatio() {}
void CAlgorithm::getLLHdrRatio() {}
void CAlgorithm::IsSaturatedCheckForNightMode() {}
int16_t CAlgorithm::calculatePass(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::calculatePassForVideo(int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::calculatePassForRtHdr(int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::calculatePassForFood(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
uint32_t CAlgorithm::backlitDetectionPixelBasedRgbHist(uint32_t*, uint32_t*, uint32_t*) const { return 0; }
bool CAlgorithm::backlitDetectionSmartAuto(uint32_t, uint32_t, uint32_t) { return false; }
int16_t CAlgorithm::backlitCompensation(const int16_t*, const uint32_t*) const { return 0; }
int16_t CAlgorithm::backlitCompensationForRtHdr(const int16_t*, const uint32_t*) { return 0; }
void CAlgorithm::setFdPreGammaFactor() const {}

// Pending: front metering corrections (patch brightness, patch colour,
// high-EV white, colour-chart likelihood) and the pass wrappers.
int16_t CAlgorithm::patchBrightnessCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::patchColorCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::highEvWhiteCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::detectColorChartForAwb() { return 0; }
int16_t CAlgorithm::getDeltaEvByPass(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::getDeltaEvByPassForVideo(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::getDeltaEvByPassForRtHdr(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::getDeltaEvByPassForFood(int16_t, int16_t) { return 0; }

}  // namespace QvAe
