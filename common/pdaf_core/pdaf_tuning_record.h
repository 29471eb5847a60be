// The AF tuning record of both AF libraries over its module-tuning layout
// (rear 27 words, front 32): a head block carried unchanged, the module, main
// and multi-window PDAF tuning, and the library-name field the file writer
// fills. The built-in values of the rear wide record live here once; the
// front record is built from them with the words the front camera changes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pdaf_core/pdaf_core.h"

namespace pdafcore {

inline constexpr int kTuningHeadWords = 42;
inline constexpr int kTuningRoiWords = 51;
inline constexpr char kTuningLibraryName[] = "H93KV_libQvAf.so";

template <class Module, class Roi>
struct PdafTuningRecord {
  uint32_t head[kTuningHeadWords];  // carried unchanged, never interpreted
  Module module;
  Roi main;
  Roi multi;
  uint32_t zero_after_multi;
  char library_name[64];
};

// Built-in values of the rear wide camera's record.
struct WideTuningWords {
  uint32_t head[kTuningHeadWords];
  uint32_t module[27];
  uint32_t main[kTuningRoiWords];
  uint32_t multi[kTuningRoiWords];
};
inline constexpr WideTuningWords kWideTuning = {
    // Head words 13-22 are u16 pairs (low half first); the rest is zero in this build.
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     50 | 256u << 16, 64 | 272u << 16, 320 | 13u << 16, 9 | 256u << 16, 64 | 272u << 16,
     304 | 13u << 16, 7 | 96u << 16, 64 | 256u << 16, 320 | 11u << 16, 9 | 7u << 16},
    {0, 84720, 4320, 1000, 100, 300, 70, 50, 80, 504, 378, 504, 283, 376, 376, 244, 504, 359, 216, 1, 0, 576, 52,
     72, 20, 3, 1},
    {
        1,    80,   40,   20,   12,   3400, 80,   2000, 30,   200,  50,   50,   200,
        400,  1000, 1500, 1000, 512,  4000, 8000, 205,  205,  205,  0,    1,    400,
        800,  200,  400,  10,   1,    60,   70,   350,  400,  1434, 870,  1229, 1229,
        1126, 1126, 1126, 1126, 922,  1126, 922,  1126, 600,  400,  80,   0,
    },
    {
        1,    80,   40,   20,   12,   3400, 80,   2000, 30,   200,  50,   50,   200,
        400,  1000, 1500, 1000, 512,  4000, 8000, 1536, 1536, 102,  500,  1,    400,
        800,  200,  400,  10,   1,    60,   70,   350,  400,  1434, 870,  1229, 1229,
        1126, 1126, 1126, 1126, 922,  1126, 922,  1126, 600,  400,  80,   1000,
    },
};

// Words of one record image, in order.
template <class T>
constexpr void SetWords(T& image, const uint32_t* words, int count) {
  uint32_t* dst = &image.word[0];
  for (int i = 0; i < count; ++i) dst[i] = words[i];
}

// Copies of the record's PDAF sections into the module's working images:
// module words 0..module_words-1 with the next word cleared, main words 0-49,
// and multi words 0..multi_words-1 with the Kalman minimum gain and span
// exchanged.
inline void CopyTuningWords(void* dst, const void* src, int count) { std::memcpy(dst, src, 4u * count); }
template <class Roi>
void CopyMultiTuning(Roi& dst, const Roi& src, int count) {
  CopyTuningWords(&dst, &src, count);
  dst.word[kKalmanMinGain] = src.word[kKalmanSpan];
  dst.word[kKalmanSpan] = src.word[kKalmanMinGain];
}

enum class TuningFileResult { kWritten, kOpenFailed, kWriteFailed };

// Writes the record with the library name in its name field. Success only
// when the whole record reached the file and the file closed cleanly; a
// partial file is removed (only a regular file: a path naming a device or a
// pipe is never unlinked).
template <class Record>
TuningFileResult WriteTuningRecord(Record& record, const char* path) {
  std::memset(record.library_name, 0, sizeof record.library_name);
  std::memcpy(record.library_name, kTuningLibraryName, sizeof kTuningLibraryName);
  FILE* f = std::fopen(path, "wb+");
  if (!f) return TuningFileResult::kOpenFailed;
  struct stat st;
  const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
  const size_t blocks = std::fwrite(&record, sizeof record, 1, f);
  const bool closed = std::fclose(f) == 0;
  if (blocks == 1 && closed) return TuningFileResult::kWritten;
  if (regular) std::remove(path);
  return TuningFileResult::kWriteFailed;
}

}  // namespace pdafcore
