// The statistics values of an AE entry, rewritten by the fuzzer on either AE
// layout (both entries keep the same member names): patches of what the
// host's scene rendered, and statistics pointers the host leaves null.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"

namespace qvfuzz {

// A patch of up to 64 cells of the grid and of one colour plane, and the tail
// of one histogram: the scene's red, green or blue one, or one of `others`
// (the real-time-HDR histograms the target serves).
template <typename Scene, size_t N>
void OverlayStatistics(Input& in, Scene& scene, uint32_t* const (&others)[N]) {
  const size_t g = in.Take<uint16_t>() % scene.grid.size();
  in.Overlay(&scene.grid[g], 2 * std::min<size_t>(64, scene.grid.size() - g));
  std::vector<uint16_t>* planes[] = {&scene.red, &scene.green, &scene.blue};
  std::vector<uint16_t>& plane = *planes[in.Take<uint8_t>() % 3];
  const size_t p = in.Take<uint16_t>() % plane.size();
  in.Overlay(&plane[p], 2 * std::min<size_t>(64, plane.size() - p));
  const size_t which = in.Take<uint8_t>() % (3 + N);
  uint32_t* hist = which == 0   ? scene.redHist.data()
                   : which == 1 ? scene.greenHist.data()
                   : which == 2 ? scene.blueHist.data()
                                : others[which - 3];
  const size_t h = in.Take<uint8_t>() % 128;
  in.Overlay(hist + h, 4 * (128 - h));
}

// Statistics pointers the host leaves null this frame, one bit each.
template <typename Entry>
void NullPointers(uint8_t mask, Entry* e) {
  if (mask & 1) e->lumaGrid = nullptr;
  if (mask & 2) e->redPlane = nullptr;
  if (mask & 4) e->greenPlane = e->bluePlane = nullptr;
  if (mask & 8) e->redHist = nullptr;
  if (mask & 16) e->greenHist = e->blueHist = nullptr;
  if (mask & 32) e->rtHdrShortRedHist = e->rtHdrShortGreenHist = e->rtHdrShortBlueHist = nullptr;
  if (mask & 64) e->rtHdrShortLumaHist = nullptr;
  if (mask & 128) e->rtHdrLongLumaHist = nullptr;
}

}  // namespace qvfuzz
