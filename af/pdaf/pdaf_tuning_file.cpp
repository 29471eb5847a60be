// PDAF tuning: the loaders that copy the PDAF sections of the built-in AF
// tuning records into the working images at boot, and the writer of the
// tuning file (the wide record, byte for byte).
#include <cstdio>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_module.h"
#include "tuning/pdaf_tuning.h"

namespace {

_sPafTuneModule g_pdaf_tune_common, g_pdaf_tele_tune_common;
_sPafTuneRoi g_pdaf_tune_main, g_pdaf_tune_multi, g_pdaf_tele_tune_main, g_pdaf_tele_tune_multi;

using pdafcore::CopyMultiTuning;
using pdafcore::CopyTuningWords;

}  // namespace

_sPafTuneModule* get_address_g_pdaf_tune_common() { return &g_pdaf_tune_common; }
_sPafTuneRoi* get_address_g_pdaf_tune_main() { return &g_pdaf_tune_main; }
_sPafTuneRoi* get_address_g_pdaf_tune_multi() { return &g_pdaf_tune_multi; }
_sPafTuneModule* get_address_g_pdaf_tele_tune_common() { return &g_pdaf_tele_tune_common; }
_sPafTuneRoi* get_address_g_pdaf_tele_tune_main() { return &g_pdaf_tele_tune_main; }
_sPafTuneRoi* get_address_g_pdaf_tele_tune_multi() { return &g_pdaf_tele_tune_multi; }

// The wide module is not a sparse-PD sensor whatever its record says; the
// main images' last word is not copied and keeps its load-time zero.
void LoadPhaseLibTuningParam() {
  const _AfTuningData& r = g_AfTuningData;
  CopyTuningWords(&g_pdaf_tune_common, &r.module, 26);
  g_pdaf_tune_common.SparsePd = 0;
  CopyTuningWords(&g_pdaf_tune_main, &r.main, 50);
  CopyMultiTuning(g_pdaf_tune_multi, r.multi, 51);
}

void LoadPhaseLibTuningParamTele() {
  const _AfTuningData& r = g_AfTeleTuningData;
  CopyTuningWords(&g_pdaf_tele_tune_common, &r.module, 27);
  CopyTuningWords(&g_pdaf_tele_tune_main, &r.main, 50);
  CopyMultiTuning(g_pdaf_tele_tune_multi, r.multi, 50);
}

int GenerateTuningBinFile(int cam, const char* path) {
  if (!path) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : binPath is NULL!!\n", "GenerateTuningBinFile", 7347);
    return 0;
  }
  if (cam != 0) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Sub Camera Tuning Bin File Open Fail!!\n", "GenerateTuningBinFile", 7357);
    return 0;
  }
  switch (pdafcore::WriteTuningRecord(g_AfTuningData, path)) {
    case pdafcore::TuningFileResult::kWritten: return 1;
    case pdafcore::TuningFileResult::kOpenFailed:
      AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Open Fail!!\n", "GenerateTuningBinFile", 7382);
      return 0;
    case pdafcore::TuningFileResult::kWriteFailed: break;
  }
  AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Write Fail!!\n", "GenerateTuningBinFile", 7390);
  return 0;
}

// 16-bit value of two bytes: little-endian when `flag` is nonzero, else big-endian.
uint16_t GetUShort(int flag, const uint8_t* bytes) {
  return static_cast<uint16_t>(flag ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1]);
}
int16_t GetShort(int, const uint8_t*) { return 0; }
