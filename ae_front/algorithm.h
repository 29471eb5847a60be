// Working state of the front AE metering and the operations on it: the frame
// preparation, the base meterings, the corrections, the face, histogram,
// HDR-auto, backlit and real-time-HDR terms. One instance, at the start of
// the metering object inside the zero-filled state block.
#pragma once

#include <cstdint>

#include "ae_core/metering_grid.h"
#include "ae_records.h"
#include "ae_tuning.h"

struct SAeDebugInfo;

namespace QvAe {

class CState;

class CAlgorithm : public SMeteringGrid {
 public:
  static constexpr uint32_t kVersionTag = 0xBDAC0706u;

  // Binds the file-wide pointers of the metering code to the current records.
  void UpdateParameter();

  // Frame preparation: log planes, chroma planes, peak plane and the
  // luminance histograms of the internal statistics.
  void dataPreparation(const SAeEntry* entry, int16_t target);
  // Log histogram and top percentile of the log luminance plane.
  void dataPreparationPatchHisto(const SAeEntry* entry);
  // Cumulative histogram of the linear cell luminances.
  void dataPreparationLinearPatchHisto(const SAeEntry* entry);
  void dataPreparationPixelHisto(const SAeEntry* entry);
  void dataPreparationLumColor(const SAeEntry* entry, int16_t target);
  void wbCombinePixelHisto(const uint32_t* src, uint32_t* dst, int16_t gain);

  // Base meterings; each returns measured - target after its corrections.
  int16_t GetDeltaEvSpot(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvAverage(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvVideo(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvCenterCml(const SAeEntry* entry, int16_t target, bool corrections);
  int16_t GetDeltaEvFaceUnLockCml(const SAeEntry* entry, int16_t target, bool corrections);
  int16_t GetDeltaEvRtHdrAverage(const SAeEntry* entry, int16_t target);
  // Bright-area term of the face-unlock scene, smoothed over four frames.
  int16_t dataPreparationFaceUnLock();

  // Luminance averages (12-bit linear results).
  uint32_t getCenterWeightedAverageY(const SAeEntry* entry);
  uint32_t getRtHdrAverageY(const SAeEntry* entry);

  // Face term.
  int16_t GetDeltaEvFace(const SAeEntry* entry, int16_t target, int16_t cur);
  int16_t dataPreparationFace(const SAeEntry* entry, const SSubjectInfo* face, int16_t target, int16_t cur,
                              bool mainFace);

  // Corrections; each returns the value its caller subtracts.
  int16_t patchBrightnessCorrection(int16_t bv, int16_t target);
  int16_t patchColorCorrection(int16_t unused, int16_t target);
  int16_t patchCorrection(int16_t bv, int16_t target);
  int16_t highEvWhiteCorrection(int16_t bv, int16_t target);
  int16_t luminanceSatuationCorrection(const SAeEntry* entry, int16_t unused);
  int16_t spotCenterMixMeteringCorrection(int16_t deltaEv, const SAeEntry* entry, int16_t target);
  int16_t detectColorChartForAwb();

  // Pass wrappers: the pass correction of the measured log luminance, added
  // by the caller.
  int16_t getDeltaEvByPass(int16_t target, int16_t measured);
  int16_t getDeltaEvByPassForVideo(int16_t target, int16_t measured);
  int16_t getDeltaEvByPassForRtHdr(int16_t target, int16_t measured);
  int16_t getDeltaEvByPassForFood(int16_t target, int16_t measured);
  // Pass corrections on the linear measured level yLin and the max(G, R)
  // percentiles; each sets passKind.
  int16_t calculatePass(int16_t target, int16_t yLin, int16_t p95, int16_t p93, int16_t p96, int16_t p98);
  int16_t calculatePassForVideo(int16_t target, int16_t yLin, int16_t p95, int16_t p93);
  int16_t calculatePassForRtHdr(int16_t target, int16_t yLin, int16_t p95, int16_t p96, int16_t p98);
  int16_t calculatePassForFood(int16_t target, int16_t yLin, int16_t p96, int16_t p93, int16_t q96, int16_t p98);

  // Histogram and HDR-auto terms.
  int16_t GetDeltaEvHistogram(const SAeEntry* entry, int16_t target, int16_t cur) const;
  int16_t GetDeltaEvRgbHistHdrAuto(const SAeEntry* entry, int16_t target, int16_t cur);
  int16_t drcStrCalculationForVideo(int16_t p10, int16_t input);
  int16_t drcStrCalculationForStill(int16_t unused1, int16_t unused2);
  void getMfHdrRatio();
  void getLLHdrRatio();
  void IsSaturatedCheckForNightMode();

  // Backlit: the likelihood in the low 16 bits, the smart-auto flag in bit 16.
  uint32_t backlitDetectionPixelBasedRgbHist(uint32_t* low, uint32_t* high, uint32_t* spread) const;
  bool backlitDetectionSmartAuto(uint32_t low, uint32_t high, uint32_t spread);
  int16_t backlitCompensation(const int16_t* likelihood, const uint32_t* spread) const;
  int16_t backlitCompensationForRtHdr(const int16_t* likelihood, const uint32_t* spread);
  int16_t getDeltaEvBacklit();
  bool indicationForBacklit_atHDROff();
  void setFdPreGammaFactor() const;

  // Stop-state averages.
  void GetAvgLuminanceStopState(const SAeEntry* entry, bool weighted, int32_t mode);
  void GetTouchAvgLuminanceStopState(const SAeEntry* entry);

  // Real-time HDR: the short-exposure delta EV from its histogram with a
  // face term, the long-exposure delta EV from the dark grid cells.
  void dataPreparationRtHdrShortHisgoram(const SAeEntry* entry, uint16_t size, bool colour, bool fast);
  void dataPreparationRtHdrLogHistogram();
  int16_t GetDelatEvRtHdrShortHistogram(const SAeEntry* entry, int16_t target, bool colour, bool fast);
  int16_t GetDelatEvRtHdrFaceAe(const SAeEntry* entry, int16_t target, int16_t offset);
  int16_t getRtHdrFaceLuminance(const SAeEntry* entry, const SSubjectInfo* face, int16_t target);
  int16_t GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry* entry, int16_t target);
  int16_t findMaxHistogramBin(uint32_t share, uint16_t index);

  // Cell planes (log2 Q8; peak plane linear).
  int16_t logLumaPlane[kPatches];
  int16_t redChromaPlane[kPatches];
  int16_t blueChromaPlane[kPatches];
  int32_t peakPlane[kPatches];

  // Frame summary, log2 Q8.
  int16_t saturationLogY;
  int16_t measuredLogY;
  int16_t targetLogY;
  int16_t topPercentileLogY;
  int16_t maxLogY;
  int16_t maxUnsaturatedLogY;
  int16_t meanLogY;

  // Luminance histograms: log bins of 24 (normalised to 8192), cumulative
  // cell counts by Y >> 4, dark cells by Y >> 3.
  int32_t logLumaHistogram[kBins];
  int32_t cumulativeLumaHistogram[256];
  int32_t darkLumaHistogram[kBins];

  // Pixel histograms normalised to 8192 and their percentiles (bin x 256):
  // max(R, G, B) P10, P20, P50, P92, P95, P98; max(G, R) P93, P95, P96, P98.
  int32_t grMaxHistogram[kBins];
  int32_t rgbMaxHistogram[kBins];
  int16_t rgbMaxPercentile[6];
  int16_t grMaxPercentile[4];
  uint16_t greenLowBin;
  uint16_t greenHighBin;
  uint32_t greenShareHalfMean;
  uint32_t greenShareMean;
  uint32_t greenShareTwiceMean;

  // Colour and luminance summary of the centre (class 0) and the ring
  // (class 6).
  int16_t redChromaDeviation;
  int16_t blueChromaDeviation;
  int16_t centreRedChroma;
  int16_t centreBlueChroma;
  int16_t centreLogY;
  int16_t ringRedChroma;
  int16_t ringBlueChroma;
  int16_t ringLogY;
  int16_t ringRedSpread;
  int16_t ringBlueSpread;
  int16_t ringLumaSpread;

  // Corrections and terms of the last frame.
  int16_t spotCenterMix;
  int16_t patchColorResult;
  int16_t passKind;  // 1 none, 3 under branch, 5 over branch
  int16_t faceOutput;
  int16_t faceIntegral;
  int16_t faceCombined;

  // Smoothing pairs (output, integral) of the HDR-auto, DRC and pre-gamma
  // terms.
  int16_t hdrAutoOutput;
  int16_t hdrAutoIntegral;
  int16_t drcInput;
  int16_t drcInputIntegral;
  int16_t drcStrength;
  int16_t drcStrengthIntegral;
  int16_t preGammaOutput;
  int16_t preGammaIntegral;

  // Stop-state luminances, log2 Q8.
  int16_t stopAverageLogY;
  int16_t stopTouchLogY;

  // Real-time HDR: working, normalised (to 65536) and cumulative
  // histograms, and the smoothing pairs of the face term and the long delta.
  uint32_t rtHdrHistogram[kBins];
  uint32_t rtHdrNormHistogram[kBins];
  uint32_t rtHdrCumHistogram[kBins];
  int16_t rtHdrFaceOutput;
  int16_t rtHdrFaceIntegral;
  int16_t rtHdrLongOutput;
  int16_t rtHdrLongIntegral;
};

}  // namespace QvAe

#include "algorithm_binding.h"
