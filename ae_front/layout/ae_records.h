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
