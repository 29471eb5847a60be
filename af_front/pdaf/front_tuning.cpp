// Front AF tuning record: the rear wide camera's record on the front layout
// with the words the front camera changes, the copy of its PDAF sections into
// the module's working images at boot, and the tuning-record file.
#include <cstring>

#include "front_pd_result.h"

namespace {

// Head words 13-22 (u16 pairs, low half first).
constexpr uint32_t kFrontHead13[10] = {
    50 | 64u << 16,  80 | 320u << 16, 368 | 11u << 16, 7 | 224u << 16, 192 | 320u << 16,
    368 | 11u << 16, 5 | 240u << 16,  72 | 320u << 16, 368 | 7u << 16, 7 | 7u << 16};
// Module words of the front sensor modes (words 9-23; the rear has 10).
constexpr uint32_t kFrontSensorModeWords[15] = {456, 342, 496, 279, 340, 342, 235, 368,
                                                276, 402, 226, 276, 276, 402, 191};
constexpr int kRearSensorModeWords = 10;

_FrontAfTuningData FrontRecord() {
  const pdafcore::WideTuningWords& w = pdafcore::kWideTuning;
  _FrontAfTuningData r{};
  uint32_t module[32]{};
  for (int i = 0; i < pdafcore::kTuningHeadWords; ++i) r.head[i] = w.head[i];
  for (int i = 0; i < 10; ++i) r.head[13 + i] = kFrontHead13[i];
  // Words before the sensor-mode section, the front's section, then the
  // rear's words after it shifted by five (the last one is not read).
  for (int i = 0; i < 9; ++i) module[i] = w.module[i];
  module[2] = 3260;  // focal length, micrometres
  module[4] = 200;   // near distance
  module[5] = 500;   // middle distance
  for (int i = 0; i < 15; ++i) module[9 + i] = kFrontSensorModeWords[i];
  for (int i = 9 + kRearSensorModeWords; i < 27; ++i) module[i + 5] = w.module[i];
  static_assert(sizeof r.module == sizeof module);
  std::memcpy(&r.module, module, sizeof r.module);
  pdafcore::SetWords(r.main, w.main, pdafcore::kTuningRoiWords);
  for (int i = 20; i <= 22; ++i) r.main.word[i] = 308;  // saturation ratio thresholds
  pdafcore::SetWords(r.multi, w.multi, pdafcore::kTuningRoiWords);
  r.multi.word[23] = 3000;  // QC saturation ratio
  return r;
}

_sFrontPafTuneModule front_g_pdaf_tune_common;
_sPafTuneRoi front_g_pdaf_tune_main, front_g_pdaf_tune_multi;

}  // namespace

_FrontAfTuningData front_g_AfTuningData = FrontRecord();
const _FrontAfTuningData front_g_default_AfTuningData = FrontRecord();

void* front_get_addressg_pdaf_tune_common() { return &front_g_pdaf_tune_common; }
void* front_get_addressg_pdaf_tune_main() { return &front_g_pdaf_tune_main; }
void* front_get_addressg_pdaf_tune_multi() { return &front_g_pdaf_tune_multi; }

// Module words 0-30 (word 31 cleared), main words 0-49 (word 50 keeps its
// load-time zero), multi words 0-50 with the Kalman minimum gain and span
// exchanged.
void Front_LoadPhaseLibTuningParam() {
  const _FrontAfTuningData& r = front_g_AfTuningData;
  pdafcore::CopyTuningWords(&front_g_pdaf_tune_common, &r.module, 31);
  front_g_pdaf_tune_common.SparsePd = 0;
  pdafcore::CopyTuningWords(&front_g_pdaf_tune_main, &r.main, 50);
  pdafcore::CopyMultiTuning(front_g_pdaf_tune_multi, r.multi, pdafcore::kTuningRoiWords);
}

int Front_GenerateTuningBinFile(const char* path) {
  if (!path) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : binPath is NULL!!\n", "Front_GenerateTuningBinFile", __LINE__);
    return 0;
  }
  switch (pdafcore::WriteTuningRecord(front_g_AfTuningData, path)) {
    case pdafcore::TuningFileResult::kWritten: return 1;
    case pdafcore::TuningFileResult::kOpenFailed:
      FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Open Fail!!\n", "Front_GenerateTuningBinFile",
                   __LINE__);
      return 0;
    case pdafcore::TuningFileResult::kWriteFailed: break;
  }
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Write Fail!!\n", "Front_GenerateTuningBinFile", __LINE__);
  return 0;
}
