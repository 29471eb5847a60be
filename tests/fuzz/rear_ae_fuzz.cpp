// Rear AE library as a host drives it, on host inputs from the fuzzer: the
// tuning image (property, embedded tables, configuration record and its EV
// programs), the calibration block, then frames whose statistics entry (grid,
// colour planes, pixel and real-time-HDR histograms, subject boxes, manual
// regions, host words; any statistics pointer may be null), real-time-HDR
// switches, the flash and control setters the input rewrites before each
// frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ae/ae_dl_host.h"
#include "ae_setters.h"
#include "ae_statistics.h"
#include "fuzz_input.h"
#include "host/ae_scene.h"

namespace {

#define AE_FN(name) Library().Get<decltype(name)>(#name)

aehost::Library& Library() {
  static auto* lib = new aehost::Library();  // loaded once, as a host does
  return *lib;
}

// The image a valid fixture fills, with room behind it for every length its
// tables' counts can announce: a count is the host's word on its own table.
struct TuningImage {
  TuningImage() : fixture({{500, 1000, 2304}, {500, 2000, 1280}, {500, 3000, 1280}}) {
    bytes.assign(Used() + 2 * 65536 * 2, 0);
    std::memcpy(bytes.data(), fixture.data, Used());
  }
  // The fixture's image: the records, then the EV-program table last.
  size_t Used() const {
    return offsetof(SAeTuningData, wrapper) + QvAe::kWrapperSlots[std::size(QvAe::kWrapperSlots) - 1].at + 2 +
           2 * fixture.evpWords;
  }
  SAeTuningData* Data() { return reinterpret_cast<SAeTuningData*>(bytes.data()); }
  aehost::HostImage fixture;
  alignas(8) std::vector<uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::Input in(data, size);
  static aehost::GuardedBuffer work(aehost::kWorkSize);
  if (AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize) != 0) __builtin_trap();

  TuningImage image;
  const uint8_t patches = in.Take<uint8_t>() % 16;
  for (uint8_t i = 0; i < patches; ++i) {
    const size_t at = in.Take<uint16_t>() % image.Used();
    in.Overlay(image.bytes.data() + at, in.Take<uint8_t>() % 64);
  }
  AE_FN(QvAe_SetAeTuningData)(image.Data());
  uint8_t calibration[512] = {};
  in.Overlay(calibration, in.Take<uint16_t>() % (sizeof calibration + 1));
  AE_FN(QvAeCalibration_Initailze)(calibration);
  AE_FN(QvAeState_Init)();

  fakehost::AeScene scene(static_cast<fakehost::AeScene::Kind>(in.Take<uint8_t>() % 11), 2304);
  SAeEntry* entry = AE_FN(QvAeResource_GetAeEntry)();
  static uint32_t rtHdrBins[3][128];  // short fast, short, long luma
  uint32_t* const rtHdr[] = {rtHdrBins[0], rtHdrBins[1], rtHdrBins[2]};
  for (int frame = 0; frame < 64 && !in.Empty(); ++frame) {
    const uint8_t op = in.Take<uint8_t>();
    if (entry) {
      scene.Render(entry);
      if (op & 0x80) {
        // The host's values of the entry around its statistics pointers.
        in.Overlay(entry->hostOnly, sizeof entry->hostOnly);
        in.Overlay(&entry->face1, offsetof(SAeEntry, rtHdrShortFastLumaHist) - offsetof(SAeEntry, face1));
        in.Overlay(&entry->aiSceneId, sizeof(SAeEntry) - offsetof(SAeEntry, aiSceneId));
      }
      // The real-time-HDR histograms start as the scene's green one.
      for (uint32_t* h : rtHdr) std::copy(scene.greenHist.begin(), scene.greenHist.end(), h);
      entry->rtHdrShortFastLumaHist = rtHdr[0];
      entry->rtHdrShortLumaHist = rtHdr[1];
      entry->rtHdrLongLumaHist = rtHdr[2];
      entry->rtHdrShortRedHist = entry->rtHdrShortGreenHist = entry->rtHdrShortBlueHist = rtHdr[1];
      if (op & 0x40) qvfuzz::OverlayStatistics(in, scene, rtHdr);
      if (op & 0x20) {
        const uint16_t mask = in.Take<uint16_t>();
        qvfuzz::NullPointers(uint8_t(mask), entry);
        if (mask & 0x100) entry->rtHdrShortFastLumaHist = nullptr;
      }
    }
    if (op & 0x10) {
      // Real-time HDR on or off: the property's words, the fast short metering.
      const uint8_t hdr = in.Take<uint8_t>();
      if (SAeProperty* p = AE_FN(QvAeResource_GetAeProperty)()) {
        p->metering.rtHdrThisFrame = hdr & 1;
        p->metering.rtHdrMode = (hdr >> 1) & 1;
        p->metering.hdrAutoThisFrame = (hdr >> 2) & 1;
        p->exposure.rtHdrFastAe = (hdr >> 3) & 1;
      }
    }
    if (op & 0x08) scene.SetFlash(in.Take<uint8_t>() * 4);  // the flash fires (0 = off)
    const uint8_t setter = in.Take<uint8_t>() % 24;
    if (!qvfuzz::DriveSharedSetter(Library(), setter, in)) {
      switch (setter) {
        case 16: AE_FN(QvAE_ManualSv_set)(in.Take<int16_t>()); break;
        case 17: AE_FN(QvAE_ExposureValue_set)(in.Take<int32_t>(), in.Take<uint64_t>()); break;
        case 18: AE_FN(QvAE_MeteringMode_set)(in.Take<int32_t>(), in.Take<uint32_t>()); break;
        case 19: AE_FN(QvAE_ExpDiagram_set)(EExpDiagram(in.Take<uint8_t>()), in.Take<uint8_t>(), in.Take<int32_t>()); break;
        case 20: AE_FN(QvAE_SetFrameRate_Range)(in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()); break;
        case 21: AE_FN(QvAeCamera_Select)(in.Take<uint8_t>() % 4); break;
        default: break;  // no setter this frame
      }
    }
    AE_FN(QvAeState_Main)();
    if (const SExposureFactors* f = AE_FN(QvAeResource_GetValue)(0, 0)) scene.Apply(f->ev);
  }
  AE_FN(QvAeResource_Destory)();
  return 0;
}
