// The front host's per-frame SAeEntry words beyond the rendered statistics:
// faces, touch area, white-balance gains and the front-only gyro, EV-program
// and scene-detection words.
#pragma once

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

}  // namespace frontae
