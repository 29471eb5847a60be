// Front AF library as a host drives it, on host inputs from the fuzzer: the
// AF calibration record and the PDAF calibration blob, then frames in which
// the host rewrites any of its reference values before each per-frame entry.
// The record of host values grows with the front library: every reference
// entry the fake host serves is fuzzed without change here. A frame may also
// carry valid PD statistics of a disparity from the input (the main window,
// the MIPI grid windows and the QC hardware records with their saturation
// counters), so the PD steps run past their checks on inputs of any length.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "host/front_af_host.h"
#include "host/pd_stats.h"

namespace {

fakehost::FrontAfLibrary& Library() {
  static auto* lib = new fakehost::FrontAfLibrary();  // loaded once, as a host does
  return *lib;
}

// The host's PD statistics of this frame: disparity, curve strength,
// saturation and scale code from the input, over every grid window.
void ServePd(qvfuzz::Input& in, fakehost::FrontAfHost& host) {
  const fakehost::GridPd w{in.Take<int8_t>() / 20.0, 1u + in.Take<uint8_t>() * 4u, in.Take<uint8_t>(),
                           static_cast<uint8_t>(in.Take<uint8_t>() % 6), (in.Take<uint8_t>() & 1) != 0};
  const uint8_t windows = in.Take<uint8_t>(77) % 78;
  host.v.paf_stats_valid = 1;
  fakehost::WriteMainPdStats(host.v.spi_stats, w.d, w.scale_code);
  for (int i = 0; i < windows; ++i) {
    fakehost::WriteMipiWindow(host.v.mipi, i, w);
    fakehost::WriteQcWindow(host.v.hwpd, host.v.hwpd_aux, i, w);
  }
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
  host.v.crop_width = 3648;  // the sensor's full crop (ratio class 0)
  host.v.crop_height = 2736;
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
      if (op & 0x40) ServePd(in, host);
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
