// The AP windows and filter as a host sees them through the loaded library:
// algorithm init in normal AF hands the windows and the filter settings over
// the platform's slots.
#include <gtest/gtest.h>

#include <cstring>

#include "host/af_host.h"

using fakehost::AfHost;
using fakehost::AfLibrary;

namespace {

struct Case {
  uint32_t W, H;
  int16_t bv;
  uint16_t w0[4];
};
const Case kCases[] = {
    {4032, 3024, 0, {1776, 1272, 2256, 1752}},
    {4032, 3024, -1, {1696, 1192, 2336, 1832}},
    {2016, 1512, 0, {888, 636, 1128, 876}},
};

class RoiThroughLibrary : public ::testing::TestWithParam<std::tuple<Case, uint32_t>> {};

TEST_P(RoiThroughLibrary, AlgorithmInitSendsWindowsAndFilter) {
  const auto& [c, chip] = GetParam();
  AfLibrary lib;
  AfHost host(0, chip);
  host.v.crop_width = c.W;
  host.v.crop_height = c.H;
  host.v.zoom_width = static_cast<uint16_t>(c.W);
  host.v.zoom_height = static_cast<uint16_t>(c.H);
  host.v.apex[3] = c.bv;
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(lib.BootingInit(0), 1);
  host.ClearCalls();
  lib.AlgorithmInit(0);
  if (chip == 0) {
    const auto roi = host.CallsTo(6);
    ASSERT_EQ(roi.size(), 1u);
    EXPECT_EQ(roi[0].args[1], 2);
    ASSERT_EQ(roi[0].data.size(), 16u);
    EXPECT_EQ(std::memcmp(roi[0].data.data(), c.w0, 8), 0);
    const auto filter = host.CallsTo(7);
    ASSERT_EQ(filter.size(), 1u);
    ASSERT_EQ(filter[0].data.size(), 320u);
    EXPECT_EQ(filter[0].data[184] | filter[0].data[185] << 8, 100);
  } else {
    const auto roi = host.CallsTo(8);
    ASSERT_EQ(roi.size(), 1u);
    EXPECT_EQ(roi[0].args[0], reinterpret_cast<int64_t>(host.v.stats73));
    uint32_t header[3];
    std::memcpy(header, roi[0].data.data(), sizeof header);
    EXPECT_EQ(header[0], 1u);
    EXPECT_EQ(header[1], 1u);
    EXPECT_EQ(header[2], 17u);
    EXPECT_EQ(host.qc_roi_records[0].x, c.w0[0]);
    EXPECT_EQ(host.qc_roi_records[0].y, c.w0[1]);
    EXPECT_EQ(host.qc_roi_records[0].width_minus_1, ((c.w0[2] - c.w0[0]) / 4u & ~1u) - 1);
    ASSERT_EQ(host.CallsTo(9).size(), 1u);
    EXPECT_EQ(host.qc_filter.filter[0].level.level, 200u);
    EXPECT_EQ(host.qc_filter.gamma.count, 32u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoiThroughLibrary, ::testing::Combine(::testing::ValuesIn(kCases),
                                                                      ::testing::Values(0u, 1u)));

}  // namespace
