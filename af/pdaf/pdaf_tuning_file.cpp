// PDAF tuning: the loaders that copy the PDAF sections of the built-in AF
// tuning records into the working images at boot, and the writer of the
// tuning file (the wide record, byte for byte).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_module.h"
#include "tuning/pdaf_tuning.h"

namespace {

_sPafTuneModule g_pdaf_tune_common, g_pdaf_tele_tune_common;
_sPafTuneRoi g_pdaf_tune_main, g_pdaf_tune_multi, g_pdaf_tele_tune_main, g_pdaf_tele_tune_multi;

constexpr char kTuningLibraryName[] = "H93KV_libQvAf.so";

// The module words 0..count-1, and the ROI words 0..count-1 with the multi
// image's Kalman minimum gain and span exchanged as the record is copied.
void CopyWords(void* dst, const void* src, int count) { std::memcpy(dst, src, 4u * count); }
void CopyMulti(_sPafTuneRoi& dst, const _sPafTuneRoi& src, int count) {
  CopyWords(&dst, &src, count);
  dst.word[pdafcore::kKalmanMinGain] = src.word[pdafcore::kKalmanSpan];
  dst.word[pdafcore::kKalmanSpan] = src.word[pdafcore::kKalmanMinGain];
}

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
  CopyWords(&g_pdaf_tune_common, &r.module, 26);
  g_pdaf_tune_common.SparsePd = 0;
  CopyWords(&g_pdaf_tune_main, &r.main, 50);
  CopyMulti(g_pdaf_tune_multi, r.multi, 51);
}

void LoadPhaseLibTuningParamTele() {
  const _AfTuningData& r = g_AfTeleTuningData;
  CopyWords(&g_pdaf_tele_tune_common, &r.module, 27);
  CopyWords(&g_pdaf_tele_tune_main, &r.main, 50);
  CopyMulti(g_pdaf_tele_tune_multi, r.multi, 50);
}

// Success only when the whole record reached the file and the file closed
// cleanly; a partial file is removed (only a regular file: a path naming a
// device or a pipe is never unlinked).
int GenerateTuningBinFile(int cam, const char* path) {
  if (!path) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : binPath is NULL!!\n", "GenerateTuningBinFile", 7347);
    return 0;
  }
  if (cam != 0) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Sub Camera Tuning Bin File Open Fail!!\n", "GenerateTuningBinFile", 7357);
    return 0;
  }
  std::memcpy(g_AfTuningData.library_name, kTuningLibraryName, sizeof kTuningLibraryName);
  FILE* f = std::fopen(path, "wb+");
  if (!f) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Open Fail!!\n", "GenerateTuningBinFile", 7382);
    return 0;
  }
  struct stat st;
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  const size_t blocks = std::fwrite(&g_AfTuningData, sizeof g_AfTuningData, 1, f);
  const bool closed = std::fclose(f) == 0;
  if (blocks != 1 || !closed) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Tuning Bin File Write Fail!!\n", "GenerateTuningBinFile", 7390);
    if (regular) std::remove(path);
    return 0;
  }
  return 1;
}

// 16-bit value of two bytes: little-endian when `flag` is nonzero, else big-endian.
uint16_t GetUShort(int flag, const uint8_t* bytes) {
  return static_cast<uint16_t>(flag ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1]);
}
int16_t GetShort(int, const uint8_t*) { return 0; }
