// Example camera host: loads the rear AF library, registers the tables of
// both cameras, boots them and runs a single contrast AF over a focus scene,
// printing per frame the stage, the lens code and the AF status. Then runs a
// single AF of the wide camera with phase data, printing per frame the stage,
// the lens code, the PD goal the library reports and the AF status. Then runs
// a single AF of the front AF library on the same chip type over the same
// curve, printing per frame its stage, lens code and AF status. Then boots
// the front AF library without a usable far code and prints the factory
// calibration scan, then runs the rear wide camera and the front camera side
// by side, one frame of each in turn. Then loads
// the rear AE library and runs its loop over an AE scene that starts away from
// the initial exposure and later brightens by 2 EV, printing per frame the
// EV, Av/Tv/Sv and the AE state. Last it runs the front AE example
// (example_front_ae, beside this executable) over the same AE scene.
//   example_host [library dir] [chip type 0|1] [frames] [curve: v|unimodal|gaussian|flat|rising|noisy] [peak code]
//                [AE scene: uniform|centre|backlit|dark] [AE frames]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ae/ae_dl_host.h"
#include "ae/ae_loop_host.h"
#include "af_types.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/front_af_host.h"

namespace {

fakehost::FvCurve CurveByName(const char* name) {
  const std::string n = name;
  if (n == "unimodal") return fakehost::FvCurve::kUnimodal;
  if (n == "gaussian") return fakehost::FvCurve::kGaussian;
  if (n == "flat") return fakehost::FvCurve::kFlat;
  if (n == "rising") return fakehost::FvCurve::kRising;
  if (n == "noisy") return fakehost::FvCurve::kNoisy;
  return fakehost::FvCurve::kV;
}

// Stage of the newest debug entry of the host's EXIF AF block (the stage in
// which the engine last ran a handler).
int NewestStage(const fakehost::AfHost& h) {
  _AfExifInfo x;
  std::memcpy(&x, h.v.exif, sizeof x);
  const uint16_t n = x.debug_count;
  if (n == 0 || n > kExifDebugEntries) return -1;
  const uint64_t packed = x.debug[n - 1].packed;
  return static_cast<int>((packed >> 44) & 0xf);
}

fakehost::AeScene::Kind AeSceneByName(const char* name) {
  const std::string n = name;
  if (n == "centre") return fakehost::AeScene::kCentreBright;
  if (n == "backlit") return fakehost::AeScene::kBacklit;
  if (n == "dark") return fakehost::AeScene::kDark;
  return fakehost::AeScene::kUniform;
}

const char* AeStateName(int32_t id) {
  static const char* const kNames[] = {"initial", "live view", "flash prep", "main flash", "stop"};
  return id >= 0 && id <= 4 ? kNames[id] : "none";
}

// The rear AE library over an AE scene: statistics into the wide sensor's
// entry, one state-machine frame, the live-view factors applied with the
// sensor's frame delay.
int RunAe(fakehost::AeScene::Kind kind, int frames) {
  aehost::Library lib;
  if (!lib.Loaded()) {
    std::printf("rear AE library not loaded: %s\n", dlerror());
    return 1;
  }
  aehost::GuardedBuffer work{aehost::kWorkSize};
  auto init = lib.Get<decltype(QvAeResource_Init)>("QvAeResource_Init");
  auto stateInit = lib.Get<decltype(QvAeState_Init)>("QvAeState_Init");
  auto state = lib.Get<decltype(QvAeGet_AeState)>("QvAeGet_AeState");
  auto destroy = lib.Get<decltype(QvAeResource_Destory)>("QvAeResource_Destory");
  auto version = lib.Get<decltype(QvAeLibGetVersion)>("QvAeLibGetVersion");
  if (init(work.Address(), aehost::kWorkSize) != 0 || stateInit() != 0) {
    std::printf("rear AE library did not initialise\n");
    return 1;
  }
  std::printf("rear AE library version 0x%08x\n", version());
  // The library starts at EV 2304; the scene sits 3 EV brighter.
  const int32_t initial = 2304;
  fakehost::AeScene scene(kind, initial + 768, 2271, aehost::kDelay);
  scene.Hold(initial);
  aehost::AeLoop loop(lib);
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == frames / 2) scene.Step(512);
    const SExposureFactors& f = loop.Frame(scene);
    std::printf("AE frame %3d: ev %5d av %5d tv %5d sv %5d converged %d state %s\n", frame, f.ev, f.av,
                f.tv, f.sv, f.converged, AeStateName(state()));
  }
  destroy();
  return 0;
}

// The front AE example beside this executable, started without a shell with
// the library folder and the AE scene and frame count.
int RunFrontAe(const char* libDir, const char* scene, const char* frames) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::string path = self;
  path = path.substr(0, path.rfind('/') + 1) + "example_front_ae";
  char* args[] = {path.data(), const_cast<char*>(libDir), const_cast<char*>(scene), const_cast<char*>(frames),
                  nullptr};
  std::fflush(stdout);
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args, environ) != 0) {
    std::printf("front AE example not started: %s\n", path.c_str());
    return 1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Single AF of the wide camera over a phase scene: the PD statistics point at
// the peak, so the phase search drives the lens there in a few frames.
void RunPhaseAf(fakehost::AfLibrary& af, uint32_t chip, int peak, int frames) {
  fakehost::AfHost h(0, chip);
  fakehost::FvCurveSpec curve;
  curve.peak_code = peak;
  fakehost::AfScene scene(h, curve);
  scene.EnablePhase({});
  h.v.af_mode = 0;
  h.v.lens_position = static_cast<uint16_t>(h.cal.far_code);
  const int linked = af.AfTableLink(h.func(), h.ref(), 0);
  const int booted = af.BootingInit(0);
  af.AlgorithmInit(0);
  std::printf("phase AF, camera 0: linked %d booted %d status %u, subject at %d\n", linked, booted, h.v.af_status,
              scene.PdGoal());
  const int unit = chip == 0 ? 2 : 1;  // entry 63 reports the goal in platform units
  for (int frame = 0; frame < frames; ++frame) {
    scene.Update();
    af.ExecuteMain(0);
    std::printf("phase frame %2d: stage %2d lens %3d pd goal %3d reliability %3u status %2u\n", frame, NewestStage(h),
                scene.LensCode(), h.v.phase_a[1] / unit, h.v.phase_a[2], h.v.af_status);
    if (h.v.af_status == 48 || h.v.af_status == 64) break;
  }
  af.AlgorithmDeinit(0);
}

// Stage of the newest entry of the front library's EXIF debug list (-1 while
// it is empty); the engine adds no entry in the gyro and scene-change waits.
int NewestFrontStage(const fakehost::FrontAfHost& h) {
  const _FrontAfExifInfo& x = h.Exif();
  const uint16_t n = x.debug_count;
  if (n == 0 || n > kFrontExifDebugEntries) return -1;
  return static_cast<int>((x.debug[n - 1].packed >> 44) & 0xf);
}

// Front camera: link, boot, camera start, then a single contrast AF over the
// focus scene, printing per frame the engine stage, the lens code and the AF
// status (the first three frames wait for the AP filter).
void RunFrontAf(uint32_t chip, fakehost::FvCurveSpec curve, int frames) {
  fakehost::FrontAfLibrary af;
  fakehost::FrontAfHost h(chip);
  h.SetCalibration(chip == 0 ? 200 : 100, chip == 0 ? 600 : 300);
  h.v.apex[2] = 1024;  // Sv: gain 1
  h.v.apex[3] = 500;   // Bv: a bright scene
  h.v.af_mode = 0;     // single AF
  fakehost::FrontAfScene scene(h, curve);
  const int linked = af.AfTableLink(h.func(), h.ref());
  const int booted = af.BootingInit();
  af.AlgorithmInit();
  std::printf("front AF library version 0x%04x: linked %d booted %d status %u\n", af.GetAfVersion(), linked, booted,
              h.v.af_status);
  for (int frame = 0; frame < frames; ++frame) {
    scene.Update();
    af.ExecuteMain();
    std::printf("front frame %3d: stage %2d lens %3d status %2u\n", frame, NewestFrontStage(h), scene.LensCode(),
                h.v.af_status);
    if (h.v.af_status == 48 || h.v.af_status == 64) break;
  }
  af.AlgorithmDeinit();
}

// Front factory AF: a front camera whose calibration carries no usable far
// code runs the calibration scan instead of the engine: ten frames at code
// 50, then 10 codes a frame until the FV falls to 70 % of its peak, then the
// lens goes to the estimated peak (status 48, or 64 without a peak).
void RunFrontFactoryAf(uint32_t chip, int peak, int frames) {
  fakehost::FrontAfLibrary af;
  fakehost::FrontAfHost h(chip);
  fakehost::FrontAfScene scene(h, {fakehost::FvCurve::kV, peak, 1000000, 200});
  h.SetCalibration(0, chip == 0 ? 640 : 320);
  h.v.apex[3] = 500;
  const int linked = af.AfTableLink(h.func(), h.ref());
  const int booted = af.BootingInit();
  af.AlgorithmInit();
  std::printf("front AF library version 0x%04x, factory AF: linked %d booted %d status %u, peak at %d\n",
              af.GetAfVersion(), linked, booted, h.v.af_status, peak);
  const fakehost::FvCurveSpec curve{fakehost::FvCurve::kV, peak, 1000000, 200};
  uint64_t noise = 0;  // a V curve has none
  for (int frame = 0; frame < frames; ++frame) {
    scene.Update();
    af.ExecuteMain();
    std::printf("factory frame %2d: lens %3d status %2u fv %llu\n", frame, scene.LensCode(), h.v.af_status,
                static_cast<unsigned long long>(fakehost::CurveFocusValue(curve, scene.LensCode(), noise)));
    if (h.v.af_status == 48 || h.v.af_status == 64) break;
  }
  af.AlgorithmDeinit();
}

// Both AF libraries in one process: the rear wide camera and the front camera
// each run a single AF on their own scene (peaks at different codes), one
// frame of each in turn; each EXIF block carries its own library's version.
void RunSideBySide(fakehost::AfLibrary& rear, uint32_t chip, fakehost::FvCurveSpec curve, int frames) {
  fakehost::AfHost wide(0, chip);
  fakehost::AfScene wide_scene(wide, curve);
  wide.v.af_mode = 0;
  wide.v.lens_position = static_cast<uint16_t>(wide.cal.far_code);
  rear.AfTableLink(wide.func(), wide.ref(), 0);
  rear.BootingInit(0);
  rear.AlgorithmInit(0);
  fakehost::FrontAfLibrary front;
  fakehost::FrontAfHost fh(chip);
  const fakehost::FvCurveSpec front_curve{fakehost::FvCurve::kV, 171, 1000000, 200};
  fakehost::FrontAfScene front_scene(fh, front_curve);
  fh.SetCalibration(chip == 0 ? 200 : 100, chip == 0 ? 600 : 300);
  fh.v.apex[3] = 500;
  fh.v.af_mode = 0;
  front.AfTableLink(fh.func(), fh.ref());
  front.BootingInit();
  front.AlgorithmInit();
  std::printf("side by side: rear peak %d, front peak %d\n", curve.peak_code, front_curve.peak_code);
  for (int frame = 0; frame < frames; ++frame) {
    wide_scene.Update();
    rear.ExecuteMain(0);
    front_scene.Update();
    front.ExecuteMain();
    std::printf("both frame %2d: rear lens %3d status %2u | front lens %3d status %2u\n", frame, wide_scene.LensCode(),
                wide.v.af_status, front_scene.LensCode(), fh.v.af_status);
    wide.ClearCalls();
    fh.calls.clear();
    const bool rear_done = wide.v.af_status == 48 || wide.v.af_status == 64;
    if (rear_done && (fh.v.af_status == 48 || fh.v.af_status == 64)) break;
  }
  _AfExifInfo rx;
  std::memcpy(&rx, wide.v.exif, sizeof rx);
  std::printf("EXIF versions: rear 0x%04x (far %u near %u), front 0x%04x (far %u near %u)\n", rx.version, rx.far_code,
              rx.near_code, fh.Exif().version, fh.Exif().far_code, fh.Exif().near_code);
  rear.AlgorithmDeinit(0);
  front.AlgorithmDeinit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) setenv("QV_LIB_DIR", argv[1], 1);
  const uint32_t chip = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 1;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 60;
  fakehost::FvCurveSpec curve;
  curve.shape = argc > 4 ? CurveByName(argv[4]) : fakehost::FvCurve::kV;
  curve.peak_code = argc > 5 ? std::atoi(argv[5]) : 250;
  fakehost::AfLibrary af;
  std::printf("rear AF library version 0x%04x, chip type %u\n", af.GetAfVersion(), chip);
  fakehost::AfHost wide(0, chip), tele(1, chip);
  fakehost::AfHost* hosts[2] = {&wide, &tele};
  fakehost::AfScene wide_scene(wide, curve), tele_scene(tele, curve);
  fakehost::AfScene* scenes[2] = {&wide_scene, &tele_scene};
  for (int cam = 0; cam < 2; ++cam) {
    fakehost::AfHost& h = *hosts[cam];
    h.v.af_mode = 0;  // single AF
    // Start at the far code (the host's field is in platform units).
    h.v.lens_position = static_cast<uint16_t>(h.cal.far_code);
    int linked = af.AfTableLink(h.func(), h.ref(), cam);
    int booted = af.BootingInit(cam);
    af.AlgorithmInit(cam);
    std::printf("camera %d: linked %d booted %d status %u\n", cam, linked, booted, h.v.af_status);
  }
  for (int frame = 0; frame < frames; ++frame) {
    for (int cam = 0; cam < 2; ++cam) {
      scenes[cam]->Update();
      af.ExecuteMain(cam);
      af.ExecuteMainMipi(cam);
      std::printf("frame %3d camera %d: stage %2d lens %3d status %2u fv %llu\n", frame, cam, NewestStage(*hosts[cam]),
                  scenes[cam]->LensCode(), hosts[cam]->v.af_status,
                  static_cast<unsigned long long>(scenes[cam]->FocusValue(scenes[cam]->LensCode())));
      hosts[cam]->ClearCalls();
    }
  }
  af.MoveDefaultPosition(0);
  std::printf("default position: wide lens %u\n", wide.v.lens_position);
  for (int cam = 0; cam < 2; ++cam) af.AlgorithmDeinit(cam);
  RunPhaseAf(af, chip, curve.peak_code, 30);
  RunFrontAf(chip, curve, frames);
  RunFrontFactoryAf(chip, 171, 60);
  RunSideBySide(af, chip, curve, 80);
  const fakehost::AeScene::Kind aeScene = argc > 6 ? AeSceneByName(argv[6]) : fakehost::AeScene::kUniform;
  const int aeFrames = argc > 7 ? std::atoi(argv[7]) : 40;
  const int rear = RunAe(aeScene, aeFrames);
  const std::string frontFrames = std::to_string(aeFrames);
  const int front = RunFrontAe(argc > 1 ? argv[1] : "", argc > 6 ? argv[6] : "uniform", frontFrames.c_str());
  return rear != 0 ? rear : front;
}
