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
  uint8_t reserved10[6];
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
  uint8_t reserved46[4];
  int16_t faceDeltaEv;  // +50 face delta EV
  int16_t hdrHoldWord;  // +52 non-zero holds need HDR at 0 outside HDR modes
  uint8_t reserved54[18];
  int16_t flashStats16;  // +72 flash statistics +16
  int16_t flashStats2;  // +74 flash statistics +2
  int16_t flashStats6;  // +76 flash statistics +6
  int16_t flashStats12;  // +78 low half of flash statistics +12
  uint8_t reserved80[12];
  int32_t diagramFrameRate;  // +92 7, 15 or 30 under exposure diagram 47, 48 or 49
  uint32_t flashStats8;  // +96 flash statistics +8
  uint8_t reserved100[20];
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
  uint8_t reserved224[162];
  int16_t liveNeedHdr;  // +386 need-HDR flag of the live-view factors
  int16_t liveFlashMode;  // +388 flash mode of the live-view factors
  uint8_t reserved390[64];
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
  uint8_t reserved526[34];
  int16_t liveEvError;  // +560 live EV error of the last live-view frame
  uint8_t reserved562[18];
  int16_t faceDetectedSmoothed;  // +580 smoothed face-detected flag, scene-detection code
  int16_t facePreGamma;  // +582 face pre-gamma value
  uint8_t reserved584[26];
  int16_t flickerDetection[3];  // +610 flicker detection: code, first word, kind
  int16_t hdrRatio;  // +616 HDR ratio
  uint8_t reserved618[4];
  int16_t rtHdrDarkShare;  // +622 dark-area percentage of the long-exposure metering
  uint8_t reserved624[2];
  int16_t flickerDetectionExtra;  // +626 flicker detection
  uint16_t frameRateRange;  // +628 integer maximum fps in the high byte, minimum in the low byte
  uint8_t reserved630[14];
  int16_t backlitIndication;  // +644 backlit indication
  int16_t gyroStatus;  // +646 gyro status
  uint8_t reserved648[20];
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
static_assert(offsetof(SAeDebugInfo, rtHdrShortTopCode) == 176);
static_assert(offsetof(SAeDebugInfo, rtHdrShortDeltaEv) == 180);
static_assert(offsetof(SAeDebugInfo, rtHdrShortHistMark) == 188);
static_assert(offsetof(SAeDebugInfo, rtHdrShortP20) == 196);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceLogY) == 454);
static_assert(offsetof(SAeDebugInfo, rtHdrFaceTerm) == 460);
static_assert(offsetof(SAeDebugInfo, rtHdrDarkShare) == 622);
