// Front AE library as a host drives it, on host inputs from the fuzzer: the
// init over a host buffer of the size the host announces, then its control
// setters and frames.
// Extend here as the front library grows: its tuning image, calibration and
// statistics entry go in as the rear target drives them (rear_ae_fuzz.cpp).
#include <cstddef>
#include <cstdint>

#include "ae_front/front_dl_host.h"
#include "ae_setters.h"
#include "fuzz_input.h"

namespace {

frontae::Library& Library() {
  static auto* lib = new frontae::Library();  // loaded once, as a host does
  return *lib;
}

#define FN(name) FRONT_FN(Library(), name)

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
  FN(QvAeState_Init)();
  for (int frame = 0; frame < 64 && !in.Empty(); ++frame) {
    const uint8_t setter = in.Take<uint8_t>() % 28;
    if (!qvfuzz::DriveSharedSetter(Library(), setter, in)) {
      switch (setter) {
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
        default: FN(QvAe_RGB2Y)(in.Take<uint16_t>(), in.Take<uint16_t>(), in.Take<uint16_t>()); break;
      }
    }
    FN(QvAeState_Main)();
  }
  FN(QvAeResource_Destory)();
  return 0;
}
