// Per-frame input record the front AE library shares with the host: the rear
// record without its block of manual metering regions, every later field 168
// bytes earlier. Fields keep the rear member names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_core/ae_types.h"
#include "ae_core/host_records.h"
#include "ae_debug_info.h"

struct SAeEntry {
  uint8_t hostOnly[32];
  const uint16_t* lumaGrid;  // u16[48][64], 12-bit, row-major; null = no grid
  const uint16_t* redPlane;
  const uint16_t* greenPlane;
  const uint16_t* bluePlane;
  SSubjectInfo face1;
  SSubjectInfo face2;
  SSubjectInfo touch;
  int16_t wbGainR;  // 256 = 1.0
  int16_t wbGainB;
  int16_t bv;  // scene Bv, written by the metering unless the host keeps it
  uint8_t reserved118[18];
  const uint32_t* redHist;  // u32[128] each
  const uint32_t* greenHist;
  const uint32_t* blueHist;
  uint8_t reserved160[8];
  const void* rtHdrShortRedHist;  // presence only
  const void* rtHdrShortGreenHist;
  const void* rtHdrShortBlueHist;
  const uint32_t* rtHdrShortLumaHist;  // u32[128]
  const uint32_t* rtHdrLongLumaHist;   // u32[128]
  int32_t evProgramSelect;  // 1: real-time-HDR live view on EV-program table 1
  int32_t gyroStatus;       // 0 and 2 count as steady
  int32_t sceneDetectionInfo;
  uint8_t reserved220[20];
};
static_assert(sizeof(SAeEntry) == 240);
static_assert(offsetof(SAeEntry, lumaGrid) == 32);
static_assert(offsetof(SAeEntry, redPlane) == 40);
static_assert(offsetof(SAeEntry, greenPlane) == 48);
static_assert(offsetof(SAeEntry, bluePlane) == 56);
static_assert(offsetof(SAeEntry, face1) == 64);
static_assert(offsetof(SAeEntry, face2) == 80);
static_assert(offsetof(SAeEntry, touch) == 96);
static_assert(offsetof(SAeEntry, wbGainR) == 112);
static_assert(offsetof(SAeEntry, wbGainB) == 114);
static_assert(offsetof(SAeEntry, bv) == 116);
static_assert(offsetof(SAeEntry, redHist) == 136);
static_assert(offsetof(SAeEntry, greenHist) == 144);
static_assert(offsetof(SAeEntry, blueHist) == 152);
static_assert(offsetof(SAeEntry, rtHdrShortRedHist) == 168);
static_assert(offsetof(SAeEntry, rtHdrShortGreenHist) == 176);
static_assert(offsetof(SAeEntry, rtHdrShortBlueHist) == 184);
static_assert(offsetof(SAeEntry, rtHdrShortLumaHist) == 192);
static_assert(offsetof(SAeEntry, rtHdrLongLumaHist) == 200);
static_assert(offsetof(SAeEntry, evProgramSelect) == 208);
static_assert(offsetof(SAeEntry, gyroStatus) == 212);
static_assert(offsetof(SAeEntry, sceneDetectionInfo) == 216);

// Exposure factors handed to the host by QvAeResource_GetValue: the rear
// record with one more word after the range flags, every later field 4 bytes
// further on, ending after the super-night count.
struct SExposureFactors {
  int32_t over;   // target above the program's range
  int32_t under;  // target below the program's range
  int32_t frontWord8;
  int32_t needFlash;
  int32_t converged;
  int16_t unused20;
  int16_t av, tv, sv;
  int16_t ev;  // Av + Tv - Sv + 1280, without the Sv offset
  int16_t bv;  // proper EV - 1280
  int16_t wbBv;
  int16_t properEv;
  int16_t targetEv;
  uint8_t reserved38[2];
  int32_t lowLightMode;
  int32_t needHdr;
  int32_t afdConverged;
  int16_t rtHdrEvGap;  // the other exposure's EV minus this one's
  uint8_t reserved54[10];
  SRtHdrExposure rtHdrShort;  // real-time-HDR short APEX copy (Tv at 66, Sv at 68)
  uint8_t reserved82[10];
  SRtHdrExposure rtHdrLong;  // real-time-HDR long APEX copy (Tv at 94, Sv at 96)
  uint8_t reserved110[2];
  int32_t sceneDetection;
  int32_t multiFrameNightCount;  // 0, 12 or 14
};
static_assert(sizeof(SExposureFactors) == 120);
static_assert(offsetof(SExposureFactors, needFlash) == 12);
static_assert(offsetof(SExposureFactors, converged) == 16);
static_assert(offsetof(SExposureFactors, av) == 22);
static_assert(offsetof(SExposureFactors, ev) == 28);
static_assert(offsetof(SExposureFactors, properEv) == 34);
static_assert(offsetof(SExposureFactors, targetEv) == 36);
static_assert(offsetof(SExposureFactors, lowLightMode) == 40);
static_assert(offsetof(SExposureFactors, needHdr) == 44);
static_assert(offsetof(SExposureFactors, afdConverged) == 48);
static_assert(offsetof(SExposureFactors, rtHdrEvGap) == 52);
static_assert(offsetof(SExposureFactors, rtHdrShort) == 64);
static_assert(offsetof(SExposureFactors, rtHdrShort.tv) == 66);
static_assert(offsetof(SExposureFactors, rtHdrLong.sv) == 96);
static_assert(offsetof(SExposureFactors, rtHdrLong) == 92);
static_assert(offsetof(SExposureFactors, sceneDetection) == 112);
static_assert(offsetof(SExposureFactors, multiFrameNightCount) == 116);

// Main-flash condition: the rear record and one more word at 32.
struct SFlashCondition {
  int16_t intensity;
  int16_t zero2;
  int16_t av;
  int16_t tv, sv;
  int16_t tv2, sv2;
  int16_t targetEv;
  int16_t targetEv2;
  int16_t properBv;
  int16_t properEv;
  uint8_t reserved22[10];
  int32_t frontWord32;
};
static_assert(sizeof(SFlashCondition) == 36);
static_assert(offsetof(SFlashCondition, tv) == 6);
static_assert(offsetof(SFlashCondition, targetEv) == 14);
static_assert(offsetof(SFlashCondition, properEv) == 20);
static_assert(offsetof(SFlashCondition, frontWord32) == 32);
