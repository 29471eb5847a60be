// Example host of the front AE library: loads it, runs its loop over an AE
// scene with a face that starts 3 EV away from the initial exposure and
// later brightens by 2 EV, and prints per frame the EV, Av/Tv/Sv, the
// converged flag and the AE state. Built apart from the rear example: the
// front records carry the rear names on their own layouts.
//   example_front_ae [library dir] [AE scene: uniform|centre|backlit|dark] [frames] [photo|video]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ae_front/front_loop_host.h"

namespace {

fakehost::AeScene::Kind SceneByName(const std::string& n) {
  if (n == "centre") return fakehost::AeScene::kCentreBright;
  if (n == "backlit") return fakehost::AeScene::kBacklit;
  if (n == "dark") return fakehost::AeScene::kDark;
  return fakehost::AeScene::kUniform;
}

// The AE state as the host sees it: stopped (the debug block's stop word),
// in a flash sequence (the flash state), or in live view.
const char* StateName(const SAeDebugInfo& d, int32_t flash) {
  static const char* const kFlash[] = {"live view", "no-flash latched", "pre-flash latched", "main flash ready",
                                       "main flash done"};
  if (d.stopWord == 1) return "stop";
  return flash >= 0 && flash <= 4 ? kFlash[flash] : "flash";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '\0') setenv("QV_LIB_DIR", argv[1], 1);
  const fakehost::AeScene::Kind kind = SceneByName(argc > 2 ? argv[2] : "uniform");
  const int frames = argc > 3 ? std::atoi(argv[3]) : 40;
  const bool video = argc > 4 && std::string(argv[4]) == "video";
  frontae::Library lib;
  if (!lib.Loaded()) {
    std::printf("front AE library not loaded: %s\n", dlerror());
    return 1;
  }
  frontae::GuardedBuffer work{frontae::kBlockSize};
  if (FRONT_FN(lib, QvAeResource_Init)(work.Address(), frontae::kBlockSize) != 0 ||
      FRONT_FN(lib, QvAeState_Init)() != 0) {
    std::printf("front AE library did not initialise\n");
    return 1;
  }
  FRONT_FN(lib, QvAE_MeteringMode_set)(kMeteringCentre, video ? 1 : 0);
  // The library starts at EV 1536 after a reset; the scene sits 3 EV
  // brighter, a face in its middle half a stop above mid-grey.
  const int32_t initial = 1536;
  fakehost::AeScene scene(kind, initial + 768, 2271, 3);
  scene.SetFace(0, 12, 16, 36, 48, 128);
  scene.Hold(initial);
  FRONT_FN(lib, QvAeFrameBuffer_Reset)(initial, initial, 0, 1);
  frontae::AeLoop loop(lib);
  auto flash = FRONT_FN(lib, QvAeFlash_GetState);
  const SAeDebugInfo* debug = FRONT_FN(lib, QvAe_Get_DebugInfo)();
  std::printf("front AE library, %s\n", video ? "video" : "photo");
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == frames / 2) scene.Step(512);
    const SExposureFactors& f = loop.Frame(scene);
    std::printf("front AE frame %3d: ev %5d av %5d tv %5d sv %5d converged %d state %s\n", frame, f.ev, f.av,
                f.tv, f.sv, f.converged, StateName(*debug, flash()));
  }
  FRONT_FN(lib, QvAeResource_Destory)();
  return 0;
}
