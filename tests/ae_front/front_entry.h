// The front host's per-frame SAeEntry words beyond the rendered statistics:
// faces, touch area, white-balance gains and the front-only gyro, EV-program
// and scene-detection words; and the real-time-HDR histograms of a frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_records.h"

namespace frontae {

struct EntryWords {
  bool face = false;
  bool touch = false;
  int16_t gainR = 256, gainB = 256;
  int32_t gyroStatus = 1;
  int32_t evProgramSelect = 0;
  int32_t sceneDetectionInfo = 0;
};

inline void FillEntry(SAeEntry* e, const EntryWords& w) {
  const SSubjectInfo box{16, 12, 48, 36, 64, 48, 1};
  e->face1 = w.face ? box : SSubjectInfo{};
  e->face2 = SSubjectInfo{};
  e->touch = w.touch ? box : SSubjectInfo{};
  e->wbGainR = w.gainR;
  e->wbGainB = w.gainB;
  e->gyroStatus = w.gyroStatus;
  e->evProgramSelect = w.evProgramSelect;
  e->sceneDetectionInfo = w.sceneDetectionInfo;
}

// The real-time-HDR luminance histograms (u32[128] each) of a 12-bit grid:
// the short exposure sees it 1 EV darker, the long one 1 EV brighter. The
// short colour histograms count only by presence; they point at the luma one.
struct RtHdrHistograms {
  uint32_t shortLuma[128];
  uint32_t longLuma[128];

  void Render(const uint16_t* grid, size_t cells) {
    for (uint32_t& b : shortLuma) b = 0;
    for (uint32_t& b : longLuma) b = 0;
    for (size_t i = 0; i < cells; ++i) {
      ++shortLuma[(grid[i] >> 1) >> 5];
      ++longLuma[(grid[i] >= 2048 ? 4095 : grid[i] << 1) >> 5];
    }
  }
  void Attach(SAeEntry* e) const {
    e->rtHdrShortRedHist = e->rtHdrShortGreenHist = e->rtHdrShortBlueHist = shortLuma;
    e->rtHdrShortLumaHist = shortLuma;
    e->rtHdrLongLumaHist = longLuma;
  }
};

}  // namespace frontae
