// Records the PDAF module hands to the camera host: the companion-chip (K8)
// register blocks and the phase grid result behind reference entry 64 (the
// single and final results are the shared records). Little-endian u16 words; the host reads them by offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_k8_writers.h"
#include "af_pd_shared.h"
#include "af_types.h"

// PAF knee block: knee on, then the knee table.
struct _PafKneeK8 {
  uint16_t knee_on;
  uint16_t table[15];
};
static_assert(sizeof(_PafKneeK8) == 32);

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
