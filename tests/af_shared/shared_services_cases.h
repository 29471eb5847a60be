// One table of cases for the host services both AF libraries take from the
// shared rules, run by each library's test executable on its own host layout
// (the two libraries' objects cannot share one binary). `L` is the layout
// adapter of one library: built for a chip type, it links a fake host, sets
// the host's values and calls the library's services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace sharedcases {

struct ServiceCase {
  uint32_t chip;
  uint32_t shooting_mode;
  int lumora;
  uint32_t qc_flash, wrn_flash;
  int flash;
  uint32_t wrn_factory, qc_factory, factory;
  uint8_t cal_factory, cal_paf_valid;
  uint16_t host_validity, validity;
  float gyro[3];  // stored rate magnitudes
  uint8_t gyro_reliability;
};

inline constexpr ServiceCase kServiceCases[] = {
    // chip 0 (Wrn): scene 124 is the Lumora depth mode; the Wrn words answer.
    {0, 124, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, {0.5f, 0.0f, 0.0f}, 1},
    {0, 21, 0, 0, 1, 1, 0, 1, 0, 0, 0, 2, 0, {0.0f, 0.0f, 0.0f}, 2},
    // chip 1 (QC): scene 21; the QC words answer.
    {1, 21, 1, 1, 0, 1, 0, 1, 1, 0, 1, 2, 2, {3.0f, 3.0f, 3.0f}, 1},
    {1, 124, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, {3.5f, 0.0f, 0.0f}, 2},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, {1234.2f, 1234.9f, 1234.0f}, 2},
    // Another chip type has no platform words.
    {2, 21, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 1, {0.0f, 0.0f, 0.1f}, 1},
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, {1234.0f, 1234.0f, 0.0f}, 2},  // one axis sampled
};

template <class L>
void RunServiceCases() {
  int row = 0;
  for (const ServiceCase& c : kServiceCases) {
    SCOPED_TRACE(testing::Message() << "row " << row++ << " chip " << c.chip);
    L l(c.chip);
    l.SetHost(c.shooting_mode, c.qc_flash, c.wrn_flash, c.wrn_factory, c.qc_factory, c.host_validity);
    l.SetCal(c.cal_factory, c.cal_paf_valid);
    EXPECT_EQ(l.Lumora(), c.lumora);
    EXPECT_EQ(l.Flash(), c.flash);
    EXPECT_EQ(l.Factory(), c.factory);
    EXPECT_EQ(l.Validity(), c.validity);
    EXPECT_EQ(l.GyroReliability(c.gyro), c.gyro_reliability);
  }
}

// APEX intake and the debug ring reset, the same on every chip type.
template <class L>
void RunApexAndDebugQueue() {
  struct Apex {
    int16_t bv;
    uint32_t frame_time_us;
    int bv_level;  // -1: a class of the bright scenes (below 2)
    int32_t fps;
  } cases[] = {{1000, 33333, -1, 30}, {0, 100000, -1, 10}, {-1, 0, 2, 0}, {-700, 50000, 2, 20}, {-701, 66666, 3, 15}};
  L l(0);
  for (const Apex& a : cases) {
    const auto apex = l.Apex(a.bv, a.frame_time_us);
    if (a.bv_level < 0) EXPECT_LT(apex.bv_level, 2) << a.bv;
    else EXPECT_EQ(apex.bv_level, a.bv_level) << a.bv;
    EXPECT_EQ(apex.fps, a.fps) << a.frame_time_us;
  }
  EXPECT_EQ(l.DebugTailAfterReset(4), 0);
}

// Manual move of code 200: slot 0 on Wrn, slot 1 (with the context) on QC,
// then the lens position; on another chip type nothing moves and only the
// front still writes the position. `L::kPositionOnOtherChips` says which.
struct MoveResult {
  size_t wrn_moves, qc_moves;
  int64_t code;
  uint16_t lens_position;
};
template <class L>
void RunManualMoveCases() {
  for (uint32_t chip : {0u, 1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "chip " << chip);
    L l(chip);
    const MoveResult r = l.ManualMove(200);
    EXPECT_EQ(r.wrn_moves, chip == 0 ? 1u : 0u);
    EXPECT_EQ(r.qc_moves, chip == 1 ? 1u : 0u);
    if (chip < 2) EXPECT_EQ(r.code, 200);  // as given, not doubled on Wrn
    EXPECT_EQ(r.lens_position, chip < 2 || L::kPositionOnOtherChips ? 200 : 0);
  }
}

}  // namespace sharedcases
