// Areas of the front AE library's one context block, carved out of the
// host's work buffer: the parameter area and the scene area (ae_tuning.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"
#include "ae_tuning.h"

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
