// Front AF library as a host drives it, on host inputs from the fuzzer: the
// AF calibration record and the PDAF calibration blob, then frames in which
// the host rewrites any of its reference values before each per-frame entry.
// The record of host values grows with the front library: every reference
// entry the fake host serves is fuzzed without change here.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "host/front_af_host.h"

namespace {

fakehost::FrontAfLibrary& Library() {
  static auto* lib = new fakehost::FrontAfLibrary();  // loaded once, as a host does
  return *lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::Input in(data, size);
  const uint8_t mode = in.Take<uint8_t>();
  const uint32_t chip = mode & 1;
  fakehost::FrontAfLibrary& lib = Library();
  fakehost::FrontAfHost host(chip);
  host.SetCalibration(chip == 0 ? 100 : 200, chip == 0 ? 300 : 400);
  host.v.af_mode = 1;
  qvfuzz::OverlayCalibration(in, host.cal);
  in.Overlay(host.paf_blob, in.Take<uint16_t>() % (sizeof host.paf_blob + 1));

  if (lib.AfTableLink(host.func(), host.ref()) == 1) {
    lib.BootingInit();
    host.v.lens_position = static_cast<uint16_t>(host.cal.far_code);
    lib.AlgorithmInit();
    for (int frame = 0; frame < 200 && !in.Empty(); ++frame) {
      const uint8_t op = in.Take<uint8_t>();
      if (op & 0x80) {
        qvfuzz::OverlayAt(in, host.v);
        host.v.chip_type = chip;
      }
      switch (op & 7) {
        case 0: case 1: case 2: lib.ExecuteMain(); break;
        case 3: lib.ExecuteMainMipi(); break;
        case 4: lib.ExecuteMainCorr(); break;
        case 5: lib.ManualMove(in.Take<int16_t>()); break;
        case 6: lib.MoveDefaultPosition(); break;
        case 7: lib.ExecuteMain(); host.v.af_mode = in.Take<uint8_t>() % 8; break;
      }
    }
    lib.AlgorithmDeinit();
  }
  return 0;
}
