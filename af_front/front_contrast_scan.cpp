// Arithmetic of the front contrast scan: FV intake and window choice, peak
// search and validity, the valid-peak ratio, the fake-peak reset, the
// reversal test, the error-end checks, the next step, the full scan and the
// scan range. Every per-frame buffer is read and written inside its 80 entries.
#include <cmath>
#include <cstring>

#include "front_engine.h"

using namespace front_host;

// Records contrast values along a lens sweep and decides when a peak has been passed, when to turn
// round and when to give up. Front_SaveContrastStatsValueToBuffer must run first in a frame,
// because the peak search reads the values, extremes and positions it stores.
// Front_FindContrastValidPeak then estimates and checks a peak and, on success, ends the scan. The
// turn, limit and error checks are separate calls that work on the same _FrontAfLibVariable,
// passing on requests through its counters and outcomes through stage and error_end_kind.
// Front_MoveToNextLensPosition makes the next step, while Front_RunContrastFullScan is a sweep of
// its own with a fixed step.
_FrontAfLibVariable Front_AfLibVar{};

namespace {

// The largest 64-bit value, so that the first real FV becomes the minimum.
constexpr uint64_t kNoMin = ~0ull;

int32_t Lens() { return front_get_g_lens_position(2); }
int32_t Bv() { return front_get_g_apex_data().bv; }
int Slot(int32_t i) { return afshared::FrameSlot(i, kFrontScanFrames); }
// CDAF entry by index, held inside the table.
int32_t Cdaf(int32_t i) { return front_g_cdaf_locus_table[i < 0 ? 0 : (i >= kFrontCdafLocus ? kFrontCdafLocus - 1 : i)]; }
bool FaceValid() { return front_get_g_face_data().flag == 1; }
bool Qc() { return Front_GetChipType() == FRONT_CHIP_QC; }

// The offset is in bytes. Copying avoids assuming that the host record is aligned for 64-bit
// reads.
uint64_t ReadU64(const void* base, size_t offset) {
  uint64_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

// Drops the main peak but leaves the sub peak, the extremes and the sweep counters, so the search
// continues in the same sweep.
void ResetMainPeak(_FrontAfLibVariable* p) {
  p->main_peak_state = FRONT_PEAK_NONE;
  p->main_peak_position = 0;
  p->edge_decrease_cnt = 0;
  p->main_peak_fv = 0;
}

void ResetExtremes(_FrontAfLibVariable* p) {
  p->max_fv = p->sub_max_fv = 0;
  p->min_fv = p->sub_min_fv = kNoMin;
  p->max_pos = p->min_pos = p->sub_max_pos = p->sub_min_pos = 0;
}

// Callers choose error_end_kind themselves before or after other state changes; this sets neither
// that value nor the lens.
void ErrorEnd(_FrontAfLibVariable* p) {
  p->scan_start_wait_cnt = 0;
  p->stage = FRONT_AF_STAGE_ERROR_END;
}

// Lives outside _FrontAfLibVariable, so clearing that structure does not undo the choice;
// Front_ResetSelectMainFv does.
bool FvWindowFlag = false;  // the sub window is used as the main one

}  // namespace

void Front_ResetSelectMainFv() { FvWindowFlag = false; }

void Front_SelectMainFv(_FrontAfLibVariable* p) {
  const int i = Slot(p->total_frame_cnt);
  // The choice is made at frame 1 and then kept, since FVs from different windows could not be
  // compared within one scan.
  if (p->total_frame_cnt == 1) {
    const int32_t bv = Bv();
    if (Qc()) {
      // On QC the choice is made anew for each scan: bv 199 selects the sub window, 200 the main
      // one.
      FvWindowFlag = bv <= 199;
      Front_EmptyPrintf(FvWindowFlag ? "[melko]USE FV_Sub : Wide Low Light of Tele [%s (line %d)] \n"
                                     : "[melko]Normal Luminance Condition : USE FV_Main [%s (line %d)] \n",
                        "Front_SelectMainFv", __LINE__);
    } else if (Front_GetChipType() == FRONT_CHIP_WRN && bv < 200) {
      // Brighter scenes on Wrn keep the earlier choice.
      FvWindowFlag = true;
    }
  }
  // Swaps the stored values themselves, so later code can read fv_main without knowing which
  // window was chosen.
  if (FvWindowFlag) {
    const uint64_t m = p->fv_main[i];
    p->fv_main[i] = p->fv_sub[i];
    p->fv_sub[i] = m;
  }
}

void Front_SaveContrastStatsValueToBuffer(_FrontAfLibVariable* p) {
  const int32_t i = p->total_frame_cnt;
  // A frame outside 0 to 79 stores nothing, and the previous and current values stay those of the
  // last stored frame.
  if (i < 0 || i >= kFrontScanFrames) return;
  const uint32_t chip = Front_GetChipType();
  if (chip == FRONT_CHIP_QC) {
    uint64_t sum = 0;
    // Adds 16 values of 8 bytes, the last at byte 6864. The sum saturates instead of wrapping, and
    // a missing record counts as 0. Both windows receive the same sum on this chip.
    if (const void* stats = QcStatsRecord())
      for (int k = 0; k < 16; ++k) sum = afshared::SaturatingAdd(sum, ReadU64(stats, 6744 + 8 * k));
    p->fv_main[i] = p->fv_sub[i] = sum;
    Front_EmptyPrintf("[VRL_Meta] %s (line %d) : QC AP Stats   main / sub ( %lld, %lld )\n",
                      "Front_SaveContrastStatsValueToBuffer", __LINE__, static_cast<long long>(sum),
                      static_cast<long long>(sum));
  } else if (chip == FRONT_CHIP_WRN) {
    const void* stats = WrnCdafStats();
    p->fv_main[i] = stats ? ReadU64(stats, 24) : 0;
    p->fv_sub[i] = stats ? ReadU64(stats, 40) : 0;
    Front_EmptyPrintf("%s (line %d) : WRN AP Stats   main / sub ( %lld, %lld )\n", "Front_SaveContrastStatsValueToBuffer",
                      __LINE__, static_cast<long long>(p->fv_main[i]), static_cast<long long>(p->fv_sub[i]));
  }
  // On QC the divisor 16 turns the sum of 16 values into their mean. Wrn uses the exposure-based
  // normaliser, so SetFvNormalizeValue has to have run before.
  const float divisor = chip == FRONT_CHIP_QC ? 16.0f : Front_GetFvNormalizeValue();
  p->fv_main[i] = afshared::SaturateToInt<uint64_t>(static_cast<float>(p->fv_main[i]) / divisor);
  p->fv_sub[i] = afshared::SaturateToInt<uint64_t>(static_cast<float>(p->fv_sub[i]) / divisor);
  // Must stay between the scaling and the extremes: the maxima and the previous and current values
  // below have to refer to the window that was chosen.
  Front_SelectMainFv(p);
  p->lens_pos[i] = p->lens_pos_b[i] = Lens();
  // Restarts the extremes at frame 2, so values from frames 0 and 1 do not count as a maximum or
  // minimum.
  if (i == 2) ResetExtremes(p);
  // Bit 0 of the result reports a new main maximum, bit 1 a new sub maximum. The frame of each is
  // counted from the start of the sweep, not of the scan.
  const int fresh = afshared::UpdateFvExtremes(*p, i);
  if (fresh & 1) p->max_frame = p->scan_frame_cnt;
  if (fresh & 2) p->sub_max_frame = p->scan_frame_cnt;
  // Frame 0 has no predecessor and uses itself, so it shows neither a rise nor a fall.
  const int prev = i > 0 ? i - 1 : 0;
  p->prev_fv_main = p->fv_main[prev];
  p->prev_fv_sub = p->fv_sub[prev];
  p->curr_fv_main = p->fv_main[i];
  p->curr_fv_sub = p->fv_sub[i];
}

int32_t Front_GetContrastGoalPosition(const _FrontAfLibVariable* p) {
  // Depends on the numeric order of the peak states: FRONT_PEAK_SUB_GOAL and higher values select
  // the sub peak.
  return p->main_peak_state < FRONT_PEAK_SUB_GOAL ? p->main_peak_position : p->sub_peak_position;
}

bool Front_FindContrastValidPeak(_FrontAfLibVariable* p) {
  // Position 0 means no estimate, since the validity check wants at least 1. Presetting it keeps
  // an estimate from an earlier frame from being used again.
  p->main_peak_estimate = {0, 1};
  p->sub_peak_estimate = {0, 1};
  if (p->scan_frame_cnt == 0) return false;
  const uint16_t n = static_cast<uint16_t>(p->total_frame_cnt < 0 ? 0 : p->total_frame_cnt);
  Front_EstimatePeakPositionByEquiangular(p->lens_pos_b, p->fv_main, kFrontScanFrames, n, &p->main_peak_estimate);
  Front_EstimatePeakPositionByEquiangular(p->lens_pos_b, p->fv_sub, kFrontScanFrames, n, &p->sub_peak_estimate);
  // The contrast method passes 0 and gets the full test for a drop after the peak. Other methods
  // pass 2 and accept the first main peak. Both 0 and -1 mean that no goal was found.
  if (CheckContrastPeakValidity(p, front_get_g_af_method() == AF_METHOD_CONTRAST ? 0 : 2) < 1) return false;
  // Slow motion leaves the lens where it is and holds. Otherwise the lens goes to the chosen peak
  // plus the compensation offset.
  if (p->flag_slow_motion) {
    p->stage = FRONT_AF_STAGE_SLOW_MOTION_HOLD;
  } else {
    front_set_g_lens_position(Front_GetContrastGoalPosition(p) + Front_GetCompensatedOffsetPosition());
    p->stage = FRONT_AF_STAGE_COMPLETED;
  }
  Front_EmptyPrintf("[melko_test] %s (line %d) stage (%d)\n", "Front_FindContrastValidPeak", __LINE__, p->stage);
  p->scan_start_wait_cnt = 0;
  return true;
}

int32_t CheckContrastPeakValidity(_FrontAfLibVariable* p, int32_t scan) {
  const int i = Slot(p->total_frame_cnt);
  const int32_t bv = Bv(), lens = Lens();
  // Runs before the main peak is examined, so a main peak found in the same frame can still take
  // over from a sub peak. The condition limits it to bv 999 or less and positions below table
  // entry 13.
  afshared::UpdateSubFvPeak(*p, bv <= 999 && lens < Cdaf(13));
  // A sub peak counts as passed once the sub FV has dropped more than 5 percent below its maximum,
  // for example from 1000 to 940.
  if (bv <= 999 && p->sub_peak_position >= 1 &&
      static_cast<float>(p->fv_sub[i]) < 0.95f * static_cast<float>(p->sub_max_fv)) {
    if (p->main_peak_state != FRONT_PEAK_MAIN) p->main_peak_state = FRONT_PEAK_SUB_GOAL;
    Front_EmptyPrintf("[melko_test] Find New Sub Peak!! Update Peak Information. prev_peak (%d,%lld) new_peak (%d,%lld) \n",
                      p->sub_peak_position, static_cast<long long>(p->sub_peak_fv), p->sub_peak_position,
                      static_cast<long long>(p->sub_peak_fv));
  }
  // A known main peak is replaced only if the previous frame's FV is higher. The peak is booked on
  // the previous frame, because a peak shows up one step after it was passed.
  if (p->main_peak_estimate.position >= 1 && (scan != 0 || p->scan_frame_cnt >= 1) &&
      (p->main_peak_state != FRONT_PEAK_MAIN || p->prev_fv_main > p->main_peak_fv)) {
    p->main_peak_position = p->main_peak_estimate.position;
    p->main_peak_fv = p->prev_fv_main;
    p->main_peak_state = FRONT_PEAK_MAIN;
    p->edge_decrease_cnt = 0;
    p->peak_frame = i > 0 ? i - 1 : 0;
    p->extra_frame_cnt = 0;
  }
  // A scan of another type takes the first main peak as it is.
  if (scan != 0 && p->main_peak_state == FRONT_PEAK_MAIN) return p->main_peak_position;
  // Without a main peak the result is -1 if the sweep should turn and 0 if it should go on. The
  // turn itself is made later by Front_CheckContrastFvDecreseCondition.
  if (p->main_peak_position < 1) return CheckContrastNeedToChangeScanDirection(p) ? -1 : 0;
  const double ratio = Front_DetermineContrastValidPeakRatio(p);
  if (Front_CheckContrastResetMainPeakForWideMacro(p)) return 0;
  // Below code 400 one more frame is awaited before a peak is judged; if the FV is still rising
  // then, the peak is dropped. From 400 upwards there is no wait.
  if (p->extra_frame_cnt < (lens < 400 ? 1 : 0)) {
    if (p->curr_fv_main > p->prev_fv_main) ResetMainPeak(p);
    Front_EmptyPrintf("[melko] wait 1 more frame \n");
    ++p->extra_frame_cnt;
    return 0;
  }
  // The FV must fall below this share of the value at the peak frame. With a ratio of 85 and a
  // peak of 1000 the bound is 850, so 840 confirms the peak and 860 does not.
  const uint64_t bound =
      afshared::SaturateToInt<uint64_t>(ratio / 100.0 * static_cast<double>(p->fv_main[Slot(p->peak_frame)]));
  if (p->fv_main[i] < bound) {
    Front_EmptyPrintf("[melko_test] Find Valid Peak (%d) !! \n", p->main_peak_position);
    return p->main_peak_position;
  }
  // A peak that is not confirmed in time is dropped. The count starts at 0 when the peak is taken
  // and includes the waiting frame, so with a limit of 3 the fourth check drops it, and with 6 the
  // seventh.
  const int32_t limit = bv < 0 || p->flag_slow_motion ? 6 : 3;
  if (p->extra_frame_cnt++ >= limit) ResetMainPeak(p);
  return 0;
}

double Front_DetermineContrastValidPeakRatio(_FrontAfLibVariable* p) {
  const int i = Slot(p->total_frame_cnt);
  const int peak = Slot(p->peak_frame);
  // Counts the rises up to the peak and, below, the falls after it. The casts to 8 bits lose
  // nothing, because slots lie under 80.
  const int inc = Front_GetFvIncreaseCount(p->fv_main, static_cast<uint8_t>(Slot(p->peak_search_start)),
                                           static_cast<uint8_t>(peak));
  const int dec = Front_GetFvDecreaseCount(p->fv_main, static_cast<uint8_t>(peak), static_cast<uint8_t>(i));
  const int e = Front_GetEflIndex(p->main_peak_position, front_get_g_af_method());
  const int32_t bv = Bv(), lens = Lens();
  const bool to_infinity = p->scan_direction == FRONT_SCAN_TO_INFINITY;
  double base;
  // The base is the drop in percent asked for when rises and falls add up to 3; longer runs shrink
  // it in the formula below.
  if (front_get_g_apex_data().fps == 240) base = Qc() && lens <= Cdaf(12) && to_infinity ? 10 : 7;
  else if (bv < -700) base = 7;
  else if (bv > 100 && to_infinity) base = lens < Cdaf(10) ? 3 : 15;
  else base = 15;
  double ratio;
  // Without a maximum the quotient becomes 1, which avoids dividing by 0 and fails the 0.95 test.
  const double min_over_max =
      p->max_fv == 0 ? 1.0 : static_cast<double>(p->min_fv) / static_cast<double>(p->max_fv);
  if (e >= 15 && to_infinity) {
    ratio = 85;
  } else if (p->lens_pos[peak] != p->max_pos) {
    // The peak frame is not where the highest FV was seen, so the larger drop of 15 percent is
    // demanded.
    ratio = 85;
  } else if (p->flag_slow_motion && inc >= 3 && min_over_max < 0.95 && !FaceValid() && to_infinity &&
             Cdaf(0) <= lens && lens <= Cdaf(12)) {
    // A drop of just half a percent confirms the peak here. It takes three rises, a clear spread
    // between minimum and maximum, and no valid face.
    ratio = 99.5;
    Front_EmptyPrintf("[melko]%s (line %d) YaHo~!! inc_count(%d), min/max(%.2f)\n",
                      "Front_DetermineContrastValidPeakRatio", __LINE__, inc, min_over_max);
  } else if (Qc() && dec >= 2 && Front_CheckTripodFlag() == 1 && bv < -1000) {  // the test takes a gyro sample
    ratio = 99;
    Front_EmptyPrintf("[dunre] %s (line %d) 5 lux noise chart condition!! valid_peak_ratio = %d\n",
                      "Front_DetermineContrastValidPeakRatio", __LINE__, 99);
  } else {
    // Each further rise or fall halves the required drop. With base 15, a count of 3 gives 85, 4
    // gives 92.5 and 5 gives 96.25; 6 would give 98.1 and is held at 97.
    ratio = 100.0 - std::ldexp(base, -(inc + dec - 3));
    ratio = ratio < 85 ? 85 : (ratio > 97 ? 97 : ratio);
  }
  Front_EmptyPrintf("[melko_test] %s (line %d) valid_peak_ratio = (%d %) , peak_count (%d) \n",
                    "Front_DetermineContrastValidPeakRatio", __LINE__, static_cast<int>(ratio), inc + dec);
  return ratio;
}

bool Front_CheckContrastResetMainPeakForWideMacro(_FrontAfLibVariable* p) {
  const int32_t lens = Lens();
  // Describes a peak seen right after turning round at the lens end, code 511, while the lens is
  // still near it. The border is table entry 13, or 12 when bv is below -300. Dropping the peak
  // lets the sweep go on towards infinity.
  const bool fake = GetPafStatsValidity() == 1 && p->dir_change_cnt != 0 &&
                    p->lens_pos[Slot(p->peak_search_start)] == 511 && p->scan_direction == FRONT_SCAN_TO_INFINITY &&
                    lens > (Bv() >= -300 ? Cdaf(13) : Cdaf(12));
  if (!fake) return false;
  ResetMainPeak(p);
  Front_EmptyPrintf("[melko_test] %s (line %d) Reset Main Peak : fake peak near macro\n",
                    "Front_CheckContrastResetMainPeakForWideMacro", __LINE__);
  return true;
}

bool CheckContrastNeedToChangeScanDirection(_FrontAfLibVariable* p) {
  const int i = Slot(p->total_frame_cnt);
  const int d = Front_GetFvDecreaseCount(p->fv_main, static_cast<uint8_t>(Slot(p->peak_search_start)),
                                         static_cast<uint8_t>(i));
  const uint64_t cur = p->fv_main[i];
  // The FV before the run of falls. The current value stands in if that frame would lie before the
  // buffer, which makes the quotient harmless for nonzero values.
  const uint64_t back = i - d < 0 ? cur : p->fv_main[i - d];
  // Exactly two falls turn the sweep only if more than 15 percent was lost, as from 1000 to 840.
  // Otherwise three falls are needed in the first sweep, and four once the direction has changed.
  const bool a = d == 2 ? static_cast<double>(cur) / static_cast<double>(back) < 0.85
                        : d > (p->dir_change_cnt != 0 ? 3 : 2);
  const bool b = p->scan_frame_cnt >= 5 && Lens() < Cdaf(10) && p->scan_direction == FRONT_SCAN_TO_INFINITY &&
                 Front_CheckFvContinuousTrend(p->fv_main, static_cast<int16_t>(i), static_cast<int16_t>(i)) == 1;
  if (!a && !b) return false;
  Front_EmptyPrintf("[melko_test] Change Direction Cond [%d, %d, %d] !! curr_lens_pos = %d [%s (line %d)] \n", a, b, d,
                    Lens(), "CheckContrastNeedToChangeScanDirection", __LINE__);
  p->main_peak_fv = 0;
  // This counter is the request to turn that Front_CheckContrastFvDecreseCondition picks up.
  ++p->edge_decrease_cnt;
  return true;
}

// Begins a new sweep within the same scan. The total frame count, the FV buffer and
// sub_peak_position are kept, so later error ends can still return to a sub peak found in an
// earlier sweep.
void Front_ResetContrastSweep(_FrontAfLibVariable* p) {
  p->scan_frame_cnt = 0;
  ++p->dir_change_cnt;
  p->edge_decrease_cnt = 0;
  ResetExtremes(p);
  p->main_peak_position = 0;
  p->main_peak_fv = 0;
  p->main_peak_state = FRONT_PEAK_NONE;
  p->sub_peak_fv = 0;
  p->dir_change_skip_cnt = 1;
}

void Front_CheckContrastFvDecreseCondition(_FrontAfLibVariable* p) {
  if (p->edge_decrease_cnt == 0) return;
  // The order matters: the reset clears the request, so it turns the sweep once, and raises the
  // turn count that the limit check reads afterwards.
  Front_ChangeScanDirection(&p->scan_direction);
  Front_ResetContrastSweep(p);
  p->scan_start_wait_cnt = 0;
  Front_CheckContrastExceedMaxDirChange(p);
}

void Front_CheckContrastExceedMaxDirChange(_FrontAfLibVariable* p) {
  // The contrast method may turn once and ends at the second turn; other methods may turn twice
  // and end at the third.
  if (p->dir_change_cnt <= (front_get_g_af_method() == AF_METHOD_CONTRAST ? 1 : 2)) return;
  const int s = Slot(p->peak_search_start);
  if (p->sub_peak_position >= 1) {
    p->error_end_kind = -p->sub_peak_position;
    Front_EmptyPrintf("[melko_test] %s (line %d) sub peak = (%d) !! \n", "Front_CheckContrastExceedMaxDirChange",
                      __LINE__, p->sub_peak_position);
  } else if (p->scan_direction == FRONT_SCAN_TO_INFINITY &&
             0.9 * static_cast<double>(p->fv_main[s]) > static_cast<double>(p->fv_main[Slot(s + 1)])) {
    // Reached when the FV drops more than 10 percent right after the start of the search, as from
    // 1000 to 890. The macro limit is stored as it is in Lumora mode and negated otherwise.
    // Without this case or a sub peak, error_end_kind keeps its value.
    const int32_t macro = Cdaf(p->macro_limit_index);
    p->error_end_kind = CheckLumoraMode() ? macro : -macro;
    Front_EmptyPrintf("[melko] Macro Error END - Keep Curr Position!! [%s (line %d)] \n",
                      "Front_CheckContrastExceedMaxDirChange", __LINE__);
  }
  p->stage = FRONT_AF_STAGE_ERROR_END;
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) Exceed MAX_DIRECTION_CHANGE!! (err_pos = %d)\n",
               "Front_CheckContrastExceedMaxDirChange", __LINE__, p->error_end_kind);
}

bool Front_CheckContrastMacroErrorEnd(_FrontAfLibVariable* p) {
  const int32_t i = p->total_frame_cnt;
  // The comparison below reads two frames back, so frames 0 and 1 cannot be judged.
  if (i < 2 || i >= kFrontScanFrames) return false;
  // The contrast is still climbing at the macro limit: a gain of about 5.3 percent over two frames
  // is needed, so 1000 to 1060 qualifies and 1000 to 1050 does not.
  if (!(Lens() >= Cdaf(p->macro_limit_index) && p->scan_direction == FRONT_SCAN_TO_MACRO && p->scan_frame_cnt > 2 &&
        0.95 * static_cast<double>(p->fv_main[i]) > static_cast<double>(p->fv_main[i - 2])))
    return false;
  Front_EmptyPrintf("[melko_test] Macro Error END - Keep Curr Position!! CheckFvDecrese(%d) [%s (line %d)] \n", 1,
                    "Front_CheckContrastMacroErrorEnd", __LINE__);
  p->error_end_kind = CheckLumoraMode() ? Cdaf(13) : 2;
  p->flag_scan_error = 1;
  ErrorEnd(p);
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) Preview CoarseScan Error End Condition!! (err_pos = %d)\n",
               "Front_CheckContrastMacroErrorEnd", __LINE__, p->error_end_kind);
  return true;
}

bool Front_CheckContrastPeakOnNextMacro(_FrontAfLibVariable* p) {
  const int32_t i = p->total_frame_cnt;
  if (i < 2 || i >= kFrontScanFrames) return false;
  // The middle of the last three frames must stand out from both neighbours even after losing 10
  // percent. With 1000 in the middle, both others must be below 900.
  const double mid = 0.9 * static_cast<double>(p->fv_main[i - 1]);
  if (!(Lens() == Cdaf(p->macro_limit_index - 1) && p->scan_direction == FRONT_SCAN_TO_INFINITY &&
        mid > static_cast<double>(p->fv_main[i - 2]) && mid > static_cast<double>(p->fv_main[i])))
    return false;
  Front_EmptyPrintf("[melko_test] Macro Error END - Go to MACRO Position!! [%s (line %d)] \n",
                    "Front_CheckContrastPeakOnNextMacro", __LINE__);
  p->error_end_kind = -Cdaf(p->macro_limit_index);
  p->flag_scan_error = 1;
  ErrorEnd(p);
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) Preview CoarseScan Error End Condition!! (err_pos = %d) cond(%d, %d, %d, %d)\n",
               "Front_CheckContrastPeakOnNextMacro", __LINE__, p->error_end_kind, 1, 1, 1, 1);
  return true;
}

bool Front_CheckContrastTagMinMaxEFL(_FrontAfLibVariable* p) {
  const int32_t macro = Cdaf(p->macro_limit_index), far = Cdaf(p->far_limit_index), lens = Lens();
  const int i = Slot(p->total_frame_cnt);
  // Evaluated after the sweep reset, which is possible because the reset leaves the FV buffer and
  // peak_search_start untouched.
  const auto trend = [&] {
    return Front_CheckFvContinuousTrend(p->fv_main, static_cast<int16_t>(p->peak_search_start), static_cast<int16_t>(i));
  };
  // Each limit turns the sweep; the scan ends only once the other limit was reached too.
  bool turned_at_macro = false, turned_at_far = false;
  // Reaching the limit turns the sweep in either case. If the far limit was not reached before,
  // the scan simply goes on in the new direction.
  if (lens >= macro && p->scan_direction == FRONT_SCAN_TO_MACRO) {
    Front_ChangeScanDirection(&p->scan_direction);
    Front_ResetContrastSweep(p);
    p->flag_macro_limit = 1;
    if (p->flag_far_limit != 1) return false;
    turned_at_macro = true;
    // A sub peak has priority as the place to end. Without one the FV trend decides, and if that
    // does not match, error_end_kind stays as it was.
    if (p->sub_peak_position >= 1) p->error_end_kind = -p->sub_peak_position;
    else if (trend() == 2) p->error_end_kind = CheckLumoraMode() ? Cdaf(12) : -macro;
  } else if (lens <= far && p->scan_direction == FRONT_SCAN_TO_INFINITY) {
    Front_ChangeScanDirection(&p->scan_direction);
    Front_ResetContrastSweep(p);
    p->flag_far_limit = 1;
    p->edge_decrease_cnt = 0;
    if (p->flag_macro_limit != 1) return false;
    turned_at_far = true;
    if (p->sub_peak_position >= 1) p->error_end_kind = -p->sub_peak_position;
    else if (trend() == 1) p->error_end_kind = CheckLumoraMode() ? Cdaf(12) : -macro;
    p->flag_scan_error = 1;
  }
  if (!turned_at_macro && !turned_at_far) return false;
  ErrorEnd(p);
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) Tag Min/Max!! (err_pos = %d)\n", "Front_CheckContrastTagMinMaxEFL", __LINE__,
               p->error_end_kind);
  return true;
}

bool Front_CheckContrastExceedMaxFrame(_FrontAfLibVariable* p) {
  // Ends the scan from frame 79, the last entry of the buffers. In factory mode this limit does
  // not apply.
  if (p->total_frame_cnt <= 78 || front_get_g_cal_data().factory_af_flag == 1) return false;
  const int i = Slot(p->total_frame_cnt);
  // A sub peak better than the current sub FV completes the scan successfully. The state is set to
  // FRONT_PEAK_SUB_GOAL so that Front_GetContrastGoalPosition returns the same goal.
  if (p->sub_peak_position >= 1 && p->sub_peak_fv > p->fv_sub[i]) {
    p->main_peak_state = FRONT_PEAK_SUB_GOAL;
    front_set_g_lens_position(p->sub_peak_position + Front_GetCompensatedOffsetPosition());
    p->stage = FRONT_AF_STAGE_COMPLETED;
    p->scan_start_wait_cnt = 0;
    return true;
  }
  if (p->sub_peak_position >= 1) p->error_end_kind = -p->sub_peak_position;
  ErrorEnd(p);
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) CoarseScan Max Count Error End Condition!! (err_pos = %d)\n",
               "Front_CheckContrastExceedMaxFrame", __LINE__, p->error_end_kind);
  return true;
}

void Front_MoveToNextLensPosition(_FrontAfLibVariable* p) {
  const int32_t next =
      front_get_g_af_method() == AF_METHOD_CONTRAST
          ? Front_DecideNextLensPosition(front_g_cdaf_locus_table, 0, &p->scan_direction,
                                         static_cast<uint16_t>(p->macro_limit_index + 1))
          : 0;
  // The unsigned comparison also catches negative codes, since -1 becomes a huge number. A step to
  // or below the first table entry ends the scan too, without moving the lens.
  if (static_cast<uint32_t>(next) > 511 || Cdaf(0) >= next) {
    p->error_end_kind = -Cdaf(10);
    ErrorEnd(p);
    return;
  }
  front_set_g_lens_position(next);
  // Counted after the move, so a rejected step does not lengthen the sweep.
  ++p->scan_frame_cnt;
}

void Front_RunContrastFullScan(_FrontAfLibVariable* p) {
  // Frames 0 to 3 hold the lens at the first table entry and clear the maximum, so that values
  // from before the sweep don't count.
  if (p->total_frame_cnt <= 3) {
    front_set_g_lens_position(Cdaf(0));
    p->max_fv = 0;
    return;
  }
  const int i = Slot(p->total_frame_cnt);
  const int32_t next = Lens() + 10;
  const float near_max = 0.95f * static_cast<float>(p->max_fv);
  // Moves on in steps of 10 codes while the FV is not more than 5 percent below the maximum. With
  // a maximum of 1000, 960 continues and 940 stops the sweep, as does the end of the lens range.
  if (next < 512 && !(near_max > static_cast<float>(p->fv_main[i]))) {
    front_set_g_lens_position(next);
    ++p->scan_frame_cnt;
    return;
  }
  int32_t goal;
  // The minimum must lie more than 5 percent below the maximum. A flatter curve has no usable peak
  // and ends as an error at table entry 12.
  if (near_max > static_cast<float>(p->min_fv)) {
    goal = p->max_pos;
    p->stage = FRONT_AF_STAGE_COMPLETED;
  } else {
    goal = Cdaf(12);
    p->stage = FRONT_AF_STAGE_ERROR_END;
  }
  p->main_peak_position = goal;
  const int32_t mode = front_get_g_af_mode();
  // In modes 4 and 7 the goal is left in main_peak_position and the lens is not moved here.
  if (mode != 4 && mode != 7) front_set_g_lens_position(goal);
}

void Front_DetermineContrastScanRange(_FrontAfLibVariable* p) {
  const int32_t mode = front_get_g_af_mode(), bv = Bv();
  const bool movie = mode == 4 || mode == 7;
  // Applies in modes 4 and 7 alone. There, bv below -700 is enough by itself, while bv from -700
  // to -1 also needs a valid face, unless 60 fps or the gyro check already narrows the range.
  const bool narrow = movie && (front_get_g_apex_data().fps == 60 || Front_CheckGyroShaking(p) == 1 ||
                                (bv < 0 && FaceValid()) || bv < -700);
  // The limits are indexes into the CDAF table, not lens codes: 10 to 16 for the narrow range, 0
  // to 23 for the full one.
  p->far_limit_index = narrow ? 10 : 0;
  p->macro_limit_index = narrow ? 16 : 23;
}
