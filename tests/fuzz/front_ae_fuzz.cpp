// Front AE library as a host drives it, on host inputs from the fuzzer: the
// init over a host buffer of the size the host announces, the host's writes
// to the AE property (the library's configuration is built in: the host
// rebinds it and owns the property), then frames whose statistics entry
// (grid, colour planes, pixel histograms, real-time-HDR histograms, face and
// touch boxes, gains, gyro, EV-program select, scene detection; any pointer
// may be null), flash sequences, real-time-HDR switches and control setters
// the input rewrites before each frame, and the value entries after it.
// The front library takes no tuning image and no calibration block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ae_front/front_dl_host.h"
#include "ae_front/front_entry.h"
#include "ae_setters.h"
#include "ae_statistics.h"
#include "fuzz_input.h"
#include "host/ae_scene.h"

namespace {

frontae::Library& Library() {
  static auto* lib = new frontae::Library();  // loaded once, as a host does
  return *lib;
}

#define FN(name) FRONT_FN(Library(), name)

// The property's bytes a host writes: all but the target-luminance curve
// table pointers, which the library binds from its configuration.
void OverlayProperty(qvfuzz::Input& in, SAeProperty* p) {
  auto* bytes = reinterpret_cast<uint8_t*>(p);
  constexpr size_t kTables = offsetof(SAeProperty, metering.tables);
  constexpr size_t kAfter = offsetof(SAeProperty, metering.rtHdrThisFrame);
  const size_t at = in.Take<uint8_t>() % (sizeof(SAeProperty) - (kAfter - kTables));
  const size_t where = at < kTables ? at : at + (kAfter - kTables);
  const size_t end = where < kTables ? kTables : sizeof(SAeProperty);
  const size_t length = in.Take<uint8_t>() % 16;
  in.Overlay(bytes + where, length < end - where ? length : end - where);
}

// The entry's host words around its statistics pointers.
void OverlayEntryWords(qvfuzz::Input& in, SAeEntry* e) {
  in.Overlay(e->hostOnly, sizeof e->hostOnly);
  in.Overlay(&e->face1, offsetof(SAeEntry, redHist) - offsetof(SAeEntry, face1));
  in.Overlay(e->reserved160, sizeof e->reserved160);
  in.Overlay(&e->evProgramSelect, sizeof(SAeEntry) - offsetof(SAeEntry, evProgramSelect));
}

// The front's own setters and host entries (the shared ones are in
// ae_setters.h); the two C++ entries by their exported names.
void DriveFrontSetter(uint8_t op, qvfuzz::Input& in) {
  switch (op) {
    case 16: FN(QvAE_ManualSv_set)(in.Take<int16_t>()); break;
    case 17: FN(QvAE_ExposureValue_set)(in.Take<int32_t>(), SEvRatio{in.Take<int32_t>(), in.Take<int32_t>()}); break;
    case 18: FN(QvAE_MeteringMode_set)(EMeteringMode(in.Take<uint8_t>()), in.Take<uint8_t>()); break;
    case 19: FN(QvAE_ExpDiagram_set)(EExpDiagram(in.Take<uint8_t>()), in.Take<uint8_t>()); break;
    case 20: FN(QvAE_SetFrameRate_Range)(in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()); break;
    case 21: FN(QvAE_ISOSpeedValue_set)(in.Take<int32_t>()); break;
    case 22: FN(QvAE_Manual_ISO_set)(in.Take<uint32_t>()); break;
    case 23: FN(QvAE_ColorIrisMode_set)(in.Take<int32_t>()); break;
    case 24: FN(QvAE_ConvergenceSpeed_set)(in.Take<int32_t>(), in.Take<int16_t>()); break;
    case 25: FN(QvAeSet_Irdata)(in.Take<uint16_t>()); FN(QvAeSet_IrWhitedata)(in.Take<uint16_t>()); break;
    case 26: FN(QvAeTouchAeResult)(in.Take<int32_t>(), in.Take<int32_t>()); break;
    case 27: FN(QvAe_RGB2Y)(in.Take<uint16_t>(), in.Take<uint16_t>(), in.Take<uint16_t>()); break;
    case 28: FN(QvAeFrameBuffer_Reset)(in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int32_t>()); break;
    case 29:
      Library().Get<void(int16_t, int16_t, int16_t, int32_t)>("_Z31QvAeFrameBuffer_ModeChangeResetsssi")(
          in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int32_t>());
      break;
    case 30: FN(QvAeFlash_FrameBuffer_Reset)(in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>()); break;
    case 31: Library().Get<void(EIsoSpeedMode)>("_Z21QvAE_ISOSpeedMode_set13EIsoSpeedMode")(EIsoSpeedMode(in.Take<int32_t>())); break;
    case 32: FN(QvAe_SetCameraClientAppInfo)(in.Take<int32_t>(), in.Take<int32_t>()); break;
    case 33: FN(QvAe_Change_RGBcoef_Target_BaseISO)(in.Take<float>(), in.Take<float>()); break;
    case 34: FN(QvAeResourceSetConfigData)(); break;
    case 35: FN(QvAe_SetSuperNightEnable)(in.Take<int32_t>()); FN(QvAe_SetSdkAppInfo)(in.Take<int32_t>()); break;
    case 36: FN(QvAe_SetHighResCaptureMode)(in.Take<int32_t>()); FN(QvAe_SetBelvaneCaptureHint)(in.Take<int32_t>()); break;
    case 37: {
      int16_t tv = in.Take<int16_t>(), sv = in.Take<int16_t>();
      FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod)(&tv, &sv);
      break;
    }
    case 38: FN(QvAE_start)(); break;
    case 39: FN(QvAE_stop)(); break;
    default: break;  // no setter this frame
  }
}

// The host's reads after a frame.
void ReadValues(qvfuzz::Input& in) {
  const auto type = EAeValueType(int32_t(in.Take<uint8_t>() % 8) - 1);
  FN(QvAeResource_GetValue)(type);
  FN(QvAeResource_GetValueDbgOnly)(type);
  FN(QvAeResource_GetFlashCon_MainFlash)();
  FN(QvAeResource_Sv2stdISO)(in.Take<int16_t>(), in.Take<uint8_t>() & 1);
  FN(QvAeGet_FaceDetected)();
  FN(QvAeGet_BvChanged)();
  FN(QvAeGet_MinEv)();
  FN(QvAE_UpdateCaptureInfo)();
  FN(QvAeGet_MFHDR_EvCompensation)();
  FN(QvAeGet_FaceSaturationPercentile)();
  FN(QvAeGetRGB_Coeff)();
  FN(QvAeGet_ColorChartData)();
  FN(QvAeGet_fdPreGammaFactor)();
  FN(QvAeGet_fdPreGainFactor)();
  FN(QvAeResouce_GetCurrentSceneNumber)();
  FN(QvAeResource_GetSceneQty)();
  FN(QvAeResource_GetExposureDiagram)();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvfuzz::Input in(data, size);
  // The buffer is at least the block; the announced size is the input's.
  static frontae::GuardedBuffer work(2 * frontae::kBlockSize);
  const uint64_t announced = in.Take<uint16_t>(frontae::kBlockSize) % (work.Size() + 1);
  if (FN(QvAeResource_Init)(work.Address(), announced) != 0) {
    FN(QvAeState_Init)();  // refused without a context
    return 0;
  }
  SAeProperty* property = FN(QvAeResource_GetAeProperty)();
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  const uint8_t patches = in.Take<uint8_t>() % 8;
  for (uint8_t i = 0; i < patches && property; ++i) OverlayProperty(in, property);
  FN(QvAeState_Init)();

  fakehost::AeScene scene(static_cast<fakehost::AeScene::Kind>(in.Take<uint8_t>() % 11), 1800);
  frontae::RtHdrHistograms rtHdr{};
  for (int frame = 0; frame < 64 && !in.Empty(); ++frame) {
    const uint8_t op = in.Take<uint8_t>();
    if (entry) {
      frontae::FillEntry(entry, {.face = (op & 1) != 0, .touch = (op & 2) != 0});
      scene.Render(entry);
      rtHdr.Render(scene.grid.data(), scene.grid.size());
      rtHdr.Attach(entry);
      if (op & 0x80) OverlayEntryWords(in, entry);
      if (op & 0x40) qvfuzz::OverlayStatistics(in, scene, {rtHdr.shortLuma, rtHdr.longLuma});
      if (op & 0x20) qvfuzz::NullPointers(in.Take<uint8_t>(), entry);
    }
    if ((op & 0x10) && property) OverlayProperty(in, property);
    if (op & 0x08) {
      // Real-time HDR on or off: the property's words and the EV-program select.
      const uint8_t hdr = in.Take<uint8_t>();
      if (property) {
        property->metering.rtHdrThisFrame = hdr & 1;
        property->metering.rtHdrMode = (hdr >> 1) & 1;
        property->metering.hdrAutoThisFrame = (hdr >> 2) & 1;
      }
      if (entry) entry->evProgramSelect = (hdr >> 3) & 1;
    }
    if (op & 0x04) scene.SetFlash(in.Take<uint8_t>() * 4);  // the flash fires (0 = off)
    const uint8_t setter = in.Take<uint8_t>() % 44;
    if (!qvfuzz::DriveSharedSetter(Library(), setter, in)) DriveFrontSetter(setter, in);
    scene.Apply(FN(QvAeState_Main)());
    ReadValues(in);
  }
  FN(QvAeResource_Destory)();
  return 0;
}
