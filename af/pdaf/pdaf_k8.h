// Records the PDAF module hands to the camera host: the companion-chip (K8)
// register blocks, the final phase result and the phase single result behind
// reference entry 63. Little-endian u16 words; the host reads them by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_k8_writers.h"
#include "af_types.h"

// PAF knee block: knee on, then the knee table.
struct _PafKneeK8 {
  uint16_t knee_on;
  uint16_t table[15];
};
static_assert(sizeof(_PafKneeK8) == 32);

// Final phase result handed to the host's slot 39 (Wrn): the low 16 bits of
// each value.
struct _PafFinalResultK8 {
  uint16_t goal;
  uint16_t reliability;
  uint16_t paf_mode;
  uint16_t window;
};
static_assert(sizeof(_PafFinalResultK8) == 8);

// Phase single result of the wide camera (host record behind entry 63).
struct _PafSingleResultToHal {
  uint16_t paf_mode;
  uint16_t goal;  // Wrn: 10-bit actuator code
  uint16_t reliability;
  uint16_t unused;  // never written
  uint16_t max_code;
};
static_assert(offsetof(_PafSingleResultToHal, goal) == 2);
static_assert(offsetof(_PafSingleResultToHal, reliability) == 4);
static_assert(offsetof(_PafSingleResultToHal, max_code) == 8);

// Phase grid result of the wide camera (host record behind entry 64): the
// grid size, one entry per window of the 13 x 9 grid and the plane-object flag.
struct _PafGridWindowToHal {
  uint16_t paf_mode;
  uint16_t goal;  // Wrn: 10-bit actuator code
  uint16_t reliability;
  uint16_t focused;  // 1: the window belongs to the focused region
};
struct _PafGridResultToHal {
  uint16_t cols, rows;
  _PafGridWindowToHal window[9][13];
  uint32_t plane_object;
};
static_assert(sizeof(_PafGridWindowToHal) == 8);
static_assert(offsetof(_PafGridResultToHal, window) == 4);
static_assert(offsetof(_PafGridResultToHal, plane_object) == 940);
static_assert(sizeof(_PafGridResultToHal) == 944);

// Main window of the companion chip's PAF set in use, per camera: cell size,
// then the corners in pixels.
struct _MultiMainRoiPixels {
  uint16_t cx, cy;
  uint16_t start_x, start_y, end_x, end_y;
};
