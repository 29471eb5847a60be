// One driver per library for the tests that run many frames in one process
// (cycling, the all-five interleaving, the soak): each loads its library as
// a host does, starts it over the fake host, runs frames on a changing scene
// and stops it. A frame answers a digest of what the library wrote to the
// host, so runs can be compared frame by frame; `Check` is false when a
// value written to the host left its documented range.
#pragma once

#include <cstdint>
#include <memory>

#include "ae/ae_loop_host.h"
#include "driver.h"
#include "front_ae_driver.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/front_af_host.h"
#include "host/gpu_host.h"

namespace drivers {

// Rear AF, wide camera with phase data: every 150 frames the subject moves to
// another distance (a scene change and a new AF run).
class RearAf : public Driver {
 public:
  RearAf() { scene_.EnablePhase({}); }
  void Start() override {
    host_.v.af_mode = 1;
    Expect(lib_.AfTableLink(host_.func(), host_.ref(), 0) == 1);
    Expect(lib_.BootingInit(0) == 1);
    host_.v.lens_position = static_cast<uint16_t>(host_.cal.far_code);
    lib_.AlgorithmInit(0);
  }
  uint64_t Frame(int64_t n) override {
    if (n % 150 == 149) scene_.SetCurve({fakehost::FvCurve::kV, 180 + static_cast<int>(n / 150 % 5) * 40, 1000000, 60});
    scene_.Update();
    lib_.ExecuteMain(0);
    Expect(host_.v.lens_position <= 1023 && host_.v.af_status <= 8);
    const uint64_t digest = Mix(Mix(host_.v.af_status, host_.v.lens_position), host_.calls.size());
    host_.ClearCalls();
    return digest;
  }
  void Stop() override { lib_.AlgorithmDeinit(0); }

 private:
  fakehost::AfLibrary lib_;
  fakehost::AfHost host_{0, 0};
  fakehost::AfScene scene_{host_, {fakehost::FvCurve::kV, 260, 1000000, 60}};
};

// Front AF on the Wrn chip over a contrast scene: every 150 frames the
// subject moves to another distance and the host starts a single AF run on
// it (AF mode 0 and the algorithm init, as at a camera start); the
// brightness steps every 200 frames.
class FrontAf : public Driver {
 public:
  FrontAf() {
    host_.SetCalibration(200, 600);
    host_.v.apex[2] = 1024;
  }
  void Start() override {
    host_.v.af_mode = 0;
    host_.v.lens_position = 0;
    scene_.SetCurve(Curve(0));
    Expect(lib_.AfTableLink(host_.func(), host_.ref()) == 1);
    lib_.BootingInit();
    lib_.AlgorithmInit();
  }
  uint64_t Frame(int64_t n) override {
    if (n % 150 == 149) {
      scene_.SetCurve(Curve(n / 150 + 1));
      lib_.AlgorithmInit();
    }
    host_.v.apex[3] = static_cast<int16_t>(200 + n / 200 % 4 * 256);  // brightness steps
    scene_.Update();
    lib_.ExecuteMain();
    Expect(host_.v.lens_position <= 1023);
    const uint64_t digest = Mix(Mix(host_.v.af_status, host_.v.lens_position), host_.calls.size());
    host_.calls.clear();
    return digest;
  }
  void Stop() override { lib_.AlgorithmDeinit(); }

 private:
  // Peaks inside the calibrated range (9-bit codes 100..300).
  static fakehost::FvCurveSpec Curve(int64_t k) {
    return {fakehost::FvCurve::kV, 130 + static_cast<int>(k % 4) * 40, 1000000, 200};
  }
  fakehost::FrontAfLibrary lib_;
  fakehost::FrontAfHost host_{0};
  fakehost::FrontAfScene scene_{host_, Curve(0)};
};

#define QV_DRIVER_FN(name) lib_.Get<decltype(name)>(#name)

// Rear AE over a backlit scene whose brightness steps every 100 frames, with
// a flash sequence every 1,000 frames and a camera switch every 2,500.
class RearAe : public Driver {
 public:
  void Start() override {
    Expect(QV_DRIVER_FN(QvAeResource_Init)(work_.Address(), aehost::kWorkSize) == 0);
    Expect(QV_DRIVER_FN(QvAe_SetAeTuningData)(image_.data) == 0);
    Expect(QV_DRIVER_FN(QvAeState_Init)() == 0);
    scene_ = std::make_unique<fakehost::AeScene>(fakehost::AeScene::kBacklit, 2304 + 256, 2271, aehost::kDelay);
  }
  uint64_t Frame(int64_t n) override {
    if (n % 100 == 99) scene_->Step(n / 100 % 2 ? 384 : -384);
    if (n % 1000 == 500) QV_DRIVER_FN(QvAeFlashState_Change)(EFlashSeq(1));
    if (n % 1000 == 520) QV_DRIVER_FN(QvAeFlashState_Change)(EFlashSeq(0));
    if (n % 2500 == 2499) QV_DRIVER_FN(QvAeCamera_Select)(static_cast<uint32_t>(n / 2500 % 3));
    const SExposureFactors& f = loop_.Frame(*scene_);
    Expect(f.converged == 0 || f.converged == 1);
    return Mix(Mix(static_cast<uint16_t>(f.ev), static_cast<uint16_t>(f.tv)), static_cast<uint16_t>(f.sv));
  }
  void Stop() override { QV_DRIVER_FN(QvAeResource_Destory)(); }

 private:
  aehost::Library lib_;
  aehost::GuardedBuffer work_{aehost::kWorkSize};
  aehost::HostImage image_{{{500, 1000, 2304}, {500, 2000, 1280}, {500, 3000, 1280}}};
  aehost::AeLoop loop_{lib_};
  std::unique_ptr<fakehost::AeScene> scene_;
};

#undef QV_DRIVER_FN

// The GPU library over random PD samples that change every 50 frames; every
// 200 frames the host re-inits it with the multi-window grid switched on or
// off (a mode change). A frame answers a digest of the statistics buffer.
class Gpu : public Driver {
 public:
  Gpu() { Expect(host_.Open()); }
  void Start() override {
    host_.RandomFrame(1);
    Expect(host_.Link() == 0);
    host_.Init();
    Expect(host_.table().ProcessStatus == kPafStatusOk);
  }
  uint64_t Frame(int64_t n) override {
    if (n % 50 == 49) host_.RandomFrame(static_cast<unsigned>(n / 50 + 2));
    if (n % 200 == 199) {
      sPAFRefTable& t = host_.table();
      const bool grid = n / 200 % 2 == 0;
      t.i_mpd_hbin = grid ? 2 : 1;  // 252 binned columns: a grid that fits them
      t.i_MultiUse = grid ? 1 : 0;
      if (grid) {
        host_.SetGrid(12, 5, 20, 23, 0, 0, 11, 7);
      } else {
        t.i_mws_on = 0;
      }
      host_.Init();
    }
    host_.Exec();
    Expect(host_.table().ProcessStatus == kPafStatusOk);
    uint64_t digest = 0xcbf29ce484222325ull;
    const uint64_t* words = reinterpret_cast<const uint64_t*>(host_.stat().bytes());
    for (size_t i = 0; i < sizeof(sSTAT) / 8; ++i) digest = Mix(digest, words[i]);
    return digest;
  }
  void Stop() override { host_.Deinit(); }

 private:
  gpuhost::GpuHost host_;
};

}  // namespace drivers
