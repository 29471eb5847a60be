// Exported entries whose effect the library fixes or computes on the host's
// arguments: entries that force an argument, the flash-state luminance latch,
// the EV-compensation index and the frame-rate debug value.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ae/ae_dl_host.h"

namespace {

using aehost::HostImage;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    Restart();
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // Fresh library state on the built-in tuning.
  void Restart() {
    AE_FN(QvAeResource_Destory)();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  }
  SAeSensorBlock* Block(int i) { return reinterpret_cast<SAeSensorBlock*>(work.Bytes()) + i; }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

}  // namespace

TEST_F(AeEntries, EntriesThatFixAnArgumentIgnoreTheHostsValue) {
  using IsoFn = uint32_t(int16_t, uint32_t, EDualCamID);
  using ResetFn = void(int16_t, int16_t, int16_t, int32_t, EDualCamID);
  auto isoOf = lib.Get<IsoFn>("_Z36QvAeResource_Sv2stdISO_SpecificCamIDsj10EDualCamID");
  auto resetOf = lib.Get<ResetFn>("_Z35QvAeFrameBuffer_Reset_SpecificCamIDsssi10EDualCamID");
  ASSERT_NE(isoOf, nullptr);
  ASSERT_NE(resetOf, nullptr);
  auto iso = AE_FN(QvAeResource_Sv2stdISO);
  auto reset = AE_FN(QvAeFrameBuffer_Reset);
  // A seeded reset takes the host's EVs: raw EV 2400 (Bv 1120) and flash EV
  // 100 + 1280 reach the next live-view factors. Without the seed the sensor
  // keeps its own: raw EV 2304 and flash EV 2304 from the initial state.
  auto liveBvs = [&]() {
    const SExposureFactors* f = AE_FN(QvAeResource_GetValue)(0, 0);
    return f->bv * 10000 + f->wbBv;
  };
  constexpr int32_t kSeeded = 1120 * 10000 + 100;
  constexpr int32_t kOwn = 1024 * 10000 + 1024;
  struct Case {
    std::string entry;
    std::function<int32_t()> run;
    int32_t expected;
  } cases[] = {
      // Sv 1400 on the wide sensor (offset -66): 115 exact, 125 nominal.
      {"Sv2stdISO clip 0", [&] { return int32_t(iso(1400, 0)); }, 125},
      {"Sv2stdISO clip 1", [&] { return int32_t(iso(1400, 1)); }, 125},
      {"Sv2stdISO_SpecificCamID clip 0", [&] { return int32_t(isoOf(1400, 0, kCamWide)); }, 115},
      {"Sv2stdISO_SpecificCamID clip 1", [&] { return int32_t(isoOf(1400, 1, kCamWide)); }, 125},
      {"FrameBuffer_Reset seed 0", [&] { reset(2500, 2400, 100, 0); return liveBvs(); }, kSeeded},
      {"FrameBuffer_Reset seed 1", [&] { reset(2500, 2400, 100, 1); return liveBvs(); }, kSeeded},
      {"FrameBuffer_Reset seed 7", [&] { reset(2500, 2400, 100, 7); return liveBvs(); }, kSeeded},
      {"FrameBuffer_Reset_SpecificCamID seed 1",
       [&] { resetOf(2500, 2400, 100, 1, kCamWide); return liveBvs(); }, kSeeded},
      {"FrameBuffer_Reset_SpecificCamID seed 0",
       [&] { resetOf(2500, 2400, 100, 0, kCamWide); return liveBvs(); }, kOwn},
  };
  for (const Case& c : cases) {
    Restart();
    EXPECT_EQ(c.run(), c.expected) << c.entry;
  }
}

TEST_F(AeEntries, FlashStateLatchesTheLinearLuminanceSaturated) {
  // The metering's log2 luminance (debug +6) becomes linear with
  // T[y mod 256] shifted by (y >> 8) - 8; the latch word holds 16 bits.
  SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
  const auto& stats = Block(0)->state.m_values.flashStats;
  struct Case {
    int16_t y;
    uint16_t linear;
  } cases[] = {
      {-32768, 0}, {-300, 0}, {-1, 0},        // below 1.0: 0
      {0, 1},      {2303, 510}, {2304, 512},  // the two shift directions meet
      {4000, 50432},                          // 394 << 7
      {8192, 0xFFFF},                         // 256 << 24 leaves 32 bits
      {10240, 0xFFFF}, {12000, 0xFFFF}, {32767, 0xFFFF},  // shifts of 32 and more
  };
  for (const Case& c : cases) {
    d->measuredLogY = c.y;
    AE_FN(QvAeFlash_SetState)(kFlashNoFlashLatched);
    EXPECT_EQ(stats.noFlashY, c.linear) << c.y;
    AE_FN(QvAeFlash_SetState)(kFlashPreFlashLatched);
    EXPECT_EQ(stats.preFlashY, c.linear) << c.y;
  }
}

TEST_F(AeEntries, EvCompensationTakesTheEntryOfTheExactStep) {
  // A host table whose entry i is 1000 + i, so the value names its index.
  HostImage image({{500, 1000, 1280}, {500, 3000, 1280}});
  std::vector<int16_t> table(51);
  for (int i = 0; i < 51; ++i) table[i] = static_cast<int16_t>(1000 + i);
  image.SetTable(0x138, table);
  image.data->property.exposure.evCompTableFlag = 1;
  ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  const SAeProperty* p = AE_FN(QvAeResource_GetAeProperty)();
  const SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
  auto set = [&](int32_t n, uint32_t num, uint32_t den) {
    AE_FN(QvAE_ExposureValue_set)(n, (uint64_t{den} << 32) | num);
  };
  // The index of n / den EV is floor(10 n / den) + 20, held inside the table.
  auto entry = [](int32_t n, int32_t den) {
    const int32_t tenths = 10 * n;
    const int32_t floor = tenths >= 0 ? tenths / den : -((-tenths + den - 1) / den);
    const int32_t i = floor + 20;
    return 1000 + (i < 0 ? 0 : (i > 50 ? 50 : i));
  };
  for (int32_t den : {10, 5, 3, 2, 6}) {
    for (int32_t n = -2 * den - 2; n <= 3 * den + 2; ++n) {
      set(n, 1, static_cast<uint32_t>(den));
      EXPECT_EQ(p->control.evCompensation, entry(n, den)) << n << "/" << den;
      EXPECT_EQ(d->evCompIndex, entry(n, den)) << n << "/" << den;
    }
  }
  // -1.2 EV and -1.4 EV as two-tenths steps scaled by the ratio.
  set(-6, 2, 10);
  EXPECT_EQ(p->control.evCompensation, 1008);
  set(-7, 2, 10);
  EXPECT_EQ(p->control.evCompensation, 1006);
}

TEST_F(AeEntries, FrameRateDebugValuePacksTheIntegralRates) {
  // min / 256 with max's bits 8..15.
  struct Case {
    int32_t min, max;
    int16_t value;
  } cases[] = {
      {7680, 7680, 30 | 0x1E00},                              // 30 fps
      {3840, 7680, 15 | 0x1E00},                              // 15..30 fps
      {480 * 256, 480 * 256, static_cast<int16_t>(0xE1E0)},   // 480 fps: 0x1E0 | 0xE000
      {300 * 256, 120000, static_cast<int16_t>(0xD52C)},      // 0x12C | 0xD400
      {0, 7680, 0x1E00},                                      // refused range: the same packing
  };
  for (const Case& c : cases) {
    AE_FN(QvAE_SetFrameRate_Range)(c.min, c.max, 1);
    EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->frameRateValue, c.value) << c.min << ".." << c.max;
  }
}
