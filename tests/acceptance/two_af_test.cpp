// The rear and the front AF library in one process, in both load orders and
// with local or global symbol binding, each over its own fake host, driven by
// one camera script interleaved frame by frame: every callback each library
// makes and every host value it writes equal those of the same script run
// on that library alone in a fresh process. The front keeps some rear names
// internally (`g_last_cdaf_fv`, `SetK8PafWdr`, `CheckBvChange`, ...): a name
// bound across the libraries would show as a difference here.
#include <dlfcn.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alone_run.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/front_af_host.h"

namespace {

constexpr int kFrames = 320;
constexpr int kManualMoveFrame = 150;
constexpr int kDeinitFrame = 200;  // deinit, then boot and camera start again on the next frame

uint64_t Mix(uint64_t d, uint64_t v) { return (d ^ v) * 0x100000001b3ull; }
uint64_t MixBytes(uint64_t d, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) d = Mix(d, b[i]);
  return d;
}
// Pointer arguments differ between processes; values the library computes do not.
bool PointerLike(int64_t v) { return v > 0xffffffffll || v < -0x80000000ll; }

// The host values as the library left them; the words where the host keeps
// pointers to its own records (block trees) count as one value.
template <class Host>
uint64_t MixHostValues(uint64_t d, const Host& host) {
  const auto lo = reinterpret_cast<uintptr_t>(&host), hi = lo + sizeof host;
  const auto* words = reinterpret_cast<const uint8_t*>(&host.v);
  for (size_t i = 0; i + 8 <= sizeof host.v; i += 8) {
    uint64_t w;
    std::memcpy(&w, words + i, sizeof w);
    d = Mix(d, w >= lo && w < hi ? 1 : w);
  }
  return d;
}

// One library under the script; a frame answers a digest of everything the
// library did to its host in that frame.
class Script {
 public:
  virtual ~Script() = default;
  virtual uint64_t Frame(int n) = 0;
};

class RearScript : public Script {
 public:
  RearScript() {
    host_.SetCalibration(150, 250, 400);
    scene_.EnablePhase({});
  }
  uint64_t Frame(int n) override {
    if (n == 0) {
      host_.v.af_mode = 1;
      lib_.AfTableLink(host_.func(), host_.ref(), 0);
      Boot();
    }
    if (n == kDeinitFrame + 1) Boot();
    if (n == kManualMoveFrame) lib_.ManualMove(0, 300);
    if (n == kDeinitFrame) {
      lib_.AlgorithmDeinit(0);
    } else {
      scene_.Update();
      lib_.ExecuteMain(0);
    }
    uint64_t d = MixHostValues(0, host_);
    for (const fakehost::Call& c : host_.calls) {
      d = Mix(d, static_cast<uint64_t>(c.slot));
      for (int64_t a : c.args) d = Mix(d, PointerLike(a) ? 1 : static_cast<uint64_t>(a));
      d = MixBytes(d, c.text.data(), c.text.size());
      d = MixBytes(d, c.data.data(), c.data.size());
    }
    host_.ClearCalls();
    return d;
  }
  const _AfExifInfo& Exif() const { return *reinterpret_cast<const _AfExifInfo*>(host_.v.exif); }

 private:
  void Boot() {
    lib_.BootingInit(0);
    host_.v.lens_position = 300;
    lib_.AlgorithmInit(0);
  }
  fakehost::AfLibrary lib_;
  fakehost::AfHost host_{0, 0};
  fakehost::AfScene scene_{host_, {fakehost::FvCurve::kV, 260, 1000000, 60}};
};

class FrontScript : public Script {
 public:
  FrontScript() { host_.SetCalibration(120, 400); }
  uint64_t Frame(int n) override {
    if (n == 0) {
      host_.v.af_mode = 1;
      host_.v.apex[3] = 500;
      lib_.AfTableLink(host_.func(), host_.ref());
      Boot();
    }
    if (n == kDeinitFrame + 1) Boot();
    if (n == kManualMoveFrame) lib_.ManualMove(220);
    if (n == kDeinitFrame) {
      lib_.AlgorithmDeinit();
    } else {
      scene_.Update();
      lib_.ExecuteMain();
    }
    uint64_t d = MixHostValues(0, host_);
    for (const fakehost::FrontCall& c : host_.calls) {
      d = Mix(d, static_cast<uint64_t>(c.slot));
      for (int64_t a : c.args) d = Mix(d, PointerLike(a) ? 1 : static_cast<uint64_t>(a));
      d = MixBytes(d, c.bytes.data(), c.bytes.size());
    }
    host_.calls.clear();
    return d;
  }
  const _FrontAfExifInfo& Exif() const { return host_.Exif(); }

 private:
  void Boot() {
    lib_.BootingInit();
    host_.v.lens_position = 120;
    lib_.AlgorithmInit();
  }
  fakehost::FrontAfLibrary lib_;
  fakehost::FrontAfHost host_{0};
  fakehost::FrontAfScene scene_{host_, {fakehost::FvCurve::kV, 171, 1000000, 200}};
};

enum Lib { kRear, kFront };
constexpr const char* kFile[] = {"J4_REAR_N47WU_libQvAf.so", "J4_FRONT_B58ZE_libQvAfFront.so"};

std::unique_ptr<Script> Make(Lib l) {
  if (l == kRear) return std::make_unique<RearScript>();
  return std::make_unique<FrontScript>();
}

// The digests of the script on one library alone in a fresh process.
std::vector<uint64_t> Alone(Lib l) {
  return alone::Run([l](auto emit) {
    std::unique_ptr<Script> s = Make(l);
    for (int f = 0; f < kFrames; ++f) emit(s->Frame(f));
  });
}

struct Loading {
  Lib first;
  int binding;  // RTLD_LOCAL or RTLD_GLOBAL
};

class TwoAfLibraries : public ::testing::TestWithParam<Loading> {};

TEST_P(TwoAfLibraries, EachWritesWhatItWritesAlone) {
  const std::vector<uint64_t> alone[2] = {Alone(kRear), Alone(kFront)};
  const Lib order[2] = {GetParam().first, GetParam().first == kRear ? kFront : kRear};
  // The libraries are loaded in the order given with the binding given; the
  // hosts' own loads then find them loaded.
  for (Lib l : order) {
    const std::string path = fakehost::LibraryDir() + "/" + kFile[l];
    ASSERT_NE(dlopen(path.c_str(), RTLD_NOW | GetParam().binding), nullptr) << dlerror();
  }
  std::unique_ptr<Script> run[2];
  for (Lib l : order) run[l] = Make(l);
  for (int f = 0; f < kFrames; ++f)
    for (Lib l : order) {
      ASSERT_LT(static_cast<size_t>(f), alone[l].size()) << kFile[l];
      ASSERT_EQ(run[l]->Frame(f), alone[l][f]) << kFile[l] << " frame " << f;
    }
  // Each EXIF block carries its own library's version and calibration.
  const auto& rear = static_cast<RearScript&>(*run[kRear]).Exif();
  const auto& front = static_cast<FrontScript&>(*run[kFront]).Exif();
  EXPECT_EQ(rear.version, 0x9903);
  EXPECT_EQ(front.version, 0xF827);
  EXPECT_EQ(rear.far_code, 150);
  EXPECT_EQ(rear.near_code, 400);
  EXPECT_EQ(front.far_code, 120);
  EXPECT_EQ(front.near_code, 400);
}

INSTANTIATE_TEST_SUITE_P(Loadings, TwoAfLibraries,
                         ::testing::Values(Loading{kRear, RTLD_LOCAL}, Loading{kFront, RTLD_LOCAL},
                                           Loading{kRear, RTLD_GLOBAL}, Loading{kFront, RTLD_GLOBAL}),
                         [](const auto& info) {
                           return std::string(info.param.first == kRear ? "RearFirst" : "FrontFirst") +
                                  (info.param.binding == RTLD_GLOBAL ? "Global" : "Local");
                         });

// The fresh process runs the case again up to its Run: a library the case
// loaded before the Run would be there too, with its state, so the Run fails
// instead of comparing against a process that is not fresh.
TEST(AloneRun, FailsWhenTheCaseLoadedALibraryBeforeIt) {
  fakehost::AfLibrary loaded;
  ASSERT_NE(loaded.handle, nullptr);
  EXPECT_NONFATAL_FAILURE((void)alone::Run([](auto emit) { emit(1); }), "");
}

}  // namespace
