// Per-frame records the rear AE library shares with the host: little-endian,
// pointers 64-bit, fields at the offsets the host expects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_core/ae_types.h"
#include "ae_core/host_records.h"
#include "ae_debug_info.h"

struct SManualMeteringRegion {
  uint16_t x0, y0, x1, y1;
  uint16_t weight;  // 0 = region off
  uint8_t unused[6];
};
static_assert(sizeof(SManualMeteringRegion) == 16);

// Per-frame AE input of one sensor, filled by the host in place. The library
// writes only bv.
struct SAeEntry {
  uint8_t hostOnly[32];
  const uint16_t* lumaGrid;    // u16[48][64], 12-bit, row-major; null = no grid
  const uint16_t* redPlane;
  const uint16_t* greenPlane;
  const uint16_t* bluePlane;
  SSubjectInfo face1;
  SSubjectInfo face2;
  SSubjectInfo touch;
  SManualMeteringRegion regions[10];
  uint16_t regionCount;
  uint16_t regionRangeX;  // horizontal range minus 1
  uint16_t regionRangeY;  // vertical range minus 1
  uint8_t reserved278[2];
  int16_t wbGainR;  // 256 = 1.0
  int16_t wbGainB;
  int16_t bv;       // scene Bv, written by the metering
  uint8_t reserved286[10];
  const uint32_t* rtHdrShortFastLumaHist;  // u32[128]
  const uint32_t* redHist;                 // u32[128] each
  const uint32_t* greenHist;
  const uint32_t* blueHist;
  uint8_t reserved328[8];
  const void* rtHdrShortRedHist;  // presence only
  const void* rtHdrShortGreenHist;
  const void* rtHdrShortBlueHist;
  const uint32_t* rtHdrShortLumaHist;  // u32[128]
  const void* rtHdrLongLumaHist;       // presence only
  int32_t aiSceneId;  // 0 none; -2 = frame without optical stabilisation
  uint8_t reserved380[20];
  int32_t motionIndicator;  // 0 = still
  uint8_t reserved404[4];
};
static_assert(sizeof(SAeEntry) == 408);
static_assert(offsetof(SAeEntry, lumaGrid) == 32);
static_assert(offsetof(SAeEntry, redPlane) == 40);
static_assert(offsetof(SAeEntry, greenPlane) == 48);
static_assert(offsetof(SAeEntry, bluePlane) == 56);
static_assert(offsetof(SAeEntry, face1) == 64);
static_assert(offsetof(SAeEntry, face2) == 80);
static_assert(offsetof(SAeEntry, touch) == 96);
static_assert(offsetof(SAeEntry, regions) == 112);
static_assert(offsetof(SAeEntry, regionCount) == 272);
static_assert(offsetof(SAeEntry, regionRangeX) == 274);
static_assert(offsetof(SAeEntry, regionRangeY) == 276);
static_assert(offsetof(SAeEntry, wbGainR) == 280);
static_assert(offsetof(SAeEntry, wbGainB) == 282);
static_assert(offsetof(SAeEntry, bv) == 284);
static_assert(offsetof(SAeEntry, rtHdrShortFastLumaHist) == 296);
static_assert(offsetof(SAeEntry, redHist) == 304);
static_assert(offsetof(SAeEntry, greenHist) == 312);
static_assert(offsetof(SAeEntry, blueHist) == 320);
static_assert(offsetof(SAeEntry, rtHdrShortRedHist) == 336);
static_assert(offsetof(SAeEntry, rtHdrShortGreenHist) == 344);
static_assert(offsetof(SAeEntry, rtHdrShortBlueHist) == 352);
static_assert(offsetof(SAeEntry, rtHdrShortLumaHist) == 360);
static_assert(offsetof(SAeEntry, rtHdrLongLumaHist) == 368);
static_assert(offsetof(SAeEntry, aiSceneId) == 376);
static_assert(offsetof(SAeEntry, motionIndicator) == 400);

// Exposure returned for an EV; APEX values in 1/256 EV.
struct SExposureFactors {
  int32_t over;   // EV above the program's last point
  int32_t under;  // EV at or below the first point
  int32_t needFlash;
  int32_t converged;
  int16_t unused16;
  int16_t av, tv, sv;
  int16_t ev;  // Av + Tv - Sv - Sv offset + 1280
  int16_t bv;  // proper EV - 1280
  int16_t wbBv;
  int16_t properEv;
  int16_t targetEv;
  uint8_t reserved34[2];
  int32_t lowLightMode;
  int32_t needHdr;
  int32_t afdConverged;
  int16_t rtHdrEvGap;
  uint8_t reserved50[10];
  SRtHdrExposure rtHdrShort;
  uint8_t reserved78[10];
  SRtHdrExposure rtHdrLong;
  uint8_t reserved106[2];
  int16_t backlightWeight;
  int16_t evIndicator;  // -20..+21
  uint8_t reserved112[4];
  int32_t sceneDetection;
  int32_t multiFrameNightCount;  // 12 or 14; 0 when not needed
};
static_assert(sizeof(SExposureFactors) == 124);
static_assert(offsetof(SExposureFactors, under) == 4);
static_assert(offsetof(SExposureFactors, needFlash) == 8);
static_assert(offsetof(SExposureFactors, converged) == 12);
static_assert(offsetof(SExposureFactors, av) == 18);
static_assert(offsetof(SExposureFactors, tv) == 20);
static_assert(offsetof(SExposureFactors, sv) == 22);
static_assert(offsetof(SExposureFactors, ev) == 24);
static_assert(offsetof(SExposureFactors, bv) == 26);
static_assert(offsetof(SExposureFactors, wbBv) == 28);
static_assert(offsetof(SExposureFactors, properEv) == 30);
static_assert(offsetof(SExposureFactors, targetEv) == 32);
static_assert(offsetof(SExposureFactors, lowLightMode) == 36);
static_assert(offsetof(SExposureFactors, needHdr) == 40);
static_assert(offsetof(SExposureFactors, afdConverged) == 44);
static_assert(offsetof(SExposureFactors, rtHdrEvGap) == 48);
static_assert(offsetof(SExposureFactors, rtHdrShort) == 60);
static_assert(offsetof(SExposureFactors, rtHdrLong) == 88);
static_assert(offsetof(SExposureFactors, backlightWeight) == 108);
static_assert(offsetof(SExposureFactors, evIndicator) == 110);
static_assert(offsetof(SExposureFactors, sceneDetection) == 116);
static_assert(offsetof(SExposureFactors, multiFrameNightCount) == 120);

// Flash condition of a capture, returned by value.
struct SFlashCondition {
  int16_t intensity;
  int16_t zero2;
  int16_t av;
  int16_t tv, sv;
  int16_t tv2, sv2;
  int16_t targetEv;
  int16_t targetBv;
  int16_t svExcess;
  int32_t zero20;
  int32_t intensityControl;  // 0, 1 or 2
  int32_t zero28;
};
static_assert(sizeof(SFlashCondition) == 32);
static_assert(offsetof(SFlashCondition, targetEv) == 14);
static_assert(offsetof(SFlashCondition, intensityControl) == 24);
