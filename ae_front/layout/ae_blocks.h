// Areas of the front AE library's one context block, carved out of the
// host's work buffer: the parameter area and the scene area (ae_tuning.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"
#include "ae_tuning.h"

// 16 x 16 grids of 12-bit block means, index row x 16 + column.
struct SInternalStats {
  uint16_t y[256];
  uint16_t r[256];
  uint16_t g[256];
  uint16_t b[256];
};
static_assert(sizeof(SInternalStats) == 2048);

struct SAeParamArea {
  SAeProperty property;
  SAeEntry entry;
  SInternalStats stats;
};
static_assert(sizeof(SAeParamArea) == 2528);
static_assert(offsetof(SAeParamArea, entry) == 240);
static_assert(offsetof(SAeParamArea, stats) == 480);

// Pending: front AE state (the CState of 13,352 bytes, the context of 720
// bytes and the 16,712-byte block that holds CState, SAeParamArea and
// SAeSceneArea).
