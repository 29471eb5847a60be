// All five libraries loaded into one process, in both load orders, driven
// frame by frame in turn: each library writes to its host exactly what it
// writes when it is alone in a process, so no symbol or state of one binds
// to another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "alone_run.h"
#include "library_drivers.h"

namespace {

constexpr int kFrames = 600;
enum Lib { kRearAf, kRearAe, kFrontAf, kFrontAe, kGpu };

std::unique_ptr<drivers::Driver> Make(Lib l) {
  switch (l) {
    case kRearAf: return std::make_unique<drivers::RearAf>();
    case kRearAe: return std::make_unique<drivers::RearAe>();
    case kFrontAf: return std::make_unique<drivers::FrontAf>();
    case kFrontAe: return std::make_unique<drivers::FrontAe>();
    case kGpu: return std::make_unique<drivers::Gpu>();
  }
  return nullptr;
}

// The digests of a library alone in a fresh process.
std::vector<uint64_t> Alone(Lib l) {
  return alone::Run([l](auto emit) {
    std::unique_ptr<drivers::Driver> d = Make(l);
    d->Start();
    for (int f = 0; f < kFrames; ++f) emit(d->Frame(f));
    d->Stop();
  });
}

class AllFiveInterleaved : public ::testing::TestWithParam<std::vector<Lib>> {};

TEST_P(AllFiveInterleaved, EachLibraryWritesWhatItWritesAlone) {
  std::vector<Lib> libs = {kRearAf, kRearAe, kFrontAf, kFrontAe, kGpu};
  std::vector<Lib> order = GetParam();
#ifdef QV_UNDER_EMULATOR
  // No OpenCL platform under the emulator: the four others only.
  libs.pop_back();
  std::erase(order, kGpu);
#endif
  std::vector<std::vector<uint64_t>> alone;
  for (Lib l : libs) alone.push_back(Alone(l));

  // Loaded in the order given, then started and driven in turn.
  std::vector<std::unique_ptr<drivers::Driver>> running(libs.size());
  for (Lib l : order) running[l] = Make(l);
  for (auto& d : running) d->Start();
  for (int f = 0; f < kFrames; ++f)
    for (size_t i = 0; i < libs.size(); ++i) {
      ASSERT_LT(static_cast<size_t>(f), alone[i].size()) << "library " << i;
      ASSERT_EQ(running[i]->Frame(f), alone[i][f]) << "library " << i << " frame " << f;
    }
  for (auto& d : running) {
    d->Stop();
    EXPECT_TRUE(d->Check()) << "range check at line " << d->FailedLine();
  }
}

INSTANTIATE_TEST_SUITE_P(LoadOrders, AllFiveInterleaved,
                         ::testing::Values(std::vector<Lib>{kRearAf, kRearAe, kFrontAf, kFrontAe, kGpu},
                                           std::vector<Lib>{kGpu, kFrontAe, kFrontAf, kRearAe, kRearAf}));

}  // namespace
