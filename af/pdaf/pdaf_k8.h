// Records the PDAF module hands to the camera host: the companion-chip (K8)
// register blocks and the phase grid result behind reference entry 64 (the
// single and final results are the shared records). Little-endian u16 words; the host reads them by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_pd_shared.h"
#include "af_types.h"

// PAF setting block: 29 words (word k at byte 2k).
struct _PafSettingK8 {
  uint16_t word[29];
};
static_assert(sizeof(_PafSettingK8) == 58);

// PAF knee block: knee on, then the knee table.
struct _PafKneeK8 {
  uint16_t knee_on;
  uint16_t table[15];
};
static_assert(sizeof(_PafKneeK8) == 32);

// WDR block of the HDR mode and exposure ratio.
struct _PafWdrK8 {
  uint16_t wdr_on;
  uint16_t short_gain;
  uint16_t long_gain;
  uint16_t short_shift;
  uint16_t long_shift;
};
static_assert(sizeof(_PafWdrK8) == 10);

// PAF filter block of fixed values: signed 16-bit words, with the 8-bit
// fields in the low byte of their word.
struct _PafFilterK8 {
  int16_t word[71];
};
static_assert(sizeof(_PafFilterK8) == 142);

// Phase grid result of the wide camera (host record behind entry 64): the
// grid size, one entry per window of the 13 x 9 grid and the plane-object flag.
using _PafGridResultToHal = afshared::PafGridResultToHal<9, 13>;
static_assert(offsetof(_PafGridResultToHal, window) == 4);
static_assert(offsetof(_PafGridResultToHal, plane_object) == 940);
static_assert(sizeof(_PafGridResultToHal) == 944);

// Main window of the companion chip's PAF set in use, per camera: cell size,
// then the corners in pixels.
struct _MultiMainRoiPixels {
  uint16_t cx, cy;
  uint16_t start_x, start_y, end_x, end_y;
};
