// Focus-value curve helpers of the front contrast scan: trend, scan
// direction, next lens position, equiangular peak estimate and the lens code
// at the AF window's exposure. The layout-free cores are the rear's shared
// rules; the front's own steps (zero-step walk, zero and flat FV cases, the
// timing without interpolation) are written here.
#include <cmath>

#include "front_engine.h"

using namespace front_host;

namespace {

int32_t CurrentLens() { return front_get_g_lens_position(2); }
int32_t Bv() { return front_get_g_apex_data().bv; }

// Zero-step index toward infinity: the walk over repeated entries stops at
// index 0, and the sweep never goes below index 10.
int ZeroStepToInfinity(const int32_t* table, int i, int n) {
  if (i < 11) return -1;
  for (int steps = 0; steps < n && i > 0 && table[i - 1] == table[i]; ++steps) --i;
  return i < 12 ? 10 : i - 1;
}

// Zero-step index toward macro: repeated entries are skipped inside the table.
int ZeroStepToMacro(const int32_t* table, int i, int n) {
  if (i >= n) return n;
  if (n < 1) return i + 1 < n ? i + 1 : n;
  int k = 0;
  while (k < n && i + 1 + k <= n && table[i + 1 + k] == table[i + k]) ++k;
  return i + k + 1 < n ? i + k + 1 : n;
}

}  // namespace

int Front_CheckFvContinuousTrend(const uint64_t* fv, int16_t first, int16_t count) {
  return afshared::FvContinuousTrend(fv, first, count);
}

int Front_GetFvIncreaseCount(const uint64_t* fv, uint8_t from, uint8_t to) {
  return afshared::FvIncreaseCount(fv, from, to);
}

int Front_GetFvDecreaseCount(const uint64_t* fv, uint8_t from, uint8_t to) {
  return afshared::FvDecreaseCount(fv, from, to);
}

// No lens offset is applied to a contrast goal.
int32_t Front_GetCompensatedOffsetPosition() { return 0; }

void Front_ChangeScanDirection(uint8_t* direction) {
  if (direction == nullptr) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : direction is NULL!!\n", "Front_ChangeScanDirection", __LINE__);
    return;
  }
  *direction = afshared::NextScanDirection(*direction);
}

int32_t Front_DecideNextLensPosition(const int32_t* table, int32_t step, uint8_t* direction, uint16_t count) {
  if (table == nullptr || direction == nullptr) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Variable address is NULL(tbl = %p, dir = %p)!! Pan position return!!\n",
                 "Front_DecideNextLensPosition", __LINE__, static_cast<const void*>(table),
                 static_cast<void*>(direction));
    return static_cast<int32_t>(front_get_g_cal_data().far_code);
  }
  const int32_t cur = CurrentLens();
  if (step != 0) return afshared::StepLensPosition(table, step, *direction, count, cur);
  if (count == 0) return -1;
  int i = Front_GetEflIndex(cur, front_get_g_af_method());
  if (i < 0) return -1;
  // The lookup searches only the first 17 CDAF entries and answers 0 above
  // them, while the sweep may run to entry 23: a lens past entry 16 is placed
  // among the entries the sweep steps along, so the step goes on from there
  // instead of jumping back to the far end. A lens above all of them (a narrow
  // range after a search that ended higher) sits just above the last one.
  if (i == 0 && cur > table[0]) {
    i = Front_NearestLocusIndex(table, count, cur);
    if (i == 0) i = count;
  }
  const int n = count - 1;
  int index = i > n ? n : i;
  // Above the range, the step toward infinity is the range's last entry.
  if (*direction == FRONT_SCAN_TO_INFINITY) index = i > n ? (i < 11 ? -1 : n) : ZeroStepToInfinity(table, i, n);
  else if (*direction == FRONT_SCAN_TO_MACRO) index = ZeroStepToMacro(table, i, n);
  if (index < 0 || index > n) return -1;
  return afshared::LocusCodeOrNone(table[index]);
}

void Front_EstimatePeakPositionByEquiangular(const int32_t* positions, const uint64_t* fv, int32_t buf_size,
                                             uint16_t frame_cnt, _FrontPeakInfo* peak) {
  peak->fv = 1;
  if (frame_cnt < 2 || frame_cnt >= buf_size) {
    peak->position = FRONT_PEAK_BAD_INPUT;
    FRONT_AF_LOG("[VRL_AF_ERR] Frame Count Error!! (frame_cnt = %d, buf_size = %d) [%s (line %d)]\n", frame_cnt,
                 buf_size, "Front_EstimatePeakPositionByEquiangular", __LINE__);
    return;
  }
  const int64_t d = static_cast<int64_t>(fv[frame_cnt - 2]);
  const int64_t e = static_cast<int64_t>(fv[frame_cnt - 1]);
  const int64_t f = static_cast<int64_t>(fv[frame_cnt]);
  if (d == 0 || e == 0 || f == 0) {
    peak->position = FRONT_PEAK_BAD_INPUT;
    if (Bv() >= -699)
      FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Edge Value Error!! (%lld, %lld, %lld)\n",
                   "Front_EstimatePeakPositionByEquiangular", __LINE__, static_cast<long long>(d),
                   static_cast<long long>(e), static_cast<long long>(f));
    return;
  }
  afshared::EstimatePeakEquiangular(positions, fv, buf_size, frame_cnt, peak);
  const bool bracketed = d <= e && e > f && positions[frame_cnt - 1] != positions[frame_cnt - 2] &&
                         positions[frame_cnt - 1] != positions[frame_cnt];
  if (!bracketed) return;
  // A top flat to within 1e-7 carries no position.
  const int64_t lo = d < f ? d : f;
  if (lo >= static_cast<int64_t>(0.9999999 * static_cast<double>(e))) {
    peak->position = FRONT_PEAK_FLAT_TOP;
    peak->fv = 1;
  }
}

namespace {

struct FrontLineTiming {
  double line_ms, offset_ms;
  bool fixed_frame;  // the frame time is taken as 33333 us
};

// Per-line readout time and lens-move offset by platform and sensor mode.
FrontLineTiming LineTimingFor(uint32_t chip, int ratio, int32_t frame_time_us) {
  const bool full = ratio == 1 || ratio == 5;
  const bool fast = full && frame_time_us < 20000;
  if (chip != FRONT_CHIP_WRN) {
    if (fast) return {0.00631, 3, true};
    if (full) return {0.01376, 12, false};
    if (ratio == 2 || ratio == 6) return {0.01032, 12, false};
    if (ratio == 3 || ratio == 7) return {0.0159, 12, false};
    return {0.01038, 12, false};
  }
  if (fast) return {0.00581, 0, true};
  if (full) return {0.01263, 8, false};
  if (ratio == 3 || ratio == 7) return {0.01431, 8, false};
  return {0.00993, 8, false};
}

}  // namespace

// The front takes the current lens code wherever the move overlaps the
// window readout (the rear interpolates there).
int32_t Front_GetCafMvExpoPosition(const _FrontMovingLensCompParam* t) {
  const FrontLineTiming lt = LineTimingFor(Front_GetChipType(), Front_GetSensorRatio(), t->frame_time_us);
  const double frame_us = lt.fixed_frame ? 33333.0 : static_cast<double>(t->frame_time_us);
  const double exposure_ms = t->exposure_time_us / 1000.0;
  const double line = exposure_ms >= 33.332 ? lt.line_ms : t->line_time_ms;
  if (t->prev_position == t->curr_position && t->curr_position == t->curr_position2) return t->prev_position;
  const double move_end = lt.line_ms * t->move_line + (lt.offset_ms + 4.5);
  const double move_start = move_end - frame_us / 1000.0;
  const double win_start = line * t->win_first_line - exposure_ms;
  const double win_end = line * t->win_last_line;
  const bool zero_height = line * t->win_last_line - line * t->win_first_line == 0.0;
  const int32_t lens = CurrentLens();
  if (move_start < win_start) {
    if (move_end < win_start) return lens;
    if (move_end < win_end && zero_height) return t->curr_position2;
    return lens;
  }
  if (win_end >= move_end || win_end < move_start) return lens;
  return zero_height ? t->curr_position : lens;
}
