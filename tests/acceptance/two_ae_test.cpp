// The rear and front AE libraries in one process, in both load orders (the
// first opened RTLD_GLOBAL), each over its own buffer: one scripted session
// on each, step by step in turn. Each library answers every frame exactly as
// it does alone in a process, and no step of one moves the other's flash
// state or property.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "alone_run.h"
#include "host/dl_library.h"

namespace {

using hostdl::DlLibrary;
using hostdl::GuardedBuffer;

// What differs between the two libraries for this test: file, block size
// and the sizes of the records the host reads.
struct Kind {
  const char* file;
  uint64_t work;
  size_t factors, debug, property;
  bool rearValueArgs;  // QvAeResource_GetValue(u16 type, u16 program) on the rear
};
constexpr Kind kRear{"N47WU_libQvAe.so", 3 * 23208, 124, 836, 328, true};
constexpr Kind kFront{"B58ZE_libQvAeFront.so", 16712, 120, 672, 240, false};

constexpr int kSceneFrames = 60;
constexpr int kFlashFrames = 6;
constexpr size_t kLumaGridAt = 32;  // SAeEntry::lumaGrid in both layouts

uint64_t Mix(uint64_t d, uint64_t v) { return (d ^ v) * 0x100000001b3ull; }
uint64_t Digest(const uint8_t* p, size_t n) {
  uint64_t d = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) d = Mix(d, p[i]);
  return d;
}

// One library's scripted session over a uniform grid that follows the EVs
// the library returns (three frames of sensor delay). Each step answers the
// digests of the frames it ran: the EV, the live-view factors and the debug
// block.
class Session {
 public:
  Session(const Kind& k, int scope) : kind_(k), lib_(k.file, scope), work_(k.work) {}
  bool Loaded() const { return lib_.Loaded(); }

  static constexpr int kSteps = 5;
  std::vector<uint64_t> Step(int step) {
    std::vector<uint64_t> out;
    switch (step) {
      case 0:
        out.push_back(Fn<int32_t(uint64_t, uint64_t)>("QvAeResource_Init")(work_.Address(), kind_.work));
        out.push_back(Fn<int32_t()>("QvAeState_Init")());
        BindGrid();
        Fn<void()>("QvAE_start")();
        break;
      case 1:
        for (int f = 0; f < kSceneFrames; ++f) out.push_back(Frame(f < 30 ? 3 * 256 : -2 * 256));
        break;
      case 2:
        Fn<void()>("QvAE_stop")();
        out.push_back(Frame(0));
        Fn<void()>("QvAE_start")();
        out.push_back(Frame(0));
        break;
      case 3:
        for (int32_t seq : {0, 1, 2}) {
          Fn<void(int32_t)>("QvAeFlashState_Change")(seq);
          for (int f = 0; f < kFlashFrames; ++f) out.push_back(Frame(0));
          out.push_back(static_cast<uint64_t>(FlashState()));
        }
        break;
      case 4:
        out.push_back(Fn<int32_t()>("QvAeState_ReInit")());
        for (int f = 0; f < 5; ++f) out.push_back(Frame(0));
        Fn<int32_t()>("QvAeResource_Destory")();
        break;
    }
    return out;
  }

  int32_t FlashState() const { return Fn<int32_t()>("QvAeFlash_GetState")(); }
  std::vector<uint8_t> Property() const {
    const uint8_t* p = Fn<uint8_t*()>("QvAeResource_GetAeProperty")();
    return p ? std::vector<uint8_t>(p, p + kind_.property) : std::vector<uint8_t>();
  }

 private:
  template <typename F>
  F* Fn(const char* name) const {
    F* f = lib_.Get<F>(name);
    if (f == nullptr) ADD_FAILURE() << kind_.file << " lacks " << name;
    return f;
  }
  void BindGrid() {
    uint8_t* entry = Fn<uint8_t*()>("QvAeResource_GetAeEntry")();
    const uint16_t* g = grid_.data();
    std::memcpy(entry + kLumaGridAt, &g, sizeof g);
    history_.assign(4, 0);
  }
  // The scene sits `offset` EV (1/256) above what the library's EV of three
  // frames ago exposes for.
  uint64_t Frame(int32_t offset) {
    const int32_t shown = history_.front();
    const int32_t level = 1 + static_cast<int32_t>(512.0 * std::exp2((offset - shown) / 256.0));
    for (uint16_t& c : grid_) c = static_cast<uint16_t>(level > 4095 ? 4095 : level);
    const int32_t ev = Fn<int32_t()>("QvAeState_Main")();
    history_.erase(history_.begin());
    history_.push_back(static_cast<int16_t>(ev) - 2048);
    const uint8_t* f = kind_.rearValueArgs ? Fn<uint8_t*(uint16_t, uint16_t)>("QvAeResource_GetValue")(0, 0)
                                           : Fn<uint8_t*(int32_t)>("QvAeResource_GetValue")(0);
    const uint8_t* d = Fn<uint8_t*()>("QvAe_Get_DebugInfo")();
    uint64_t digest = Mix(0, static_cast<uint32_t>(ev));
    if (f) digest = Mix(digest, Digest(f, kind_.factors));
    if (d) digest = Mix(digest, Digest(d, kind_.debug));
    return digest;
  }

  Kind kind_;
  DlLibrary lib_;
  GuardedBuffer work_;
  std::vector<uint16_t> grid_ = std::vector<uint16_t>(64 * 48, 512);
  std::vector<int32_t> history_ = std::vector<int32_t>(4, 0);
};

// Every step's digests of a library alone in a fresh process (each step
// sent as its count, then its digests).
std::vector<std::vector<uint64_t>> Alone(const Kind& k) {
  const std::vector<uint64_t> flat = alone::Run([&k](auto emit) {
    Session s(k, RTLD_LOCAL);
    for (int step = 0; step < Session::kSteps; ++step) {
      const std::vector<uint64_t> d = s.Step(step);
      emit(d.size());
      for (uint64_t v : d) emit(v);
    }
  });
  std::vector<std::vector<uint64_t>> out;
  for (size_t i = 0; i < flat.size();) {
    const size_t n = static_cast<size_t>(flat[i++]);
    if (n > flat.size() - i) break;
    out.emplace_back(flat.begin() + static_cast<std::ptrdiff_t>(i), flat.begin() + static_cast<std::ptrdiff_t>(i + n));
    i += n;
  }
  return out;
}

class TwoAeLibraries : public ::testing::TestWithParam<bool> {};

TEST_P(TwoAeLibraries, EachAnswersAsAloneAndLeavesTheOtherAlone) {
  const bool rearFirst = GetParam();
  const std::vector<std::vector<uint64_t>> rearAlone = Alone(kRear), frontAlone = Alone(kFront);
  ASSERT_EQ(rearAlone.size(), size_t{Session::kSteps});
  ASSERT_EQ(frontAlone.size(), size_t{Session::kSteps});

  std::unique_ptr<Session> rear, front;
  if (rearFirst) {
    rear = std::make_unique<Session>(kRear, RTLD_GLOBAL);
    front = std::make_unique<Session>(kFront, RTLD_LOCAL);
  } else {
    front = std::make_unique<Session>(kFront, RTLD_GLOBAL);
    rear = std::make_unique<Session>(kRear, RTLD_LOCAL);
  }
  ASSERT_TRUE(rear->Loaded() && front->Loaded()) << dlerror();

  struct Run {
    Session* self;
    Session* other;
    const std::vector<std::vector<uint64_t>>* alone;
    const char* name;
  };
  const Run runs[] = {{rear.get(), front.get(), &rearAlone, "rear"}, {front.get(), rear.get(), &frontAlone, "front"}};
  for (int step = 0; step < Session::kSteps; ++step) {
    for (const Run& r : runs) {
      SCOPED_TRACE(testing::Message() << r.name << " step " << step);
      // The other library's flash state and property before its first
      // init are not yet defined; from then on one library's step must not
      // move them.
      const bool watch = step > 0;
      const int32_t flash = watch ? r.other->FlashState() : 0;
      const std::vector<uint8_t> property = watch ? r.other->Property() : std::vector<uint8_t>();
      EXPECT_EQ(r.self->Step(step), (*r.alone)[step]);
      if (watch && step < Session::kSteps - 1) {
        EXPECT_EQ(r.other->FlashState(), flash);
        EXPECT_EQ(r.other->Property(), property);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LoadOrder, TwoAeLibraries, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RearFirst" : "FrontFirst"; });

}  // namespace
