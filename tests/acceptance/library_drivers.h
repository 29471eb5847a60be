// One driver per library for the tests that run many frames in one process
// (cycling, the all-five interleaving, the soak): each loads its library as
// a host does, starts it over the fake host, runs frames on a changing scene
// and stops it. A frame answers a digest of what the library wrote to the
// host, so runs can be compared frame by frame; `Check` is false when a
// value written to the host left its documented range.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "ae/ae_loop_host.h"
#include "driver.h"
#include "front_ae_driver.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/front_af_host.h"
#include "host/gpu_host.h"

namespace drivers {

// AF status words the AF libraries report (entry 10): none yet, scene
// changing, CAF scanning / focused / failed, factory AF, single AF
// scanning / focused / failed.
inline bool AfStatus(uint16_t s) {
  return s == 0 || (s >= 1 && s <= 4) || s == 16 || s == 32 || s == 48 || s == 64;
}
// PafMode words of a phase result (0 before any result).
inline bool PafMode(uint16_t m) {
  return m <= 3 || (m >= 6 && m <= 11) || m == 13 || m == 14;
}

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
    CheckFrame();
    const uint64_t digest = Mix(Mix(host_.v.af_status, host_.v.lens_position), host_.calls.size());
    host_.ClearCalls();
    return digest;
  }
  void Stop() override { lib_.AlgorithmDeinit(0); }

 private:
  // Everything the library wrote to the host this frame (Wrn, wide camera).
  void CheckFrame() {
    const fakehost::AfHostValues& v = host_.v;
    for (const fakehost::Call& c : host_.calls) {
      if (c.slot == 0) {  // lens command: a 9-bit code doubled
        Expect(c.args.size() == 1 && c.args[0] >= 0 && c.args[0] <= 1022 && c.args[0] % 2 == 0);
        moved_ = true;
        if (!c.args.empty()) Expect(v.lens_position == c.args[0]);  // entry 8 follows the command
      } else if (c.slot == 39) {  // final phase result: goal, reliability, PafMode, window followed
        Expect(c.data.size() == 8);
        if (c.data.size() == 8) {
          uint16_t w[4];
          std::memcpy(w, c.data.data(), sizeof w);
          Expect(PafMode(w[2]) && (w[3] <= 116 || w[3] == 118));
        }
      }
    }
    Expect(AfStatus(v.af_status) && v.lens_position <= 1022);
    Expect(v.scene_change == 0 || v.scene_change == 1);
    if (moved_) {  // written with every move: object distance (cm), the tele hint (doubled 9-bit code)
      Expect(v.object_distance >= 10.0f && v.object_distance <= 1000.0f);
      Expect(v.lens_position % 2 == 0 && v.peer_lens_hint <= 1022 && v.peer_lens_hint % 2 == 0);
    }
    // Phase single result (entry 63): PafMode, doubled goal, reliability capped at 999, highest code.
    Expect(PafMode(v.phase_a[0]) && v.phase_a[1] % 2 == 0 && v.phase_a[1] <= 1022 &&
           static_cast<int16_t>(v.phase_a[2]) <= 999 &&
           (v.phase_a[4] == 0 || v.phase_a[4] == 1023));
    // Phase grid result (entry 64): 13 x 9 windows, PafModes 3, 6, 9 folded into 2.
    uint16_t grid[2 + 13 * 9 * 4];
    std::memcpy(grid, v.phase_b, sizeof grid);
    Expect((grid[0] == 0 && grid[1] == 0) || (grid[0] == 13 && grid[1] == 9));
    for (int k = 0; k < 13 * 9; ++k) {
      const uint16_t* e = grid + 2 + 4 * k;
      Expect(PafMode(e[0]) && e[0] != 3 && e[0] != 6 && e[0] != 9 && e[1] % 2 == 0 && e[1] <= 1022 &&
             static_cast<int16_t>(e[2]) <= 999 && e[3] <= 1);
    }
    CheckExif();
  }
  // The AF block for the host's EXIF data (entry 45).
  void CheckExif() {
    const fakehost::AfHostValues& v = host_.v;
    uint16_t x[450];
    std::memcpy(x, v.exif, sizeof x);
    if (x[0] == 0) return;  // not written yet
    for (int at : {0, 2, 28, 30, 896, 898}) Expect(x[at / 2] == 0x4146);
    Expect(x[10 / 2] == 0x9903 && x[840 / 2] == 0xD006 && x[844 / 2] == 0 && x[846 / 2] == 0);
    Expect(x[32 / 2] <= 40 && x[16 / 2] == x[32 / 2]);
    Expect(x[12 / 2] == v.af_status && x[18 / 2] == v.shooting_mode && x[858 / 2] == v.shooting_mode &&
           x[856 / 2] == v.aperture);
    Expect(x[6 / 2] % 2 == 0 && x[8 / 2] % 2 == 0 && x[14 / 2] % 2 == 0 && x[14 / 2] <= 1022 && x[838 / 2] % 2 == 0);
    Expect(static_cast<int16_t>(x[860 / 2]) == static_cast<int16_t>(v.object_distance));
    Expect(x[886 / 2] == 0 && x[890 / 2] == 0 && x[892 / 2] == 0 && x[894 / 2] == 0);
  }
  bool moved_ = false;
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
    CheckFrame();
    const uint64_t digest = Mix(Mix(host_.v.af_status, host_.v.lens_position), host_.calls.size());
    host_.calls.clear();
    return digest;
  }
  void Stop() override { lib_.AlgorithmDeinit(); }

 private:
  // Everything the library wrote to the host this frame (Wrn): lens commands
  // (a 9-bit code doubled), the lens position that follows them, the AF
  // status, the scene-change flag and the object distance (cm) of the front
  // lens model, clamped to 0.1..10 m.
  void CheckFrame() {
    const fakehost::FrontHostValues& v = host_.v;
    for (const fakehost::FrontCall& c : host_.calls) {
      if (c.slot != 0) continue;
      Expect(c.args.size() == 1 && c.args[0] >= 0 && c.args[0] <= 1022 && c.args[0] % 2 == 0);
      if (!c.args.empty()) Expect(v.lens_position == c.args[0]);
      moved_ = true;
    }
    Expect(AfStatus(v.af_status) && v.lens_position <= 1022);
    Expect(v.scene_change == 0 || v.scene_change == 1);
    if (moved_) Expect(v.lens_position % 2 == 0 && v.object_distance >= 10.0f && v.object_distance <= 1000.0f);
    CheckExif();
  }
  // The AF block for the host's EXIF data (entry 44), written every frame:
  // markers, version, chip, the host values it repeats, codes doubled on Wrn,
  // the zero words, and a face record that is all zero without a face.
  void CheckExif() {
    const _FrontAfExifInfo& x = host_.Exif();
    if (x.magic0[0] == 0) return;  // not written yet
    const fakehost::FrontHostValues& v = host_.v;
    for (uint16_t m : {x.magic0[0], x.magic0[1], x.magic1[0], x.magic1[1], x.magic2[0], x.magic2[1]})
      Expect(m == kFrontExifMagic);
    Expect(x.version == 0xF827 && x.marker == kFrontExifMarker && x.chip_type == 0);
    Expect(x.af_status == v.af_status && x.debug_count <= kFrontExifDebugEntries);
    Expect(x.shooting_mode == static_cast<uint16_t>(v.shooting_mode) && x.shooting_mode2 == x.shooting_mode);
    Expect(x.far_code % 2 == 0 && x.near_code % 2 == 0 && x.add_50 % 2 == 0 && x.lens_position % 2 == 0 &&
           x.lens_position <= 1022);
    Expect(x.object_distance_cm == static_cast<uint16_t>(v.object_distance));
    Expect(x.zero854 == 0 && x.zero884 == 0 && x.zero888[0] == 0 && x.zero888[1] == 0 && x.zero888[2] == 0);
    for (const uint16_t* face : {x.face0, x.face1})
      if (face[0] == 0) Expect(face[1] == 0 && face[2] == 0 && face[3] == 0 && face[4] == 0);
  }
  bool moved_ = false;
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
  // `sceneEv`: the scene's brightness before its steps.
  explicit RearAe(int32_t sceneEv = 2304 + 256) : scene_ev_(sceneEv) {}
  void Start() override {
    Expect(QV_DRIVER_FN(QvAeResource_Init)(work_.Address(), aehost::kWorkSize) == 0);
    Expect(QV_DRIVER_FN(QvAe_SetAeTuningData)(image_.data) == 0);
    Expect(QV_DRIVER_FN(QvAeState_Init)() == 0);
    scene_ = std::make_unique<fakehost::AeScene>(fakehost::AeScene::kBacklit, scene_ev_, 2271, aehost::kDelay);
  }
  uint64_t Frame(int64_t n) override {
    if (n % 100 == 99) scene_->Step(n / 100 % 2 ? 384 : -384);
    if (n % 1000 == 500) QV_DRIVER_FN(QvAeFlashState_Change)(EFlashSeq(1));
    if (n % 1000 == 520) QV_DRIVER_FN(QvAeFlashState_Change)(EFlashSeq(0));
    if (n % 2500 == 2499) {
      camera_ = static_cast<uint32_t>(n / 2500 % 3);
      QV_DRIVER_FN(QvAeCamera_Select)(camera_);
    }
    const SExposureFactors& f = loop_.Frame(*scene_);
    CheckFactors(f);
    return Mix(Mix(static_cast<uint16_t>(f.ev), static_cast<uint16_t>(f.tv)), static_cast<uint16_t>(f.sv));
  }
  void Stop() override { QV_DRIVER_FN(QvAeResource_Destory)(); }

 private:
  // The live-view factors against the host's EV program (points {Av, Tv, Sv}
  // below: EV 476, 2500, 3500, every Av 500) and the flag codes the library
  // documents. Under the program the first point is taken whole; above it the
  // program keeps the upper point's Sv (1280) and sets Tv from the EV, so Tv
  // falls below the first point's 1000 between EV 476 and 1500. The
  // frame-rate limit and the flicker steps raise Tv and Sv by the same
  // amount, so the point's EV and the Sv bounds hold throughout.
  void CheckFactors(const SExposureFactors& f) {
    Expect(Flag(f.over) && Flag(f.under) && Flag(f.needFlash) && Flag(f.converged) && Flag(f.needHdr) &&
           Flag(f.afdConverged) && !(f.over && f.under));
    const int point = f.av + f.tv - f.sv + 1280;
    if (camera_ == 0) {  // the wide sensor runs the host's program
      Expect(f.av == 500 && f.sv >= (f.under ? 2304 : 1280));
      Expect(f.under ? point == 476 : f.over ? point == 3500 : point > 476 && point < 3500);
    }
    Expect(point - f.ev >= -594 && point - f.ev <= 149);  // the Sv offset, clamped to -594..149
    Expect(f.bv == static_cast<int16_t>(f.properEv - 1280));
    Expect(f.evIndicator >= -21 && f.evIndicator <= 21);
    Expect(f.multiFrameNightCount == 0 || f.multiFrameNightCount == 12 || f.multiFrameNightCount == 14);
    Expect(LowLightCode(f.lowLightMode));
    Expect(RtHdrBlocksAgree(f.rtHdrShort, f.rtHdrLong));
  }
  static bool Flag(int32_t v) { return v == 0 || v == 1; }
  int32_t scene_ev_;
  uint32_t camera_ = 0;
  static bool LowLightCode(int32_t c) {
    static constexpr int32_t kCodes[] = {0,   2,   7,   35,  66,  101, 103, 117, 119, 133, 135,
                                         137, 149, 151, 165, 167, 176, 192, 242, 243, 244, 260,
                                         278, 295, 307, 323, 340, 355, 373, 375, 387};
    for (int32_t k : kCodes)
      if (c == k) return true;
    return false;
  }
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
    CheckStat();
    uint64_t digest = 0xcbf29ce484222325ull;
    const uint64_t* words = reinterpret_cast<const uint64_t*>(host_.stat().bytes());
    for (size_t i = 0; i < sizeof(sSTAT) / 8; ++i) digest = Mix(digest, words[i]);
    return digest;
  }
  void Stop() override { host_.Deinit(); }

 private:
  // The status word, and the statistics record the library zero-fills every
  // frame: the gap between the main windows and the histograms, and the
  // multi-window records past the grid stay zero.
  void CheckStat() {
    const sPAFRefTable& t = host_.table();
    Expect(t.ProcessStatus == kPafStatusOk);
    const sSTAT& st = *reinterpret_cast<const sSTAT*>(host_.stat().bytes());
    uint64_t gap = 0;
    for (uint8_t b : st.unused) gap |= b;
    if (t.i_MultiUse == 1)
      for (int w = t.i_mws_no_x * t.i_mws_no_y; w < sROI::kMultiWindows; ++w)
        for (uint16_t x : st.stat1[w]) gap |= x;
    Expect(gap == 0);
  }
  gpuhost::GpuHost host_;
};

}  // namespace drivers
