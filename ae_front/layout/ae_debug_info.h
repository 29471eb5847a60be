// Debug-information block of the front AE library (672 bytes, inside the
// context; the host reads it through QvAe_Get_DebugInfo). Named words are
// the ones the library writes under the rear member names; the rest are
// reserved until their writer exists.
#pragma once

#include <cstddef>
#include <cstdint>

struct SAeDebugInfo {
  uint32_t versionTag;  // +0 tag 0xBDAC0706, written by every metering entry
  int16_t meteringType;  // +4 metering type of the last metering
  int16_t measuredLogY;  // +6 measured luminance (log2)
  int16_t targetLogY;  // +8 target luminance (log2)
  int16_t passCorrection;  // +10 negated pass correction (0 when none)
  int16_t histogramTerm;  // +12 histogram term
  int16_t backlitCompensation;  // +14 backlit compensation
  int16_t noFlashTv;  // +16 main flash: Tv and Sv of the no-flash factors
  int16_t noFlashSv;  // +18
  int16_t preFlashTv;  // +20 Tv and Sv of the pre-flash factors
  int16_t preFlashSv;  // +22
  int16_t mainFlashTv;  // +24 Tv and Sv of the main-flash condition
  int16_t mainFlashSv;  // +26
  int16_t noFlashY;  // +28 flash statistics +0
  int16_t preFlashY;  // +30 flash statistics +4
  int16_t mainFlashEvDiff;  // +32 EV difference of the condition
  int16_t noFlashProperBv;  // +34 proper Bv of the no-flash factors at the main flash
  uint8_t reserved36[2];
  int16_t mainFlashWait;  // +38 frames the main flash waited
  int16_t meteringMode;  // +40 metering mode used (32 for real-time HDR)
  int16_t flickerModeInForce;  // +42 flicker reduction result
  int16_t preFlashProperBv;  // +44 proper Bv of the pre-flash factors
  int16_t passStatistic;  // +46 first percentile argument of the last pass correction
  int16_t passMovedPercentile;  // +48 that percentile moved to the target exposure
  int16_t faceDeltaEv;  // +50 face delta EV
  int16_t hdrHoldWord;  // +52 non-zero holds need HDR at 0 outside HDR modes
  uint8_t reserved54[4];
  int16_t highEvWhiteShare;  // +58 high-EV white share
  int16_t highEvWhiteBv;  // +60 its Bv
  int16_t highEvWhiteCorrection;  // +62 its correction
  int16_t smartAutoSpread;  // +64 smart-auto backlit: spread test passed
  int16_t smartAutoLevels;  // +66 green levels test passed
  int16_t smartAutoResult;  // +68 smart-auto result
  uint8_t reserved70[2];
  int16_t flashStats16;  // +72 flash statistics +16
  int16_t flashStats2;  // +74 flash statistics +2
  int16_t flashStats6;  // +76 flash statistics +6
  int16_t flashStats12;  // +78 low half of flash statistics +12
  uint8_t reserved80[12];
  int32_t diagramFrameRate;  // +92 7, 15 or 30 under exposure diagram 47, 48 or 49
  uint32_t flashStats8;  // +96 flash statistics +8
  int16_t backlitLikelihood;  // +100 backlit likelihood 0..256
  int16_t backlitSpread;  // +102 green share spread
  int16_t greenLowBin;  // +104 green 20 % and 95 % levels (2 x bin)
  int16_t greenHighBin;  // +106
  int16_t uniformAverageLogY;  // +108 log2 of the uniform centre average
  int16_t backlitKey;  // +110 green low level plus spread of the backlit compensation
  int16_t weightedAverageLogY;  // +112 log2 of the weighted centre average
  int16_t histogramExcess;  // +114 top percentile above target and running delta EV
  int16_t patchCorrection;  // +116 patch correction, recorded only
  uint8_t reserved118[2];
  int32_t exposureMode;  // +120 exposure mode last set
  int16_t evCompensation;  // +124 EV compensation last set (1/256 EV)
  uint8_t reserved126[2];
  int32_t exposureDiagram;  // +128 exposure diagram last set
  int16_t exifIso;  // +132 EXIF ISO
  uint8_t reserved134[2];
  int32_t exifExposureTime;  // +136 EXIF exposure time
  int16_t antiShake;  // +140 anti-shake argument last set
  int16_t stopWord;  // +142 0 after start, 1 after stop
  int16_t exifBv;  // +144 proper EV of the still factors
  int16_t exifTv;  // +146 Tv of the still factors
  int16_t mainFlashTv2;  // +148 second Tv and Sv of the main-flash condition
  int16_t mainFlashSv2;  // +150
  int16_t rtHdrFlashDelta;  // +152 cleared by a real-time HDR main flash
  uint8_t reserved154[2];
  int32_t rtHdrFlashWord;  // +156 cleared by a real-time HDR main flash
  uint8_t reserved160[16];
  int16_t rtHdrShortTopCode;  // +176 code of the short histogram's 98 % level
  int16_t rtHdrShortTargetCode;  // +178 code of the short target level
  int16_t rtHdrShortDeltaEv;  // +180 negated short delta EV
  uint8_t reserved182[6];
  int32_t rtHdrShortHistMark;  // +188 124 after a short-histogram metering
  int32_t rtHdrShortP10;  // +192 10 % and 20 % bins of the short histogram
  int32_t rtHdrShortP20;  // +196
  uint8_t reserved200[8];
  int16_t rtHdrEvGap;  // +208 short/long APEX alignment
  int16_t rtHdrShortProperBase;  // +210 proper EV the short step started from
  int16_t rtHdrShortMeasured;  // +212 short EV in force plus the short delta
  int16_t rtHdrLongMeasured;  // +214 long delta plus the short gap reference
  int16_t factorsEvGap;  // +216 live-view and still factor value
  uint8_t reserved218[2];
  int32_t awbMode;  // +220 AWB mode last set; non-zero skips the pass corrections
  int16_t patchBrightSum;  // +224 patch brightness: bright sum, result, maximum, mean and
  int16_t patchBrightness;  // +226 maximum unsaturated log2 level, bright-cell count, 0
  int16_t patchMaxLogY;  // +228
  int16_t patchMeanLogY;  // +230
  int16_t patchMaxUnsaturatedLogY;  // +232
  int16_t patchBrightCells;  // +234
  int16_t patchReserved236;  // +236
  int16_t patchColour;  // +238 patch colour result
  int16_t greenShares[3];  // +240 green share up to half, one and twice the mean bin (Q8)
  int16_t centreAreaLogY[70];  // +246 log2 levels of the centre-area cells, in cell order
  int16_t liveNeedHdr;  // +386 need-HDR flag of the live-view factors
  int16_t liveFlashMode;  // +388 flash mode of the live-view factors
  int16_t hdrFrameFlags;  // +390 real-time HDR this frame + 2 x HDR auto this frame
  uint8_t reserved392[10];
  int16_t redChromaDeviation;  // +402 weighted red and blue chroma deviations
  int16_t blueChromaDeviation;  // +404
  int16_t faceCount;  // +406 faces metered, 1 or 2 (0 without a main face)
  int16_t face0DeltaEv;  // +408 delta EV of face 0 and face 1
  int16_t face1DeltaEv;  // +410
  int16_t saturationAverageLogY;  // +412 luminance saturation: average, maximum, minimum log2 level,
  int16_t saturationMaxLogY;  // +414 bright term, range term, peak log2 level
  int16_t saturationMinLogY;  // +416
  int16_t saturationBrightTerm;  // +418
  int16_t saturationRangeTerm;  // +420
  int16_t saturationPeakLogY;  // +422
  int16_t hdrAutoPercentiles[5];  // +424 max(R, G, B) P10, P20, P50, P92, P95 of the HDR-auto term
  int16_t hdrAutoOutput;  // +434 smoothed HDR-auto term
  int16_t hdrAutoOffset;  // +436 highlight offset o
  int16_t hdrAutoStateValues[3];  // +438 the two HDR-auto state values and the DRC copy
  int16_t face0Valid;  // +444 face 0 valid value x 256
  int16_t mainFaceBox[4];  // +446 first column, first row, last column, last row, each x 256
  int16_t rtHdrFaceLogY;  // +454 real-time-HDR face: log2 luminance, width ratio x 256,
  int16_t rtHdrFaceWidthRatio;  // +456 combined face difference, smoothed face term
  int16_t rtHdrFaceCombined;  // +458
  int16_t rtHdrFaceTerm;  // +460
  int16_t liveShortTargetEv;  // +462 short target EV of the last live-view frame
  int16_t liveLongTargetEv;  // +464 long target EV of the last live-view frame
  int16_t captureInfoCode;  // +466 capture value
  int16_t exifLuxEv;  // +468 lux EV for EXIF
  uint8_t reserved470[10];
  uint16_t buildNumberLow;  // +480 low half of the library build number
  uint16_t buildNumberHigh;  // +482 high half of the library build number
  uint8_t reserved484[38];
  int16_t mainFlashShortProperEv;  // +522 short proper EV at the main flash
  int16_t mainFlashLift;  // +524 main-flash lift b by the Bv
  uint8_t reserved526[4];
  int16_t centreRedChroma;  // +530 centre means: red, blue chroma, log2 level
  int16_t centreBlueChroma;  // +532
  int16_t centreLogY;  // +534
  int16_t ringRedChroma;  // +536 ring means: red, blue chroma, log2 level
  int16_t ringBlueChroma;  // +538
  int16_t ringLogY;  // +540
  int16_t ringRedSpread;  // +542 ring spreads: red, blue chroma, log2 level
  int16_t ringBlueSpread;  // +544
  int16_t ringLumaSpread;  // +546
  uint8_t reserved548[12];
  int16_t liveEvError;  // +560 live EV error of the last live-view frame
  uint8_t reserved562[2];
  int16_t colorChartLikelihood;  // +564 colour-chart likelihood
  uint8_t reserved566[14];
  int16_t faceDetectedSmoothed;  // +580 smoothed face-detected flag, scene-detection code
  int16_t facePreGamma;  // +582 face pre-gamma value
  uint8_t reserved584[12];
  int16_t rtHdrShortCorrection;  // +596 real-time-HDR short correction
  uint8_t reserved598[12];
  int16_t flickerDetection[3];  // +610 flicker detection: code, first word, kind
  int16_t hdrRatio;  // +616 HDR ratio
  uint8_t reserved618[4];
  int16_t rtHdrDarkShare;  // +622 dark-area percentage of the long-exposure metering
  uint8_t reserved624[2];
  int16_t flickerDetectionExtra;  // +626 flicker detection
  uint16_t frameRateRange;  // +628 integer maximum fps in the high byte, minimum in the low byte
  uint8_t reserved630[14];
  int16_t backlitIndication;  // +644 backlit indication
  int16_t gyroStatus;  // +646 gyro status; the face metering's excluded dark cells
  uint8_t reserved648[2];
  int16_t mixCentreDeltaEv;  // +650 spot/centre mix: centre delta EV, spot delta EV, correction
  int16_t mixSpotDeltaEv;  // +652
  int16_t mixCorrection;  // +654
  uint8_t reserved656[2];
  int16_t faceCurveOutput;  // +658 face curve output
  uint8_t reserved660[2];
  int16_t faceSaturated;  // +662 face saturated flag, saturated face-cell count
  int16_t faceSaturatedCells;  // +664
  uint8_t reserved666[2];
  int32_t pseudoLux;  // +668 pseudo lux
};
static_assert(sizeof(SAeDebugInfo) == 672);
static_assert(offsetof(SAeDebugInfo, versionTag) == 0);
static_assert(offsetof(SAeDebugInfo, meteringType) == 4);
static_assert(offsetof(SAeDebugInfo, measuredLogY) == 6);
static_assert(offsetof(SAeDebugInfo, targetLogY) == 8);
static_assert(offsetof(SAeDebugInfo, noFlashProperBv) == 34);
static_assert(offsetof(SAeDebugInfo, meteringMode) == 40);
static_assert(offsetof(SAeDebugInfo, hdrHoldWord) == 52);
static_assert(offsetof(SAeDebugInfo, rtHdrFlashDelta) == 152);
static_assert(offsetof(SAeDebugInfo, rtHdrFlashWord) == 156);
static_assert(offsetof(SAeDebugInfo, mainFlashShortProperEv) == 522);
static_assert(offsetof(SAeDebugInfo, mainFlashLift) == 524);
static_assert(offsetof(SAeDebugInfo, flickerModeInForce) == 42);
static_assert(offsetof(SAeDebugInfo, faceDeltaEv) == 50);
static_assert(offsetof(SAeDebugInfo, diagramFrameRate) == 92);
static_assert(offsetof(SAeDebugInfo, exposureMode) == 120);
static_assert(offsetof(SAeDebugInfo, evCompensation) == 124);
static_assert(offsetof(SAeDebugInfo, exposureDiagram) == 128);
static_assert(offsetof(SAeDebugInfo, exifIso) == 132);
static_assert(offsetof(SAeDebugInfo, exifExposureTime) == 136);
static_assert(offsetof(SAeDebugInfo, antiShake) == 140);
static_assert(offsetof(SAeDebugInfo, stopWord) == 142);
static_assert(offsetof(SAeDebugInfo, exifBv) == 144);
static_assert(offsetof(SAeDebugInfo, exifTv) == 146);
static_assert(offsetof(SAeDebugInfo, rtHdrEvGap) == 208);
static_assert(offsetof(SAeDebugInfo, factorsEvGap) == 216);
static_assert(offsetof(SAeDebugInfo, awbMode) == 220);
static_assert(offsetof(SAeDebugInfo, liveNeedHdr) == 386);
static_assert(offsetof(SAeDebugInfo, liveFlashMode) == 388);
static_assert(offsetof(SAeDebugInfo, captureInfoCode) == 466);
static_assert(offsetof(SAeDebugInfo, exifLuxEv) == 468);
static_assert(offsetof(SAeDebugInfo, buildNumberLow) == 480);
static_assert(offsetof(SAeDebugInfo, buildNumberHigh) == 482);
static_assert(offsetof(SAeDebugInfo, faceDetectedSmoothed) == 580);
static_assert(offsetof(SAeDebugInfo, liveShortTargetEv) == 462);
static_assert(offsetof(SAeDebugInfo, liveEvError) == 560);
static_assert(offsetof(SAeDebugInfo, noFlashTv) == 16);
static_assert(offsetof(SAeDebugInfo, mainFlashWait) == 38);
static_assert(offsetof(SAeDebugInfo, preFlashProperBv) == 44);
static_assert(offsetof(SAeDebugInfo, flashStats16) == 72);
static_assert(offsetof(SAeDebugInfo, flashStats8) == 96);
static_assert(offsetof(SAeDebugInfo, mainFlashTv2) == 148);
static_assert(offsetof(SAeDebugInfo, facePreGamma) == 582);
static_assert(offsetof(SAeDebugInfo, flickerDetection) == 610);
static_assert(offsetof(SAeDebugInfo, hdrRatio) == 616);
static_assert(offsetof(SAeDebugInfo, flickerDetectionExtra) == 626);
static_assert(offsetof(SAeDebugInfo, frameRateRange) == 628);
static_assert(offsetof(SAeDebugInfo, backlitIndication) == 644);
static_assert(offsetof(SAeDebugInfo, gyroStatus) == 646);
static_assert(offsetof(SAeDebugInfo, pseudoLux) == 668);
static_assert(offsetof(SAeDebugInfo, noFlashSv) == 18);
static_assert(offsetof(SAeDebugInfo, preFlashTv) == 20);
static_assert(offsetof(SAeDebugInfo, preFlashSv) == 22);
static_assert(offsetof(SAeDebugInfo, mainFlashTv) == 24);
static_assert(offsetof(SAeDebugInfo, mainFlashSv) == 26);
static_assert(offsetof(SAeDebugInfo, noFlashY) == 28);
static_assert(offsetof(SAeDebugInfo, preFlashY) == 30);
static_assert(offsetof(SAeDebugInfo, mainFlashEvDiff) == 32);
static_assert(offsetof(SAeDebugInfo, flashStats2) == 74);
static_assert(offsetof(SAeDebugInfo, flashStats6) == 76);
static_assert(offsetof(SAeDebugInfo, flashStats12) == 78);
static_assert(offsetof(SAeDebugInfo, mainFlashSv2) == 150);
static_assert(offsetof(SAeDebugInfo, rtHdrShortProperBase) == 210);
static_assert(offsetof(SAeDebugInfo, rtHdrShortMeasured) == 212);
static_assert(offsetof(SAeDebugInfo, rtHdrLongMeasured) == 214);
static_assert(offsetof(SAeDebugInfo, liveLongTargetEv) == 464);
static_assert(offsetof(SAeDebugInfo, passCorrection) == 10);
static_assert(offsetof(SAeDebugInfo, histogramTerm) == 12);
static_assert(offsetof(SAeDebugInfo, backlitCompensation) == 14);
static_assert(offsetof(SAeDebugInfo, highEvWhiteShare) == 58);
static_assert(offsetof(SAeDebugInfo, highEvWhiteCorrection) == 62);
static_assert(offsetof(SAeDebugInfo, uniformAverageLogY) == 108);
static_assert(offsetof(SAeDebugInfo, weightedAverageLogY) == 112);
static_assert(offsetof(SAeDebugInfo, patchCorrection) == 116);
static_assert(offsetof(SAeDebugInfo, hdrFrameFlags) == 390);
static_assert(offsetof(SAeDebugInfo, faceCount) == 406);
static_assert(offsetof(SAeDebugInfo, face0DeltaEv) == 408);
static_assert(offsetof(SAeDebugInfo, face1DeltaEv) == 410);
static_assert(offsetof(SAeDebugInfo, saturationAverageLogY) == 412);
static_assert(offsetof(SAeDebugInfo, saturationPeakLogY) == 422);
static_assert(offsetof(SAeDebugInfo, face0Valid) == 444);
static_assert(offsetof(SAeDebugInfo, mainFaceBox) == 446);
static_assert(offsetof(SAeDebugInfo, rtHdrShortCorrection) == 596);
static_assert(offsetof(SAeDebugInfo, rtHdrDarkShare) == 622);
static_assert(offsetof(SAeDebugInfo, mixCentreDeltaEv) == 650);
static_assert(offsetof(SAeDebugInfo, mixCorrection) == 654);
static_assert(offsetof(SAeDebugInfo, faceCurveOutput) == 658);
static_assert(offsetof(SAeDebugInfo, faceSaturated) == 662);
static_assert(offsetof(SAeDebugInfo, faceSaturatedCells) == 664);
static_assert(offsetof(SAeDebugInfo, passStatistic) == 46);
static_assert(offsetof(SAeDebugInfo, passMovedPercentile) == 48);
static_assert(offsetof(SAeDebugInfo, smartAutoSpread) == 64);
static_assert(offsetof(SAeDebugInfo, smartAutoResult) == 68);
static_assert(offsetof(SAeDebugInfo, backlitLikelihood) == 100);
static_assert(offsetof(SAeDebugInfo, greenLowBin) == 104);
static_assert(offsetof(SAeDebugInfo, greenHighBin) == 106);
static_assert(offsetof(SAeDebugInfo, backlitKey) == 110);
static_assert(offsetof(SAeDebugInfo, histogramExcess) == 114);
static_assert(offsetof(SAeDebugInfo, patchBrightSum) == 224);
static_assert(offsetof(SAeDebugInfo, patchBrightCells) == 234);
static_assert(offsetof(SAeDebugInfo, patchColour) == 238);
static_assert(offsetof(SAeDebugInfo, greenShares) == 240);
static_assert(offsetof(SAeDebugInfo, centreAreaLogY) == 246);
static_assert(offsetof(SAeDebugInfo, redChromaDeviation) == 402);
static_assert(offsetof(SAeDebugInfo, hdrAutoPercentiles) == 424);
static_assert(offsetof(SAeDebugInfo, hdrAutoOutput) == 434);
static_assert(offsetof(SAeDebugInfo, hdrAutoStateValues) == 438);
static_assert(offsetof(SAeDebugInfo, centreRedChroma) == 530);
static_assert(offsetof(SAeDebugInfo, ringLumaSpread) == 546);
static_assert(offsetof(SAeDebugInfo, colorChartLikelihood) == 564);
static_assert(offsetof(SAeDebugInfo, rtHdrShortTopCode) == 176);
static_assert(offsetof(SAeDebugInfo, rtHdrShortDeltaEv) == 180);
static_assert(offsetof(SAeDebugInfo, rtHdrShortHistMark) == 188);
static_assert(offsetof(SAeDebugInfo, rtHdrShortP20) == 196);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceLogY) == 454);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceTerm) == 460);
