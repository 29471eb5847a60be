// Debug-information block of one sensor (836 bytes), handed to the host by
// QvAe_Get_DebugInfo. Each slot is written by the code that owns its value.
#pragma once

#include <cstddef>
#include <cstdint>

struct SAeDebugInfo {
  uint32_t versionTag;  // +0 version tag 0xBCA60812
  int16_t meteringType;  // +4 metering type of the frame
  int16_t measuredLogY;  // +6 measured log2 luminance of the base metering
  int16_t targetLogY;  // +8 target log2 luminance of the base metering
  int16_t negPixelHistCorrection;  // +10 minus the pixel-histogram correction
  int16_t spotAverageVideoCleared;  // +12 cleared by the spot, average and video meterings
  int16_t backlitTerm;  // +14 backlit term
  int16_t mfNoFlashTv;  // +16 main flash: no-flash Tv
  int16_t mfNoFlashSv;  // +18 main flash: no-flash Sv
  int16_t mfPreFlashTv;  // +20 main flash: pre-flash Tv
  int16_t mfPreFlashSv;  // +22 main flash: pre-flash Sv
  int16_t mfConditionTv1;  // +24 main flash: first Tv of the flash condition
  int16_t mfConditionSv1;  // +26 main flash: first Sv of the flash condition
  int16_t mfLatchedY[2];  // +28 main flash: the two latched luminances
  int16_t mfConditionEvDiff;  // +32 main flash: the condition's EV difference
  int16_t mfNoFlashBv;  // +34 main flash: no-flash Bv
  int16_t mfTargetY;  // +36 main-flash target luminance
  int16_t mfFramesWaited;  // +38 main flash: frames waited
  int16_t meteringMode;  // +40 metering mode (32 in the real-time HDR mode)
  int16_t flickerModeInForce;  // +42 flicker compensation mode in force
  int16_t mfPreFlashBv;  // +44 main flash: pre-flash Bv
  int16_t pixelHistLevels[2];  // +46 level argument of the pixel-histogram correction, +48 the level it bins
  int16_t faceDeltaEv;  // +50 face delta EV
  int16_t touchDeltaEv;  // +52 touch delta EV
  int16_t smartAutoFiveFrames;  // +54 smart-auto backlit detected in each of the last five frames
  uint8_t reserved56[2];
  int16_t brightWhite[3];  // +58 bright-white term: 4 x mean white weight, Bv, output
  int16_t smartAutoSpread;  // +64 smart-auto: the spread passed its dark-share limit
  int16_t smartAutoLevels;  // +66 smart-auto: dark G 20 % level and bright G 95 % level
  int16_t smartAutoFlag;  // +68 smart-auto backlit flag
  uint8_t reserved70[2];
  int16_t mfFlashStats[4];  // +72 main flash: flash-statistics values
  int32_t flashLn;  // +80 flash algorithm: Ln
  int32_t flashLc;  // +84 flash algorithm: Lc
  int32_t flashRatio;  // +88 flash algorithm: ratio r
  int32_t flashBlend;  // +92 flash algorithm: blended J
  int32_t mfFlashStatsValue;  // +96 main flash: flash-statistics value
  int16_t pixelBacklit[4];  // +100 pixel backlit: weight, third output, G 20 % and G 95 %
  int16_t firstPassLogAverage;  // +108 log of the first-pass average
  int16_t backlitKey;  // +110 backlit key >> 8
  int16_t secondPassLogAverage;  // +112 log of the second-pass average
  int16_t histogramExcess;  // +114 histogram term: patch high percentile over the target
  uint8_t reserved116[4];
  int32_t exposureMode;  // +120 exposure mode
  int16_t evCompensation;  // +124 EV compensation (1/256 EV)
  uint8_t reserved126[2];
  int32_t exposureDiagram;  // +128 exposure diagram
  int16_t exifIso;  // +132 EXIF ISO
  uint8_t reserved134[2];
  int32_t exifExposureTime;  // +136 EXIF exposure time
  int16_t antiShake;  // +140 anti-shake flag
  int16_t stopWord;  // +142 0 after start, 1 after stop
  int16_t exifBv;  // +144 EXIF Bv
  int16_t exifTv;  // +146 EXIF Tv
  int16_t mfConditionTv2;  // +148 main flash: second Tv of the flash condition
  int16_t mfConditionSv2;  // +150 main flash: second Sv of the flash condition
  int16_t mfTarget;  // +152 main flash: target
  uint8_t reserved154[2];
  int16_t mfLimit;  // +156 main flash: limit
  uint8_t reserved158[6];
  int16_t mfEvTerm;  // +164 main flash: EV term l
  uint8_t reserved166[2];
  int16_t mfFirstTargetChange;  // +168 main flash: first target change
  uint8_t reserved170[2];
  int16_t mfZero;  // +172 main flash: 0
  uint8_t reserved174[2];
  int16_t shortHistLinear98;  // +176 short-histogram metering: linear 98 % level
  int16_t shortHistLinearTarget;  // +178 short-histogram metering: linear target
  int16_t shortHistNegOutput;  // +180 short-histogram metering: minus the output
  uint8_t reserved182[6];
  int32_t meanLinearY;  // +188 mean linear Y
  int32_t shortHistTenPercentBin;  // +192 ten-percent bin of the short-exposure histogram
  int16_t spotlightOutput;  // +196 spotlight output
  uint8_t reserved198[2];
  int32_t newAverageY;  // +200 new average Y
  int32_t cameraClientAppValue;  // +204 camera client application value
  int16_t rtHdrEvGap;  // +208 real-time HDR EV gap, long minus short
  int16_t shortStepRawEv;  // +210 short real-time HDR step: raw EV
  int16_t shortStepEvInForce;  // +212 short real-time HDR step: delta + EV in force
  int16_t shortStepTarget;  // +214 short real-time HDR step: target
  int16_t factorsEvGap;  // +216 EV gap of the live-view or still factors
  uint8_t reserved218[2];
  int32_t awbMode;  // +220 AWB mode
  int16_t patchTerms[8];  // +224 patch brightness and colour terms
  int16_t pixelBacklitValues[3];  // +240 pixel-based backlit detection values
  int16_t innerPatchLogY[70];  // +246 log2 Y of the inner patches
  int16_t liveLowLightCode;  // +386 live-view factors: low-light code
  int16_t liveFlashMode;  // +388 live-view factors: flash mode
  int16_t hdrThisFrameCode;  // +390 real-time HDR + 2 x HDR auto this frame
  int16_t maxRgb98;  // +392 98 % level of max(R,G,B)
  int16_t stretchingOutput;  // +394 histogram-stretching output
  uint8_t reserved396[6];
  int16_t meanAbsLogRG;  // +402 mean absolute weighted log R/G
  int16_t meanAbsLogBG;  // +404 mean absolute weighted log B/G
  int16_t faceCount;  // +406 faces measured: 0, 1 or 2
  int16_t faceValue;  // +408 face value of the face metering
  int16_t secondFaceValue;  // +410 filtered second-face term
  int16_t motionIndicator;  // +412 host motion indicator
  uint8_t reserved414[2];
  int16_t reddishScene;  // +416 reddish-scene part of the colour term
  uint8_t reserved418[2];
  int16_t mfWeight;  // +420 main flash: weight w
  int16_t hdrSlot422;  // +422 HDR slot
  uint8_t hdrSlots[20];  // +424 HDR slots up to the face valid word
  int16_t faceValidWord;  // +444 first face's valid word x 256
  int16_t brightCellBox[4];  // +446 bright-cell box
  int16_t secondFaceHeightShare;  // +454 second face: 256 x height / frame height
  int16_t rtHdrFaceWidthShare;  // +456 real-time HDR face width share
  int16_t rtHdrFaceError;  // +458 real-time HDR combined face error
  int16_t rtHdrFaceTerm;  // +460 real-time HDR filtered face term
  int16_t shortHeldEv;  // +462 short held EV
  int16_t longHeldEv;  // +464 long held EV
  int16_t captureInfoCode;  // +466 capture-info code
  uint8_t reserved468[2];
  int16_t topBinComplement;  // +470 top-bin complement of max(R,G,B) or max(R,G)
  int16_t cloudyRaw;  // +472 cloudy raw value
  int16_t cloudyOutput;  // +474 cloudy output
  uint8_t reserved476[4];
  uint16_t buildNumberLow;  // +480 low half of the library build number
  uint16_t buildNumberHigh;  // +482 high half of the library build number
  uint8_t reserved484[6];
  int16_t lowerCentreLogMean;  // +490 log2 of the lower-centre mean
  int16_t class2LogMean;  // +492 log2 of the class-2 mean
  int16_t backlitPatchPart;  // +494 backlit part from the lower-centre and class-2 log Y
  int16_t maxRgb99;  // +496 99 % level of max(R,G,B)
  int16_t colourExtremes[10];  // +498 colour extremes
  int16_t touchCell[2];  // +518 touch reference cell: column, row
  int16_t touchSlots[2];  // +522 touch slots, cleared by the touch term
  int16_t evCompIndex;  // +526 EV-compensation index
  int16_t backlightWeight;  // +528 backlight weight
  int16_t maxRgbLevels[9];  // +530 10 % .. 90 % levels of max(R,G,B)
  uint8_t reserved548[10];
  int16_t darkestPatchOutput;  // +558 darkest-patch output
  int16_t remainingEvError;  // +560 remaining EV error of the live view
  int16_t motionFlag;  // +562 motion flag
  int16_t colourChart;  // +564 colour-chart value 0..256
  int16_t flashAlgo[5];  // +566 flash algorithm values
  uint8_t reserved576[2];
  int16_t maxInnerLogY;  // +578 max log2 Y over the inner patches
  int32_t sceneDetectionCode;  // +580 scene-detection result code
  uint8_t reserved584[2];
  int16_t faceTopBinCopy;  // +586 top-bin copy as the face term saw it
  int16_t maxRgb95;  // +588 95 % level of max(R,G,B)
  uint8_t reserved590[2];
  int16_t midBrightness;  // +592 mid-brightness term
  int16_t videoExtraPart;  // +594 video extra part
  int16_t nightTerm;  // +596 night term
  int16_t macroPatch[6];  // +598 macro-patch values
  int16_t flickerDetection[3];  // +610 flicker detection: code, first word, kind
  uint8_t reserved616[6];
  int16_t videoOptimizerOutput;  // +622 video-optimizer output
  int16_t skyShare;  // +624 sky patches in % of all patches
  int16_t evCompTableFlag;  // +626 EV-compensation-table flag
  uint8_t reserved628[2];
  int16_t frameRateValue;  // +630 frame-rate value
  int16_t zoom;  // +632 zoom
  uint8_t reserved634[2];
  int16_t topBinShare;  // +636 share of the top max(R,G,B) bin (Q13)
  uint8_t reserved638[6];
  int16_t darkPatchCount;  // +644 dark patch count
  int16_t darkPatchesBelowTarget;  // +646 patches 3 EV or more below target
  uint8_t reserved648[10];
  int16_t brightObjectMoon[9];  // +658 bright-object and moon values
  int16_t svOffsetIso;  // +676 12800 x 2^(Sv offset / 256)
  uint8_t reserved678[4];
  int16_t rgbToYCoeff[3];  // +682 RGB-to-Y coefficients
  int16_t dualFusionNeeded;  // +688 dual-camera fusion needed
  int16_t wideTeleRoiDiff;  // +690 wide/tele ROI difference
  uint8_t reserved692[6];
  int16_t gammaContrast;  // +698 gamma-contrast result
  uint8_t reserved700[2];
  int16_t wideCalRatio;  // +702 wide calibration ratio x 1024
  int16_t teleCalRatio;  // +704 tele calibration ratio x 1024
  int16_t drcStrength;  // +706 DRC strength (or the HDR step's dark-patch count)
  uint8_t reserved708[2];
  int16_t superWideCalRatio;  // +710 super-wide calibration ratio x 1024
  uint8_t reserved712[18];
  int16_t aiTerm;  // +730 AI delta EV term
  int16_t aiSceneType;  // +732 AI scene identifier of the term
  int16_t aiClassCounts[6];  // +734 patches of the AI colour classes 1 to 6
  int16_t rgbLevels[9];  // +746 R, G, B 10 %, 20 % and 50 % levels
  int16_t videoOptimizerD;  // +764 video optimizer d
  uint8_t reserved766[16];
  int16_t flashIntensityControl;  // +782 flash intensity-control result
  int16_t videoBacklitTerm;  // +784 video backlit term
  uint8_t reserved786[4];
  int16_t mfStatsDiff[2];  // +790 main flash: statistics differences
  int16_t flashStatsLogRatio;  // +794 flash statistics log ratio
  int16_t flashGainMax;  // +796 flash algorithm: largest flash gain
  int16_t flashGainMin;  // +798 flash algorithm: smallest flash gain
  int16_t flashLogMaxCross;  // +800 flash algorithm: log2 of the largest cross value
  int16_t mfStatsValue;  // +802 main flash: statistics value
  int16_t mfSecondTargetChange;  // +804 main flash: second target change
  uint8_t reserved806[2];
  int16_t faceGeometry[12];  // +808 face geometry, white-balance gains x 4, face frame size
  int32_t exifLux;  // +832 EXIF lux
};
static_assert(sizeof(SAeDebugInfo) == 836);
static_assert(offsetof(SAeDebugInfo, versionTag) == 0);
static_assert(offsetof(SAeDebugInfo, meteringType) == 4);
static_assert(offsetof(SAeDebugInfo, measuredLogY) == 6);
static_assert(offsetof(SAeDebugInfo, targetLogY) == 8);
static_assert(offsetof(SAeDebugInfo, negPixelHistCorrection) == 10);
static_assert(offsetof(SAeDebugInfo, spotAverageVideoCleared) == 12);
static_assert(offsetof(SAeDebugInfo, backlitTerm) == 14);
static_assert(offsetof(SAeDebugInfo, mfNoFlashTv) == 16);
static_assert(offsetof(SAeDebugInfo, mfNoFlashSv) == 18);
static_assert(offsetof(SAeDebugInfo, mfPreFlashTv) == 20);
static_assert(offsetof(SAeDebugInfo, mfPreFlashSv) == 22);
static_assert(offsetof(SAeDebugInfo, mfConditionTv1) == 24);
static_assert(offsetof(SAeDebugInfo, mfConditionSv1) == 26);
static_assert(offsetof(SAeDebugInfo, mfLatchedY) == 28);
static_assert(offsetof(SAeDebugInfo, mfConditionEvDiff) == 32);
static_assert(offsetof(SAeDebugInfo, mfNoFlashBv) == 34);
static_assert(offsetof(SAeDebugInfo, mfTargetY) == 36);
static_assert(offsetof(SAeDebugInfo, mfFramesWaited) == 38);
static_assert(offsetof(SAeDebugInfo, meteringMode) == 40);
static_assert(offsetof(SAeDebugInfo, flickerModeInForce) == 42);
static_assert(offsetof(SAeDebugInfo, mfPreFlashBv) == 44);
static_assert(offsetof(SAeDebugInfo, pixelHistLevels) == 46);
static_assert(offsetof(SAeDebugInfo, faceDeltaEv) == 50);
static_assert(offsetof(SAeDebugInfo, touchDeltaEv) == 52);
static_assert(offsetof(SAeDebugInfo, smartAutoFiveFrames) == 54);
static_assert(offsetof(SAeDebugInfo, brightWhite) == 58);
static_assert(offsetof(SAeDebugInfo, smartAutoSpread) == 64);
static_assert(offsetof(SAeDebugInfo, smartAutoLevels) == 66);
static_assert(offsetof(SAeDebugInfo, smartAutoFlag) == 68);
static_assert(offsetof(SAeDebugInfo, mfFlashStats) == 72);
static_assert(offsetof(SAeDebugInfo, flashLn) == 80);
static_assert(offsetof(SAeDebugInfo, flashLc) == 84);
static_assert(offsetof(SAeDebugInfo, flashRatio) == 88);
static_assert(offsetof(SAeDebugInfo, flashBlend) == 92);
static_assert(offsetof(SAeDebugInfo, mfFlashStatsValue) == 96);
static_assert(offsetof(SAeDebugInfo, pixelBacklit) == 100);
static_assert(offsetof(SAeDebugInfo, firstPassLogAverage) == 108);
static_assert(offsetof(SAeDebugInfo, backlitKey) == 110);
static_assert(offsetof(SAeDebugInfo, secondPassLogAverage) == 112);
static_assert(offsetof(SAeDebugInfo, exposureMode) == 120);
static_assert(offsetof(SAeDebugInfo, evCompensation) == 124);
static_assert(offsetof(SAeDebugInfo, exposureDiagram) == 128);
static_assert(offsetof(SAeDebugInfo, exifIso) == 132);
static_assert(offsetof(SAeDebugInfo, exifExposureTime) == 136);
static_assert(offsetof(SAeDebugInfo, antiShake) == 140);
static_assert(offsetof(SAeDebugInfo, stopWord) == 142);
static_assert(offsetof(SAeDebugInfo, exifBv) == 144);
static_assert(offsetof(SAeDebugInfo, exifTv) == 146);
static_assert(offsetof(SAeDebugInfo, mfConditionTv2) == 148);
static_assert(offsetof(SAeDebugInfo, mfConditionSv2) == 150);
static_assert(offsetof(SAeDebugInfo, mfTarget) == 152);
static_assert(offsetof(SAeDebugInfo, mfLimit) == 156);
static_assert(offsetof(SAeDebugInfo, mfEvTerm) == 164);
static_assert(offsetof(SAeDebugInfo, mfFirstTargetChange) == 168);
static_assert(offsetof(SAeDebugInfo, mfZero) == 172);
static_assert(offsetof(SAeDebugInfo, shortHistLinear98) == 176);
static_assert(offsetof(SAeDebugInfo, shortHistLinearTarget) == 178);
static_assert(offsetof(SAeDebugInfo, shortHistNegOutput) == 180);
static_assert(offsetof(SAeDebugInfo, meanLinearY) == 188);
static_assert(offsetof(SAeDebugInfo, shortHistTenPercentBin) == 192);
static_assert(offsetof(SAeDebugInfo, spotlightOutput) == 196);
static_assert(offsetof(SAeDebugInfo, newAverageY) == 200);
static_assert(offsetof(SAeDebugInfo, cameraClientAppValue) == 204);
static_assert(offsetof(SAeDebugInfo, rtHdrEvGap) == 208);
static_assert(offsetof(SAeDebugInfo, shortStepRawEv) == 210);
static_assert(offsetof(SAeDebugInfo, shortStepEvInForce) == 212);
static_assert(offsetof(SAeDebugInfo, shortStepTarget) == 214);
static_assert(offsetof(SAeDebugInfo, factorsEvGap) == 216);
static_assert(offsetof(SAeDebugInfo, awbMode) == 220);
static_assert(offsetof(SAeDebugInfo, patchTerms) == 224);
static_assert(offsetof(SAeDebugInfo, pixelBacklitValues) == 240);
static_assert(offsetof(SAeDebugInfo, innerPatchLogY) == 246);
static_assert(offsetof(SAeDebugInfo, liveLowLightCode) == 386);
static_assert(offsetof(SAeDebugInfo, liveFlashMode) == 388);
static_assert(offsetof(SAeDebugInfo, hdrThisFrameCode) == 390);
static_assert(offsetof(SAeDebugInfo, maxRgb98) == 392);
static_assert(offsetof(SAeDebugInfo, meanAbsLogRG) == 402);
static_assert(offsetof(SAeDebugInfo, meanAbsLogBG) == 404);
static_assert(offsetof(SAeDebugInfo, faceValue) == 408);
static_assert(offsetof(SAeDebugInfo, motionIndicator) == 412);
static_assert(offsetof(SAeDebugInfo, reddishScene) == 416);
static_assert(offsetof(SAeDebugInfo, mfWeight) == 420);
static_assert(offsetof(SAeDebugInfo, hdrSlot422) == 422);
static_assert(offsetof(SAeDebugInfo, hdrSlots) == 424);
static_assert(offsetof(SAeDebugInfo, brightCellBox) == 446);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceWidthShare) == 456);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceError) == 458);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceTerm) == 460);
static_assert(offsetof(SAeDebugInfo, shortHeldEv) == 462);
static_assert(offsetof(SAeDebugInfo, longHeldEv) == 464);
static_assert(offsetof(SAeDebugInfo, captureInfoCode) == 466);
static_assert(offsetof(SAeDebugInfo, topBinComplement) == 470);
static_assert(offsetof(SAeDebugInfo, cloudyRaw) == 472);
static_assert(offsetof(SAeDebugInfo, cloudyOutput) == 474);
static_assert(offsetof(SAeDebugInfo, buildNumberLow) == 480);
static_assert(offsetof(SAeDebugInfo, buildNumberHigh) == 482);
static_assert(offsetof(SAeDebugInfo, lowerCentreLogMean) == 490);
static_assert(offsetof(SAeDebugInfo, class2LogMean) == 492);
static_assert(offsetof(SAeDebugInfo, backlitPatchPart) == 494);
static_assert(offsetof(SAeDebugInfo, maxRgb99) == 496);
static_assert(offsetof(SAeDebugInfo, colourExtremes) == 498);
static_assert(offsetof(SAeDebugInfo, evCompIndex) == 526);
static_assert(offsetof(SAeDebugInfo, backlightWeight) == 528);
static_assert(offsetof(SAeDebugInfo, maxRgbLevels) == 530);
static_assert(offsetof(SAeDebugInfo, darkestPatchOutput) == 558);
static_assert(offsetof(SAeDebugInfo, remainingEvError) == 560);
static_assert(offsetof(SAeDebugInfo, motionFlag) == 562);
static_assert(offsetof(SAeDebugInfo, flashAlgo) == 566);
static_assert(offsetof(SAeDebugInfo, maxInnerLogY) == 578);
static_assert(offsetof(SAeDebugInfo, sceneDetectionCode) == 580);
static_assert(offsetof(SAeDebugInfo, maxRgb95) == 588);
static_assert(offsetof(SAeDebugInfo, midBrightness) == 592);
static_assert(offsetof(SAeDebugInfo, videoExtraPart) == 594);
static_assert(offsetof(SAeDebugInfo, nightTerm) == 596);
static_assert(offsetof(SAeDebugInfo, macroPatch) == 598);
static_assert(offsetof(SAeDebugInfo, flickerDetection) == 610);
static_assert(offsetof(SAeDebugInfo, videoOptimizerOutput) == 622);
static_assert(offsetof(SAeDebugInfo, evCompTableFlag) == 626);
static_assert(offsetof(SAeDebugInfo, frameRateValue) == 630);
static_assert(offsetof(SAeDebugInfo, zoom) == 632);
static_assert(offsetof(SAeDebugInfo, topBinShare) == 636);
static_assert(offsetof(SAeDebugInfo, darkPatchCount) == 644);
static_assert(offsetof(SAeDebugInfo, darkPatchesBelowTarget) == 646);
static_assert(offsetof(SAeDebugInfo, brightObjectMoon) == 658);
static_assert(offsetof(SAeDebugInfo, svOffsetIso) == 676);
static_assert(offsetof(SAeDebugInfo, rgbToYCoeff) == 682);
static_assert(offsetof(SAeDebugInfo, dualFusionNeeded) == 688);
static_assert(offsetof(SAeDebugInfo, wideTeleRoiDiff) == 690);
static_assert(offsetof(SAeDebugInfo, gammaContrast) == 698);
static_assert(offsetof(SAeDebugInfo, wideCalRatio) == 702);
static_assert(offsetof(SAeDebugInfo, teleCalRatio) == 704);
static_assert(offsetof(SAeDebugInfo, drcStrength) == 706);
static_assert(offsetof(SAeDebugInfo, superWideCalRatio) == 710);
static_assert(offsetof(SAeDebugInfo, aiTerm) == 730);
static_assert(offsetof(SAeDebugInfo, aiSceneType) == 732);
static_assert(offsetof(SAeDebugInfo, aiClassCounts) == 734);
static_assert(offsetof(SAeDebugInfo, rgbLevels) == 746);
static_assert(offsetof(SAeDebugInfo, videoOptimizerD) == 764);
static_assert(offsetof(SAeDebugInfo, flashIntensityControl) == 782);
static_assert(offsetof(SAeDebugInfo, videoBacklitTerm) == 784);
static_assert(offsetof(SAeDebugInfo, mfStatsDiff) == 790);
static_assert(offsetof(SAeDebugInfo, flashStatsLogRatio) == 794);
static_assert(offsetof(SAeDebugInfo, flashGainMax) == 796);
static_assert(offsetof(SAeDebugInfo, flashGainMin) == 798);
static_assert(offsetof(SAeDebugInfo, flashLogMaxCross) == 800);
static_assert(offsetof(SAeDebugInfo, mfStatsValue) == 802);
static_assert(offsetof(SAeDebugInfo, mfSecondTargetChange) == 804);
static_assert(offsetof(SAeDebugInfo, faceGeometry) == 808);
static_assert(offsetof(SAeDebugInfo, histogramExcess) == 114);
static_assert(offsetof(SAeDebugInfo, stretchingOutput) == 394);
static_assert(offsetof(SAeDebugInfo, faceCount) == 406);
static_assert(offsetof(SAeDebugInfo, secondFaceValue) == 410);
static_assert(offsetof(SAeDebugInfo, faceValidWord) == 444);
static_assert(offsetof(SAeDebugInfo, secondFaceHeightShare) == 454);
static_assert(offsetof(SAeDebugInfo, touchCell) == 518);
static_assert(offsetof(SAeDebugInfo, touchSlots) == 522);
static_assert(offsetof(SAeDebugInfo, colourChart) == 564);
static_assert(offsetof(SAeDebugInfo, faceTopBinCopy) == 586);
static_assert(offsetof(SAeDebugInfo, skyShare) == 624);
static_assert(offsetof(SAeDebugInfo, exifLux) == 832);
