// Rear AF library as a host drives it, on host inputs from the fuzzer: the AF
// calibration record and its PDAF calibration blobs (main and small aperture),
// then frames in which the host rewrites any of its reference values (the
// PD statistics of the main window, the MIPI multi-window buffer, the QC
// hardware-PD records, the contrast statistics blocks, the histograms...)
// before each per-frame entry.
#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz_input.h"
#include "host/af_host.h"
#include "host/af_scene.h"

namespace {

fakehost::AfLibrary& Library() {
  static auto* lib = new fakehost::AfLibrary();  // loaded once, as a host does
  return *lib;
}

// A blob: a length, then that many bytes over the valid fixture blob.
void OverlayBlob(qvfuzz::Input& in, int32_t* blob) {
  const size_t length = in.Take<uint16_t>() % (fakehost::AfHost::kPafBlobWords * 4 + 1);
  in.Overlay(blob, length);
}

// One host per camera for the whole process, as on a device: the library
// keeps both cameras' tables and reads the other camera's values. Each input
// starts from a freshly built host at the same address.
fakehost::AfHost& FreshHost(int cam, uint32_t chip) {
  alignas(fakehost::AfHost) static unsigned char storage[2][sizeof(fakehost::AfHost)];
  static bool built[2] = {};
  auto* host = reinterpret_cast<fakehost::AfHost*>(storage[cam]);
  if (built[cam]) host->~AfHost();
  built[cam] = true;
  return *new (host) fakehost::AfHost(cam, chip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::Input in(data, size);
  const uint8_t mode = in.Take<uint8_t>();
  const int cam = mode & 1;
  const uint32_t chip = (mode >> 1) & 1;
  fakehost::AfLibrary& lib = Library();
  fakehost::AfHost& host = FreshHost(cam, chip);
  fakehost::AfScene scene(host, {static_cast<fakehost::FvCurve>((mode >> 4) & 7), 260, 1000000, 60});
  if (mode & 4) scene.EnablePhase({});
  if (mode & 8) host.SetPafSmallBlob(20200101);
  host.v.af_mode = 1;
  qvfuzz::OverlayCalibration(in, host.cal);
  OverlayBlob(in, host.paf_blob);
  if (host.cal.paf_cal_small) OverlayBlob(in, host.paf_small_blob);

  if (lib.AfTableLink(host.func(), host.ref(), cam) == 1) {
    lib.BootingInit(cam);
    host.v.lens_position = static_cast<uint16_t>(host.cal.far_code);
    lib.AlgorithmInit(cam);
    for (int frame = 0; frame < 200 && !in.Empty(); ++frame) {
      const uint8_t op = in.Take<uint8_t>();
      scene.Update();
      if (op & 0x80) {
        qvfuzz::OverlayAt(in, host.v);
        host.v.chip_type = chip;  // the platform does not change under a running camera
      }
      switch (op & 7) {
        case 0: case 1: case 2: lib.ExecuteMain(cam); break;
        case 3: lib.ExecuteMainMipi(cam); break;
        case 4: lib.ExecuteMainCorr(cam); break;
        case 5: lib.ManualMove(cam, in.Take<int16_t>()); break;
        case 6: lib.MoveDefaultPosition(cam); break;
        case 7: lib.ExecuteMain(cam); host.v.af_mode = in.Take<uint8_t>() % 8; break;
      }
    }
    lib.AlgorithmDeinit(cam);
  }
  return 0;
}
