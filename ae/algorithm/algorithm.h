// Working state of the rear AE metering and the operations on it: statistics
// preparation, base metering per mode, luminance averages and the metering
// terms. One instance per sensor, zero-filled inside the sensor's state block.
#pragma once

#include <cstdint>

#include "ae_core/frame_buffer.h"
#include "ae_core/metering_grid.h"
#include "ae_records.h"
#include "ae_tuning.h"

struct SInternalStats;

namespace QvAe {

class CState;
struct SFlashStatisticsInfo;

// Filter state of a smoothed metering term.
struct SFilterPair {
  int16_t prev;
  int16_t acc;
};

// Pixel percentile record: channel percentiles, max(R,G,B) percentiles and
// the top-bin shares.
struct SPixelPercentiles {
  int16_t p10[4];  // R, G, B, max of the three (256 x bin)
  int16_t p20[4];
  int16_t p50[4];
  int16_t maxRgb[12];  // 10 % steps to 90 %, then 95, 98, 99 %
  int16_t topBinShare;  // normalised share of max(R,G,B) bin 127
  int16_t top8Share;    // normalised max(R,G,B) bins 120..127
};
static_assert(sizeof(SPixelPercentiles) == 52);

class CAlgorithm : public SMeteringGrid {
 public:
  static constexpr uint32_t kVersionTag = 0xBCA60812u;

  // Binds the file-wide pointers of the metering code to the current sensor.
  void UpdateParameter();

  // Statistics preparation.
  void dataPreparation(const SAeEntry* entry, int16_t target);
  const SPixelPercentiles& dataPreparationPixelHisto(const SAeEntry* entry);
  void dataPreparationPostPixelHisto(const SAeEntry* entry);
  void dataPreparationLumColor(const SAeEntry* entry, int16_t target);
  void dataPreparationPatchHisto(const SAeEntry* entry);
  void dataPreparationLinearPatchHisto(const SAeEntry* entry);
  void calculateWeightForMaxMinDiff();

  // Base metering per mode.
  int16_t GetDeltaEvSpot(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvAverage(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvManual(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvVideo(const SAeEntry* entry, int16_t target);
  int16_t GetVideoOptimizerDeltaEv();
  int16_t GetDeltaEvCenterCml(const SAeEntry* entry, int16_t target, bool full);
  int16_t GetDeltaEvCenterForFastAec(const SAeEntry* entry, int16_t target);
  int16_t GetDeltaEvZoom();
  int16_t GetDeltaEvPanoramaMode(const SAeEntry* entry, int16_t target);
  int16_t getDeltaEvAverageForPanorama(const SAeEntry* entry, int16_t ignored, uint16_t level);
  void GetAvgLuminanceStopState(const SAeEntry* entry, bool rtHdr, int32_t mode);
  void GetTouchAvgLuminanceStopState(const SAeEntry* entry);

  // Luminance averages (12-bit linear results).
  uint32_t getNewMeteringAverageY(const SAeEntry* entry);
  uint32_t getCenterWeightedAverageY(const SAeEntry* entry);
  void getBrightObjectAverageY(const SAeEntry* entry, uint32_t* avg, int32_t* weight,
                               int32_t* weight2);
  uint32_t getMoonAverageY(const SAeEntry* entry, uint32_t y);

  // Motion strength: the motion flag of the state block from the patch
  // changes since the last frame, confirmed by the host's motion indicator.
  void CalcMotionStrength(const SAeEntry* entry);

  // AI term.
  int16_t GetDeltaEvAI(int32_t type);
  int16_t patchAiGreenCorrection();
  // Sky term against a reference log Y; nothing in the metering calls it.
  int16_t patchAiSkyCorrection(int16_t reference);

  // Corrections and subject terms built elsewhere; each returns its term.
  int16_t patchBrightnessCorrection(int16_t sceneBv, int16_t target);
  int16_t patchColorCorrection(int16_t colour, int16_t target);
  int16_t patchNightCorrection();
  int16_t patchSpotLightCorrection();
  int16_t highEvWhiteCorrection(int16_t sceneBv, int16_t target);
  int16_t macroPatchCorrection(int16_t ignored, int16_t target);
  int16_t darkestMacroPatchCorrection(const SAeEntry* entry);
  int16_t VideodarkestMacroPatchCorrection(const SAeEntry* entry);
  int16_t cloudyPatchBrightnessCorrection(int16_t sceneBv, int16_t ignored, int16_t mode);
  int16_t m_MixMeteringCorrection(int16_t measured, int16_t meanLog);
  int16_t patchMidBrightnessCorrection(const SAeEntry* entry, int16_t ignored);
  int16_t calculatePixelHistogramCorrection(int16_t p95, int16_t p96, int16_t p98);
  int16_t calculatePixelHistogramCorrectionForFood(int16_t q96, int16_t q97, int16_t q98);
  int16_t calculatePixelHistogramCorrectionPanorama(int16_t q95, int16_t q96, int16_t q98);
  int16_t calculatePixelHistogramCorrectionForVideo(int16_t q95, int16_t q96, int16_t q98);
  int16_t getDeltaEvByPassForVideo(int16_t target);
  int16_t getDeltaEvByPassPanorama();
  int16_t dZoomWeightCorrection(int16_t term, uint16_t zoom);
  // Backlit: the score s in the low 16 bits, the smart-auto flag in bit 16;
  // a the G 20 % level, b the G 95 % level, d the dark-share spread.
  uint32_t backlitDetectionPixelBasedRgbHist(uint32_t* a, uint32_t* b, uint32_t* d);
  bool backlitDetectionSmartAuto(uint32_t a, uint32_t b, uint32_t d);
  int16_t backlitCompensation(const int16_t* s, const uint32_t* d);
  int16_t backlitCompensationForVideo(const uint32_t* a, const uint32_t* unused, const int16_t* s,
                                      const uint32_t* d);
  int16_t backlitCompensationForRtHdr(const int16_t* s, const uint32_t* d);
  int16_t getDeltaEvBacklit();
  int16_t GetDeltaEvFace(const SAeEntry* entry, int16_t target, int16_t d);
  int16_t dataPreparationFace(const SAeEntry* entry, const SSubjectInfo* face, int16_t target,
                              int16_t d, bool primary);
  void setFdPreGammaFactor();
  int16_t GetDeltaEvRgbHistHdrAuto(const SAeEntry* entry, int16_t target, int16_t d);
  int16_t GetDeltaEvTouchAe(const SAeEntry* entry, int16_t target, int16_t d);
  int16_t GetDeltaEvHistogram(const SAeEntry* entry, int16_t target, int16_t d);
  int16_t HistogramStretchingPass(const SAeEntry* entry);
  int16_t detectColorChartForAwb();
  bool detectBacklitFaceForAI();
  // Real-time HDR metering: the average delta EV of the frame, the short
  // exposure's highlight hold with its face term and the long exposure's
  // brightening from the dark grid cells.
  int16_t GetDeltaEvRtHdrAverage(const SAeEntry* entry, int16_t target);
  uint32_t getRtHdrAverageY(const SAeEntry* entry);
  int16_t calculatePixelHistogramCorrectionForRtHdr(int16_t p95, int16_t p96, int16_t p98);
  int16_t getDeltaEvByPassForRtHdr();
  int16_t GetDelatEvRtHdrShortHistogram(const SAeEntry* entry, int16_t target, bool flag,
                                        bool fast);
  void dataPreparationRtHdrShortHisgoram(const SAeEntry* entry, uint16_t bins, bool colour, bool fast);
  void dataPreparationRtHdrLogHistogram();
  int16_t findMaxHistogramBin(uint32_t share, uint16_t refBin);
  int16_t GetDelatEvRtHdrFaceAe(const SAeEntry* entry, int16_t target, int16_t histError);
  int16_t getRtHdrFaceLuminance(const SAeEntry* entry, const SSubjectInfo* face, int16_t target);
  int16_t GetDelatEvRtHdrPatchLongDeltaEv(const SAeEntry* entry, int16_t target);
  int16_t GetPanoramaDrcStr(int16_t d);

  // HDR auto: dynamic-range compression, low contrast, face tone, the
  // colour-chart pattern and the MF-HDR and LL-HDR decisions.
  void drcStrCalculation();
  void drcStrCalculationForVideo();
  int16_t detectLowContrastForCloudy();
  void calculatefacetoneweight(int16_t rest, int16_t level10, int16_t range);
  int16_t detectSGColorChart();
  void getMFHdrRatio(int16_t ev, int16_t p20, int16_t p50, int16_t p95, int16_t p98);
  int16_t getMFHdrWeight_SuperWide(int16_t p20, int16_t p50, int16_t p95, int16_t p98);
  int16_t getMFHDRCondition();
  int16_t getBaseEvMFHdr();
  void getLLHdrRatio();
  void getLLHdrRatioForNightView();
  void getLLHdrRatioForLiveBokeh();
  int16_t getBaseEvLLHdrForDxO();
  void SetLLHdrControlFactor(int16_t ratio, int16_t base);
  bool indicationForBacklit_atHDROff();
  void IsSaturatedCheckForNightMode();
  // Tone curves: 128-entry bin mappings of the max(R,G,B) histogram.
  static void makeGTMcurve(float bv, float gain, uint32_t* map);
  static void makeGTMcurveVideo(float bv, float gain, uint32_t* map);
  static void makeGammacurve(uint32_t* map);
  static void makeGammacurveVideo(uint32_t* map);
  static void makeLutS32Q8(const uint16_t* x, const uint16_t* y, int32_t n, uint32_t* map,
                           int32_t count, int32_t limit);
  static void makeLut(const uint16_t* x, const uint16_t* y, int32_t n, uint32_t* map, int32_t count,
                      int32_t limit);

  // The cluster runs of the flash statistics: the centre and class-6 colour
  // and luminance summary, then the window and class-6 extremes.
  void GetFlashStatisticsInfo(SFlashStatisticsInfo* info) const;

  // Patch class and ring from the scene's maps.
  int32_t ClassOf(int i) const;
  int32_t RingOf(int i) const;

  // 1. Patch planes.
  int16_t m_logY[kPatches];
  int16_t m_logRG[kPatches];
  int16_t m_logBG[kPatches];
  uint32_t m_grMax[kPatches];

  // 2. Per-frame patch summary (Q8 log2 unless noted).
  int16_t m_maxLogY;
  int16_t m_unsatMaxLogY;
  int16_t m_meanLogY;
  int16_t m_saturationLevel;
  int16_t m_centreMaxLogY;
  int16_t m_lowerCentreLogY;
  int16_t m_class2LogY;
  int16_t m_maxWRG, m_maxWRG_BG;
  int16_t m_maxWBG, m_maxWBG_RG;
  int16_t m_minWRG, m_minWRG_BG;
  int16_t m_minWBG, m_minWBG_RG;
  int16_t m_meanLogRG;
  int16_t m_meanLogBG;
  int16_t m_centreLogRG, m_centreLogBG;
  int16_t m_class6LogRG, m_class6LogBG;
  int16_t m_centreLogY;
  int16_t m_class6LogY;
  int16_t m_class6DevRG, m_class6DevBG, m_class6DevY;
  int16_t m_innerMaxLogY;
  int16_t m_darkPatchCount;
  int16_t m_innerDarkCount;
  int16_t m_farBelowCount;
  int16_t m_meanAbsWRG;
  int16_t m_meanAbsWBG;

  // 3. Base metering.
  uint16_t m_measuredLogY;
  int16_t m_stopLogY;
  int16_t m_touchStopLogY;
  uint16_t m_panoramaLevel;
  int16_t m_topBinCopy;
  int16_t m_darkestPatchTerm;
  int16_t m_videoDarkestPatchTerm;
  uint16_t m_stablePatchCount;
  int16_t m_colourTerm;  // colour term of the patch corrections
  // Patch corrections: their per-frame terms and macro-patch extremes.
  int16_t m_videoDarkExtra;  // extra video-dark part of the brightness term
  int16_t m_nightTerm;
  int16_t m_spotlightTerm;
  int16_t m_macroPatchTerm;
  int16_t m_darkestMacroLogY, m_brightestMacroLogY;
  int16_t m_videoDarkestMacroLogY, m_videoBrightestMacroLogY;
  // Pixel-histogram corrections: state (1 none, 5 darkened, 3 brightened),
  // colour-chart offset and the still correction's flash-held filter copy.
  int16_t m_pixelHistState;
  int16_t m_pixelHistChartOffset;
  SFilterPair m_pixelHistSaved;
  uint8_t m_pixelHistHold;
  // HDR auto: per-frame values and the flash-held copies of the HDR-auto and
  // DRC filters.
  int16_t m_drcStrength;
  int16_t m_lowContrast;
  int16_t m_faceToneWeight;
  int16_t m_panoramaDrc;
  SFilterPair m_hdrAutoSaved, m_drcSaved;
  uint8_t m_hdrAutoHold, m_drcHold;

  // Subject terms: the blended face term before its curve, the touch
  // window's log Y (0 without a touch region).
  int16_t m_blendedFaceTerm;
  int16_t m_touchLogY;
  // Histogram stretching: the pair saved while the flash is idle and the
  // flag that restores it when a flash sequence ends.
  SFilterPair m_stretchingSaved;
  uint8_t m_stretchingHold;

  // 4. Pixel histograms.
  int16_t m_topComplementRGB;
  int16_t m_topComplementRG;
  int16_t m_maxRgbPercentile[12];  // 10, 20, 40, 50, 60, 70, 92, 94, 95, 96, 98, 99 %
  int16_t m_maxRgHigh[4];          // 95, 96, 97, 98 %
  int16_t m_brightPeakBin;
  uint32_t m_g20Level;
  uint32_t m_g95Level;
  uint32_t m_gBelowMean[3];
  uint32_t m_rawMaxRgb[kBins];
  uint32_t m_histRG[kBins];
  uint32_t m_histRGB[kBins];
  uint32_t m_histR[kBins];
  uint32_t m_histG[kBins];
  uint32_t m_histB[kBins];

  // Real-time HDR short-exposure histogram: bins, Q16 shares, running shares.
  uint32_t m_rtHdrHist[kBins];
  uint32_t m_rtHdrShare[kBins];
  uint32_t m_rtHdrCum[kBins];

  // 5. Tone work.
  uint32_t m_postToneHist[kBins];

  // 6. Patch histograms.
  uint32_t m_darkPatchHist[kBins];
  uint32_t m_linearCumHist[256];
  int16_t m_patchLowPercentile;
  int16_t m_patchHighPercentile;
  int16_t m_maxMinWeight;

  // Luminance averages.
  uint32_t m_newAverageY;
  uint32_t m_meanLinearY;

  // 7. AI term and the pixel percentile record.
  int16_t m_aiClassCount[6];
  SPixelPercentiles m_pixelPercentiles;

  // 8. Scene luminance plane and window extremes.
  int16_t m_sceneLum[kPatches];
  int16_t m_darkWindowMin;
  int16_t m_class6MinLogY, m_class6MaxLogY;
  int16_t m_class6MinLogRG, m_class6MaxLogRG;
  int16_t m_filtMinLogY, m_filtMaxLogY;
  int16_t m_filtMinLogRG, m_filtMaxLogRG;

  // 9. Temporal metering state, copied between sensors.
  struct STemporal {
    int32_t panoramaPrev;
    int16_t panoramaAcc;
    SFilterPair videoOptimizer;
    SFilterPair zoom;
    // Patch and pixel-histogram corrections and the backlit compensations.
    struct SCorrections {
      SFilterPair brightness, spotlight, brightWhite, macroPatch, darkestPatch, cloudy;
      SFilterPair pixelStill, pixelFood, pixelVideo, pixelPanorama;
      SFilterPair backlitStill, backlitVideo;
    } corrections;
    SFilterPair brightObject;
    struct SHdr {
      SFilterPair hdrAuto, drc, lowContrast, faceTone, panorama;
    } hdr;
    // Face, touch and histogram terms.
    struct SSubject {
      SFilterPair faceOutput, firstFace, secondFace, preGamma;
      SFilterPair histogram, stretching, stretchingNeutral;
    } subject;
    // Real-time HDR metering.
    struct SRtHdr {
      SFilterPair face, pixelHist, backlit, shortDelta, longDelta;
    } rtHdr;
  } m_temporal;

  // 10. Motion strength: the previous frame's patch values, this frame's
  // motion value per patch and the scene brightness of both frames.
  struct SMotion {
    int16_t prevLogY[kPatches];
    int16_t prevWRG[kPatches];  // colour-weighted log R/G
    int16_t prevWBG[kPatches];  // colour-weighted log B/G
    int16_t value[kPatches];
    int16_t logWeightedMean;
    int16_t logMean;
    int16_t prevLogWeightedMean;
    int16_t prevLogMean;
    int16_t prevEv;  // main EV in force of the previous frame
  } m_motion;
};

namespace Algorithm {

// Copies the measured log Y and the temporal block between sensors.
void SyncWideTele(CAlgorithm* to, const CAlgorithm& from);

}  // namespace Algorithm

}  // namespace QvAe

#include "shared/algorithm_binding.h"
