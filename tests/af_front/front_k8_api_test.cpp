// Companion-chip registers and the AP filters of the front AF library through
// its exported entries, on both platforms: what the host receives at boot,
// at algorithm init and per frame, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/front_af_host.h"

namespace {

using fakehost::FrontAfHost;
using fakehost::FrontAfLibrary;
using fakehost::FrontCall;

uint16_t U16(const std::vector<uint8_t>& b, int offset) {
  uint16_t w;
  std::memcpy(&w, b.data() + offset, 2);
  return w;
}
// The register slots called, without the allocator's.
std::vector<int> Slots(const FrontAfHost& h) {
  std::vector<int> s;
  for (const FrontCall& c : h.calls)
    if (c.slot != 40) s.push_back(c.slot);
  return s;
}

// A booted library with PD statistics valid and sensor type `sensor`.
struct Booted {
  explicit Booted(uint32_t chip, int32_t sensor = 1) : host(chip) {
    host.SetCalibration(chip == 0 ? 240 : 120, 600);
    host.paf_blob[kPafBlobSensorTypeWord] = sensor;
    host.v.paf_stats_valid = 1;
    // A mode the engine does not run: its AF start sets the filter again.
    host.v.af_mode = 5;
    lib.AfTableLink(host.func(), host.ref());
  }
  FrontAfLibrary lib;
  FrontAfHost host;
};

// The Wrn filter record as the host must receive it.
std::vector<uint8_t> ExpectedWrnFilter() {
  std::vector<uint8_t> b(320, 0);
  const uint8_t head[10] = {1, 2, 1, 2, 1, 8, 3, 1, 4, 1};
  std::memcpy(b.data(), head, 10);
  const uint16_t knots[32] = {0,    32,   64,   96,   128,  160,  192,  224,  256,  320,  384,
                              448,  512,  576,  640,  704,  768,  896,  1024, 1152, 1280, 1536,
                              1792, 2048, 2304, 2560, 2816, 3072, 3328, 3584, 3840, 4095};
  std::memcpy(b.data() + 10, knots, 64);
  std::memcpy(b.data() + 74, knots, 64);
  const uint8_t select[8] = {0, 0, 1, 1, 2, 0, 1, 1};
  std::memcpy(b.data() + 138, select, 8);
  const int16_t first[17] = {156, 138, 88, 22, -41, -86, -103, -93, -65, -30, 0, 19, 26, 23, 16, 9, 3};
  const int16_t second[17] = {71, 69, 64, 56, 45, 33, 19, 6, -8, -20, -30, -38, -43, -46, -46, -44, -39};
  const uint32_t mask = 131071;
  const uint16_t word184 = 50;
  const int16_t tail[27] = {400, 26, 8, -24, -29, -2, 21, -414, 427, -285, -27, 124, 0, 2,
                            0,   -1, 0, -1,  0,   -228, 325, -257, -113, -22, 0,   3840, 1};
  std::memcpy(b.data() + 146, first, 34);
  std::memcpy(b.data() + 180, &mask, 4);
  std::memcpy(b.data() + 184, &word184, 2);
  std::memcpy(b.data() + 186, second, 34);
  std::memcpy(b.data() + 220, &mask, 4);
  std::memcpy(b.data() + 224, tail, 54);
  return b;
}

TEST(FrontK8Api, WrnBootAndInitSendSettingThenFilterAndTheFixedApFilterOnce) {
  Booted b(0);
  ASSERT_EQ(b.lib.BootingInit(), 1);
  EXPECT_EQ(Slots(b.host), (std::vector<int>{21, 22, 23, 24}));
  b.host.calls.clear();
  const bool first_init = !fakehost::FrontInitRanInThisLoad();
  b.lib.AlgorithmInit();
  const std::vector<FrontCall> calls = b.host.calls;
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0].slot, 21);
  EXPECT_EQ(calls[0].bytes.size(), 58u);
  const std::vector<uint8_t>& filter = calls[1].bytes;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(calls[i].slot, 21 + i);
    EXPECT_EQ(calls[i].bytes, filter);
  }
  ASSERT_EQ(filter.size(), 142u);
  EXPECT_EQ(U16(filter, 0), 70);
  EXPECT_EQ(U16(filter, 108), 0x0101);
  EXPECT_EQ(U16(filter, 124), 1);  // word 62
  EXPECT_EQ(U16(filter, 128), 1);  // word 64
  // The AP filter goes with the first algorithm init of a load only.
  const std::vector<FrontCall> ap = b.host.CallsTo(10);
  ASSERT_EQ(ap.size(), first_init ? 1u : 0u);
  if (first_init) EXPECT_EQ(ap[0].bytes, ExpectedWrnFilter());
  b.host.calls.clear();
  b.lib.AlgorithmInit();  // the AP filter goes once per load
  EXPECT_TRUE(b.host.CallsTo(10).empty());
}

TEST(FrontK8Api, QcBootAndInitSendSettingAndFilterTreeNoFilterBlock) {
  Booted b(1);
  ASSERT_EQ(b.lib.BootingInit(), 1);
  EXPECT_EQ(Slots(b.host), (std::vector<int>{20}));
  b.host.calls.clear();
  const bool first_init = !fakehost::FrontInitRanInThisLoad();
  b.lib.AlgorithmInit();
  // The AP filter (slot 9) goes with the first algorithm init of a load only.
  EXPECT_EQ(Slots(b.host), first_init ? (std::vector<int>{20, 9}) : (std::vector<int>{20}));
  const int64_t context = reinterpret_cast<int64_t>(b.host.v.context70);
  for (const FrontCall& c : b.host.calls) EXPECT_EQ(c.args[0], context) << c.slot;
  if (first_init) {
    ASSERT_EQ(b.host.CallsTo(9).size(), 1u);
    EXPECT_EQ(b.host.CallsTo(9)[0].args[1], reinterpret_cast<int64_t>(b.host.ref()[76]));
  }
  EXPECT_EQ(b.host.CallsTo(20)[0].bytes.size(), 58u);
}

// Per frame with valid PD statistics: the setting block, then the WDR block.
struct WdrCase {
  uint32_t hdr;
  int16_t ratio;
  uint16_t want[5];
};
class FrontK8Frame : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FrontK8Frame, SettingThenWdrEveryFrame) {
  const uint32_t chip = GetParam();
  const int setting = chip == 0 ? 21 : 20, wdr = chip == 0 ? 29 : 14;
  const WdrCase cases[] = {
      {1, 512, {1, 0, 448, 8, 8}},
      {1, 256, {1, 0, 320, 8, 8}},
      {1, 128, {1, 149, 282, 8, 8}},
      {0, 512, {0, 1, 1, 0, 0}},
  };
  Booted b(chip);
  ASSERT_EQ(b.lib.BootingInit(), 1);
  b.lib.AlgorithmInit();
  for (const WdrCase& c : cases) {
    b.host.v.hdr_mode = c.hdr;
    b.host.v.exposure_ratio = c.ratio;
    b.host.calls.clear();
    b.lib.ExecuteMain();
    ASSERT_GE(b.host.calls.size(), 2u);
    EXPECT_EQ(b.host.calls[0].slot, setting);
    EXPECT_EQ(b.host.calls[1].slot, wdr);
    const std::vector<uint8_t>& w = b.host.calls[1].bytes;
    ASSERT_EQ(w.size(), 10u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(U16(w, 2 * i), c.want[i]) << c.hdr << " " << c.ratio << " word " << i;
  }
  b.host.v.paf_stats_valid = 0;
  b.host.calls.clear();
  b.lib.ExecuteMain();
  EXPECT_TRUE(b.host.CallsTo(setting).empty());
  EXPECT_TRUE(b.host.CallsTo(wdr).empty());
}

// Setting words that depend on the sensor type, the orientation and Sv.
TEST_P(FrontK8Frame, SettingWords) {
  const uint32_t chip = GetParam();
  const int setting = chip == 0 ? 21 : 20;
  auto words = [&](int32_t sensor, uint32_t orientation, int16_t sv) {
    Booted b(chip, sensor);
    b.host.v.pd_orientation = orientation;
    b.host.v.apex[2] = sv;
    EXPECT_EQ(b.lib.BootingInit(), 1);
    b.lib.AlgorithmInit();
    b.host.calls.clear();
    b.lib.ExecuteMain();
    const std::vector<FrontCall> c = b.host.CallsTo(setting);
    return c.empty() ? std::vector<uint8_t>(58, 0xff) : c[0].bytes;
  };
  for (int32_t s : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    const std::vector<uint8_t> w = words(s, 0, 1024);
    const bool zero1 = s == 0 || s == 3 || s == 6 || s == 9 || s == 10;
    const bool wide = s == 0 || s == 3 || s == 6;
    EXPECT_EQ(U16(w, 2), zero1 ? 0 : 1) << "sensor " << s;
    EXPECT_EQ(U16(w, 44), wide ? 700 : 600) << "sensor " << s;
    EXPECT_EQ(U16(w, 26), 0) << "sensor " << s;
    EXPECT_EQ(U16(w, 0), 1);
    EXPECT_EQ(U16(w, 56), 26265);
  }
  for (uint32_t o : {0u, 1u, 2u, 3u}) {
    const bool zero12 = chip == 1 && (o == 1 || o == 3);
    EXPECT_EQ(U16(words(1, o, 1024), 24), zero12 ? 0 : 1) << "orientation " << o;
  }
  const struct {
    int16_t sv;
    uint16_t word19;
  } gains[] = {{1024, 410}, {1280, 820}, {1536, 959}};
  for (const auto& g : gains) EXPECT_EQ(U16(words(1, 0, g.sv), 38), g.word19) << "Sv " << g.sv;
}

INSTANTIATE_TEST_SUITE_P(Platforms, FrontK8Frame, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? std::string("Wrn") : std::string("Qc"); });

}  // namespace
