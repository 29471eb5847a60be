// GPU library as a host drives it, on host inputs from the fuzzer: the
// reference table's parameters (the frame size, camera and buffers stay
// those the host allocated), the level-correction LUTs and the PD samples,
// then init and frames. The library is linked once per process.
#include <dlfcn.h>
#include <ion/test_hooks.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "paf_types.h"

namespace {

constexpr int kCol = 1024, kRow = 64;

gpu_ion_mem_info Alloc(size_t len) {
  gpu_ion_mem_info m{0, nullptr, -1, 0};
  m.fd = qvion::HostAlloc(len, &m.host_ptr);
  m.len = len;
  return m;
}

struct Gpu {
  Gpu() {
    const char* dir = std::getenv("QV_LIB_DIR");
    void* lib = dlopen((std::string(dir ? dir : ".") + "/N47WU_libQvPdafm.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) __builtin_trap();
    link = reinterpret_cast<int (*)(void*, sPAFRefTable*)>(dlsym(lib, "PdAfLib_multiAfTableLink"));
    init = reinterpret_cast<void (*)()>(dlsym(lib, "PdAfLib_multiAlgorithmInit"));
    exec = reinterpret_cast<void (*)()>(dlsym(lib, "PdAfLib_multiExecuteMain"));
    std::memset(&fixture, 0, sizeof fixture);
    fixture.i_col = kCol;
    fixture.i_row = kRow;
    fixture.i_paf_on = 1;
    fixture.i_mpd_hbin = 1;
    fixture.i_mpd_vbin = 1;
    fixture.i_roi_ex = kCol / 4 - 1;
    fixture.i_roi_ey = kRow - 1;
    fixture.pd = Alloc(static_cast<size_t>(kCol) * kRow * 2);
    fixture.stat = Alloc(sizeof(sSTAT));
    fixture.LUT_A = Alloc(kPafLutBytes);
    fixture.LUT_B = Alloc(kPafLutBytes);
    fixture.ProcessStatus = -1;
    table = fixture;
    link(nullptr, &table);
    init();
    if (table.ProcessStatus != kPafStatusOk) __builtin_trap();  // the fixture must start
  }
  int (*link)(void*, sPAFRefTable*);
  void (*init)();
  void (*exec)();
  alignas(8) sPAFRefTable fixture;  // the host keeps its table 8-byte aligned
  alignas(8) sPAFRefTable table;
};

void OverlayBuffer(qvfuzz::Input& in, const gpu_ion_mem_info& m) {
  const size_t at = in.Take<uint32_t>() % m.len;
  const size_t length = in.Take<uint16_t>();
  in.Overlay(static_cast<uint8_t*>(m.host_ptr) + at, length < m.len - at ? length : m.len - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Gpu* gpu = new Gpu();
  qvfuzz::Input in(data, size);
  sPAFRefTable& t = gpu->table;
  t = gpu->fixture;
  in.Overlay(&t.i_paf_on, offsetof(sPAFRefTable, cameraID) - offsetof(sPAFRefTable, i_paf_on));
  for (const gpu_ion_mem_info* m : {&t.LUT_A, &t.LUT_B, &t.pd}) OverlayBuffer(in, *m);
  // The parameters are taken at init: the host initialises again with its
  // rewritten table (the programs stay built), then runs frames.
  gpu->init();
  const uint8_t op = in.Take<uint8_t>();
  for (int frame = 0; frame < 1 + (op & 3); ++frame) gpu->exec();
  return 0;
}
