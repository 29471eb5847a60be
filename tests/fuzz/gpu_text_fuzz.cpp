// The GPU library's file inputs, on file contents from the fuzzer: the
// correlation configuration text and the test bench's readers (input image,
// flag and motion-vector files, defect, shading and slope lookup tables, raw images). Each
// reader gets the same bytes as the one file it reads.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "paf_bench.h"
#include "paf_cfg.h"

namespace {

// One file in memory; every reader opens it by its /proc path.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("qv_fuzz_input", 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
  const char* Set(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
    return path_.c_str();
  }

 private:
  int fd_;
  std::string path_;
};

// Row-pointer images of the size the bench reads into.
template <typename T>
struct Rows {
  Rows(int cols, int rows) : data(static_cast<size_t>(cols) * rows), rows_(rows) {
    for (int r = 0; r < rows; ++r) rows_[r] = data.data() + static_cast<size_t>(r) * cols;
  }
  T** get() { return rows_.data(); }
  std::vector<T> data;
  std::vector<T*> rows_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static MemoryFile file;
  // The first byte picks the reader, the rest is the file.
  const uint8_t reader = data[0];
  const char* path = file.Set(data + 1, size - 1);
  auto p = std::make_unique<sPAFParamInternal>();
  constexpr int kCols = 16, kRows = 4;
  Rows<uint16_t> img(kCols, kRows);
  Rows<uint8_t> flag(kCols, kRows), img8(kCols, kRows);
  std::vector<uint16_t> raw(kCols * kRows);
  p->in_img = img.get();
  p->in_flag = flag.get();
  p->in_raw = raw.data();
  Rows<int16_t> lx(512, 1), ly(512, 1);
  p->lmv_af1_lx = lx.get();
  p->lmv_af1_ly = ly.get();
  std::snprintf(p->lmv_x_name, sizeof p->lmv_x_name, "%s", path);
  std::snprintf(p->lmv_y_name, sizeof p->lmv_y_name, "%s", path);
  switch (reader % 10) {
    case 0: paf_read_cfg(path, p.get()); break;
    case 1: paf_read_dpc_lut(path, p.get()); break;
    case 2: paf_read_slope_lut(path, p.get()); break;
    case 3: paf_read_shading_lut(path, p.get()); break;
    case 4: paf_read_shading_lut2d(path, path, p.get()); break;
    case 5: paf_read_shading_lut2d_gpu(path, path, p.get()); break;
    case 6: paf_read_input_raw(path, kCols, kRows, p.get()); break;
    case 7: paf_read_input_flag(path, kCols, kRows, p.get()); break;
    case 8: paf_read_raw_8(path, img8.get(), kCols, kRows); paf_read_raw_16(path, img.get(), kCols, kRows); break;
    case 9: paf_read_lmv_xy(p.get()); break;
  }
  return 0;
}
