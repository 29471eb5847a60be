// Locus tables built at boot and the slot lookups over them.
#include <gtest/gtest.h>

#include <memory>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"

using fakehost::AfHost;

namespace {

class Locus : public ::testing::TestWithParam<uint32_t> {
 protected:
  // Boots `cam` with 9-bit calibration codes (doubled for Wrn).
  void Boot(int cam, uint32_t far_code, uint32_t middle, uint32_t near_code) {
    // The library keeps every linked table: the camera's host lives to the end of the test.
    hosts[cam] = std::make_unique<AfHost>(cam, GetParam());
    AfHost* host = hosts[cam].get();
    const uint32_t k = GetParam() == 0 ? 2 : 1;
    host->SetCalibration(far_code * k, middle * k, near_code * k);
    if (cam == 1 && GetParam() == 1) host->cal.near_code = middle;  // QC tele: 50 cm code at offset 16
    ASSERT_EQ(AfLib_AfTableLink(host->func(), host->ref(), cam), 1);
    ASSERT_EQ(AfLib_BootingInit(cam), 1);
  }
  std::unique_ptr<AfHost> hosts[2];
};

INSTANTIATE_TEST_SUITE_P(Platforms, Locus, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(Locus, WideTableThroughItsAnchors) {
  Boot(0, 100, 250, 400);
  for (const auto* t : {g_cdaf_locus_table[0], g_hcaf_locus_table[0]}) {
    EXPECT_EQ(t[24], 100);
    EXPECT_EQ(t[41], 400);
    EXPECT_EQ(t[20], 73);  // trunc(400 - 302 * 300 / 277 + 0.5)
    EXPECT_EQ(t[19], 70);
    EXPECT_EQ(t[8], 37);
    EXPECT_EQ(t[7], 33);   // one extra code per slot from here
    EXPECT_EQ(t[0], 0);    // 73 - 60 - 15 is below 1
    EXPECT_EQ(t[46], 511); // the macro end passes 511
  }
  EXPECT_EQ(g_rich_locus_table[0][24], 100);
  EXPECT_EQ(g_rich_locus_table[0][41], 400);
  for (int i = 1; i < kRichLocusSlots; ++i) EXPECT_GE(g_rich_locus_table[0][i], g_rich_locus_table[0][i - 1]);
}

TEST_P(Locus, TeleTableUsesFarAndMiddle) {
  Boot(1, 150, 300, 0);
  EXPECT_EQ(g_cdaf_locus_table[1][22], 150);
  EXPECT_EQ(g_cdaf_locus_table[1][29], 300);
  EXPECT_EQ(g_cdaf_locus_table[1][19], g_cdaf_locus_table[1][20] - 5);
}

TEST_P(Locus, FactoryCameraGetsFixedAnchors) {
  Boot(1, 0, 300, 0);  // missing far code: factory AF
  for (const auto* t : {g_cdaf_locus_table[1], g_hcaf_locus_table[1], g_rich_locus_table[1]}) {
    EXPECT_EQ(t[22], 120);
    EXPECT_EQ(t[29], 300);
  }
}

TEST_P(Locus, BootingOneCameraLeavesTheOther) {
  Boot(0, 100, 250, 400);
  const int32_t wide20 = g_cdaf_locus_table[0][20];
  Boot(1, 150, 300, 0);
  EXPECT_EQ(g_cdaf_locus_table[0][20], wide20);
}

TEST_P(Locus, SlotLookups) {
  Boot(0, 100, 250, 400);
  const int32_t* t = g_cdaf_locus_table[0];
  ASSERT_EQ(t[24], 100);
  const int32_t mid = (t[24] + t[25]) / 2;
  const bool exact_half = (t[24] + t[25]) % 2 == 0;
  struct Case {
    int code, table, slot;
  };
  const Case cases[] = {
      {0, 1, 0},                          // below 1
      {100, 9, 0},                        // no such table
      {t[24], 1, 24},
      {t[24] + 1, 1, 24},
      {mid, 1, exact_half ? 25 : 24},     // a tie goes to the higher slot
      {t[1], 1, 1},
      {600, 1, 46},                       // past the macro end: the last slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetEflIndex(0, c.code, c.table), c.slot);
  }
  EXPECT_EQ(GetLensPosFromEflIndex(0, 100, 1), t[46]);
  EXPECT_EQ(GetLensPosFromEflIndex(0, 100, 3), g_rich_locus_table[0][58]);
  EXPECT_EQ(GetLensPosFromEflIndex(0, -1, 1), 0);
  EXPECT_EQ(GetLensPosFromEflIndex(0, 24, 4), 0);
}

TEST(LocusDistance, SlotOfRealDistance) {
  struct Case {
    int cm, slot;
  };
  const Case cases[] = {{55, 28}, {57, 27}, {2000, 16}, {1750, 17}, {5, 0}, {6, 45}, {2001, 0}, {0, 0}, {-3, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetEflIndexOfRealDistance(0, c.cm, 2), c.slot) << c.cm;
}

}  // namespace
