// The GPU library's host: loads the deliverable with dlopen, owns the
// reference table and the ion buffers it names (PD samples, statistics, the
// two level-correction LUTs), and fills them as a camera host does.
#pragma once

#include <dlfcn.h>
#include <ion/test_hooks.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "paf_types.h"

namespace gpuhost {

struct HostBuffer {
  gpu_ion_mem_info mem{0, nullptr, -1, 0};
  size_t mapped = 0;
  void Alloc(size_t len) {
    mapped = len;
    mem.fd = qvion::HostAlloc(len, &mem.host_ptr);
    mem.len = len;
  }
  void Free() {
    if (mem.host_ptr) qvion::HostFree(mem.fd, mem.host_ptr, mapped);
    mem = {0, nullptr, -1, 0};
  }
  unsigned char* bytes() const { return static_cast<unsigned char*>(mem.host_ptr); }
};

class GpuHost {
 public:
  // A stream of 4,032 samples a line: 1,008 decoded groups, 504 binned
  // columns at binning 1, wide enough for the default grids.
  static constexpr int kCol = 4032, kRow = 756;

  explicit GpuHost(int col = kCol, int row = kRow) : col_(col), row_(row) {}
  ~GpuHost() { Close(); }
  GpuHost(const GpuHost&) = delete;
  GpuHost& operator=(const GpuHost&) = delete;

  // Loads the library (RTLD_LOCAL) and sets up the table and buffers; false
  // when the library or one of its entries is missing.
  bool Open() {
    const char* dir = std::getenv("QV_LIB_DIR");
    if (!dir) return false;
    const std::string path = std::string(dir) + "/N47WU_libQvPdafm.so";
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) return false;
    link_ = reinterpret_cast<int (*)(void*, sPAFRefTable*)>(dlsym(lib_, "PdAfLib_multiAfTableLink"));
    init_ = reinterpret_cast<void (*)()>(dlsym(lib_, "PdAfLib_multiAlgorithmInit"));
    exec_ = reinterpret_cast<void (*)()>(dlsym(lib_, "PdAfLib_multiExecuteMain"));
    deinit_ = reinterpret_cast<void (*)()>(dlsym(lib_, "PdAfLib_multiAlgorithmDeinit"));
    if (!(link_ && init_ && exec_ && deinit_)) return false;

    pd_.Alloc(static_cast<size_t>(col_) * row_ * 2);
    stat_.Alloc(sizeof(sSTAT));
    lut_a_.Alloc(kPafLutBytes);
    lut_b_.Alloc(kPafLutBytes);
    std::memset(&table_, 0, sizeof table_);
    table_.i_col = col_;
    table_.i_row = row_;
    table_.i_paf_on = 1;
    table_.i_mpd_hbin = 1;
    table_.i_mpd_vbin = 1;
    table_.i_roi_ex = col_ / 4 - 1;
    table_.i_roi_ey = row_ - 1;
    table_.i_mwm_cx = 20;
    table_.i_mwm_cy = 10;
    table_.i_mwm_sx = 1;
    table_.i_mwm_sy = 1;
    table_.i_mwm_ex = 70;
    table_.i_mwm_ey = 40;
    table_.pd = pd_.mem;
    table_.stat = stat_.mem;
    table_.LUT_A = lut_a_.mem;
    table_.LUT_B = lut_b_.mem;
    table_.ProcessStatus = -1;
    return true;
  }

  // The library's entries, as the host calls them.
  int Link() { return link_(nullptr, &table_); }
  void Init() { init_(); }
  void Exec() { exec_(); }
  void Deinit() { deinit_(); }
  sPAFRefTable& table() { return table_; }
  const HostBuffer& stat() const { return stat_; }

  // Releases the host's buffers (the library's deinit is the caller's).
  void Close() {
    for (HostBuffer* b : {&pd_, &stat_, &lut_a_, &lut_b_}) b->Free();
  }

  // Random 10-bit samples, random level-correction gains near 1.0 and the
  // grid gaps those gains are read with; answers the samples.
  uint16_t* RandomFrame(unsigned seed) {
    uint16_t* pd = reinterpret_cast<uint16_t*>(pd_.bytes());
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(0, 1023), gain(900, 1200);
    for (size_t i = 0; i < size_t(col_) * row_; ++i) pd[i] = static_cast<uint16_t>(level(rng));
    for (HostBuffer* lut : {&lut_a_, &lut_b_})
      for (size_t i = 0; i < kPafLutBytes / 4; ++i)
        reinterpret_cast<uint32_t*>(lut->bytes())[i] = static_cast<uint32_t>(gain(rng));
    table_.i_alc_gap_h = 21;
    table_.i_alc_gap_v = 18;
    table_.i_alc_gap_h_inv = 3120;
    table_.i_alc_gap_v_inv = 3640;
    return pd;
  }

  // An enabled multi-window grid.
  void SetGrid(int sx, int sy, int size_x, int size_y, int gap_x, int gap_y, int no_x, int no_y) {
    table_.i_mws_on = 1;
    table_.i_mws_sx = sx, table_.i_mws_sy = sy;
    table_.i_mws_size_x = size_x, table_.i_mws_size_y = size_y;
    table_.i_mws_gap_x = gap_x, table_.i_mws_gap_y = gap_y;
    table_.i_mws_no_x = no_x, table_.i_mws_no_y = no_y;
  }

  bool StatAllZero() const {
    for (size_t i = 0; i < sizeof(sSTAT); ++i)
      if (stat_.bytes()[i] != 0) return false;
    return true;
  }

 protected:
  int col_, row_;
  void* lib_ = nullptr;
  int (*link_)(void*, sPAFRefTable*) = nullptr;
  void (*init_)() = nullptr;
  void (*exec_)() = nullptr;
  void (*deinit_)() = nullptr;
  HostBuffer pd_, stat_, lut_a_, lut_b_;
  sPAFRefTable table_;
};

}  // namespace gpuhost
