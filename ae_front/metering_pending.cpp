// The metering's dispatch, target, base meterings, face-unlock and face
// metering. Each is neutral until the front metering exists.
#include "metering_internal.h"

namespace QvAe {

// Pending: front metering (dispatch, target luminance, mode table, base
// meterings, centre weighting, luminance-saturation, spot/centre-mix and
// patch corrections, backlit step and indication, face-unlock metering).
const CMetering::ModeFunc CMetering::m_modeTable[5] = {
    &CMetering::getDeltaEvForCenterWeighted, &CMetering::getDeltaEvForSpot, &CMetering::getDeltaEvForAverage,
    &CMetering::getDeltaEvForCenterWeighted, &CMetering::getDeltaEvForVideo,
};
int16_t CMetering::GetDeltaEv(int16_t) { return 0; }
int16_t CMetering::getTargetLuminance(int16_t) { return 0; }
int16_t CMetering::getDeltaEvForSpot(CMetering*, const SAeEntry*, int16_t) { return 0; }
int16_t CMetering::getDeltaEvForCenterWeighted(CMetering*, const SAeEntry*, int16_t) { return 0; }
int16_t CMetering::getDeltaEvForAverage(CMetering*, const SAeEntry*, int16_t) { return 0; }
int16_t CMetering::getDeltaEvForVideo(CMetering*, const SAeEntry*, int16_t) { return 0; }
int16_t CMetering::getDeltaEvForRtHdr(CMetering*, const SAeEntry*, int16_t) { return 0; }
uint32_t CMetering::GetRtHdrDeltaEv(int16_t, int16_t, bool) { return 0; }
uint16_t CMetering::AverageLuminance() const { return static_cast<uint16_t>(m_algorithm.measuredLogY); }
uint16_t CMetering::AverageLuminanceStopState() const { return static_cast<uint16_t>(m_algorithm.stopAverageLogY); }
void CAlgorithm::dataPreparation(const SAeEntry*, int16_t) {}
void CAlgorithm::dataPreparationPatchHisto(const SAeEntry*) {}
void CAlgorithm::dataPreparationLinearPatchHisto(const SAeEntry*) {}
int16_t CAlgorithm::GetDeltaEvSpot(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::GetDeltaEvAverage(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::GetDeltaEvVideo(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::GetDeltaEvCenterCml(const SAeEntry*, int16_t, bool) { return 0; }
int16_t CAlgorithm::GetDeltaEvFaceUnLockCml(const SAeEntry*, int16_t, bool) { return 0; }
int16_t CAlgorithm::GetDeltaEvRtHdrAverage(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::dataPreparationFaceUnLock() { return 0; }
uint32_t CAlgorithm::getCenterWeightedAverageY(const SAeEntry*) { return 0; }
uint32_t CAlgorithm::getRtHdrAverageY(const SAeEntry*) { return 0; }
int16_t CAlgorithm::patchCorrection(int16_t, int16_t) { return 0; }
int16_t CAlgorithm::luminanceSatuationCorrection(const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::spotCenterMixMeteringCorrection(int16_t, const SAeEntry*, int16_t) { return 0; }
int16_t CAlgorithm::getDeltaEvBacklit() { return 0; }
bool CAlgorithm::indicationForBacklit_atHDROff() { return false; }

// Pending: front face metering (face boxes on the luma grid, combination,
// curve and smoothing).
int16_t CAlgorithm::GetDeltaEvFace(const SAeEntry*, int16_t, int16_t) { return 0; }
int16_t CAlgorithm::dataPreparationFace(const SAeEntry*, const SSubjectInfo*, int16_t, int16_t, bool) { return 0; }

}  // namespace QvAe
