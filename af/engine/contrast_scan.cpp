// Contrast scan: the scan range, start delays, peak search over the main and
// sub windows with its validity ratio, direction reversals, the error ends at
// the range limits and the frame limit, the next lens position, the AE-change
// restart, the full scan and the hybrid start position.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Runs contrast autofocus by stepping the lens through a slot range and watching how the focus
// value (FV) rises and falls from frame to frame. The state sits in e->contrast: per-frame FV and
// lens arrays, the current sweep's extremes, the peak found so far and the tags for the range
// ends. FindContrastValidPeak completes the scan once the FV has dropped far enough below the
// peak; otherwise the reversal and range-end checks turn the sweep or end it with a request in
// err_pos. The current frame's FV must be loaded with SetCurrFrameFv before the peak checks, and
// the sweep start must be set before the rise and fall counts.
_AfPdafMainGoalInfoInAf g_pdaf_main_goal_info_before_starting[kAfCameraCount];

namespace {

constexpr int kLastFrame = kAfFrameHistory - 1;

// Locus table of the AF method: HCAF for the hybrid method, else CDAF.
int MethodTable(const _AfLibVariable* e) { return get_g_af_method(e->cam_id) == AF_METHOD_HYBRID ? 2 : 1; }
// Goes through the table of the active method, so the same slot can give a different lens code in
// hybrid than in contrast mode.
int MethodCode(const _AfLibVariable* e, int slot) { return GetLensPosFromEflIndex(e->cam_id, slot, MethodTable(e)); }

// Takes a percentage of an FV, for example 85 of 2000 gives 1700. The conversion back to an
// integer saturates instead of overflowing.
uint64_t Percent(double ratio, uint64_t fv) {
  return afshared::SaturateToInt<uint64_t>(ratio / 100.0 * static_cast<double>(fv));
}

// Drops the main peak so that the search starts over. With peak_state at 0, FindContrastMainFvPeak
// accepts the next estimate without comparing it to the old peak. peak_index and extra_frame_cnt
// stay as they are until a new peak is stored.
void ClearPeak(_ContrastParam& c) {
  c.peak_state = 0;
  c.peak_position = 0;
  c.fv_decrease_cnt = 0;
  c.peak_fv = 0;
}

// Forgets the extremes of the finished sweep. sub_peak_position is deliberately outside this
// reset, so the end conditions can still request a sub peak found in an earlier sweep.
void ResetSweepExtremes(_ContrastParam& c) {
  c.max_pos = c.max_cnt = c.min_pos = 0;
  c.max_fv = 0;
  c.min_fv = kFvMinStart;
  c.sub_max_pos = c.sub_max_cnt = c.sub_min_pos = 0;
  c.sub_max_fv = 0;
  c.sub_min_fv = kFvMinStart;
}

// Zeroing the delay counter makes WaitContrastInitDelay hold the next scan for its full number of
// frames again.
void ErrorEnd(_AfLibVariable* e, int line) {
  e->contrast_start_delay_cnt = 0;
  SetAfStage(e, AF_STAGE_ERROR_END, line);
}

// Error-end request after a trend test: the range end code, or in the
// Lumora mode CDAF slot 23 as a positive value.
int32_t RangeEndRequest(_AfLibVariable* e, int32_t range_end_code) {
  return CheckLumoraMode(e->cam_id) ? Cdaf(e, 23) : -range_end_code;
}

// Next lens code of the sweep without moving (0 for methods without a scan).
int32_t PeekNextLensPosition(_AfLibVariable* e, uint8_t* direction) {
  const int cam = e->cam_id;
  // The table size is a count, so it is one more than the last slot: end slot 46 gives 47 entries.
  const uint16_t size = static_cast<uint16_t>(afshared::FrameSlot(e->contrast.range_end_slot, kCdafLocusSlots) + 1);
  switch (get_g_af_method(cam)) {
    case AF_METHOD_CONTRAST: return DecideNextLensPosition(cam, g_cdaf_locus_table[Cam(e)], 0, direction, size);
    case AF_METHOD_HYBRID:
      return DecideNextLensPosition(cam, g_hcaf_locus_table[Cam(e)], e->contrast.hybrid_scan_step, direction, size);
    default: return 0;
  }
}

// Ends a scan at the last frame index: a stronger sub peak completes there,
// anything else error-ends (keeping the request or taking the sub peak).
bool EndScanAtLastFrame(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  if (c.sub_peak_position > 0 && c.sub_peak_fv > c.curr_fv_sub) {
    // State 2 has to be set before GetContrastGoalPosition is called, because that method uses it
    // to pick the sub peak over the main one.
    c.peak_state = 2;
    set_g_lens_position(e->cam_id, GetContrastGoalPosition(e) + GetCompensatedOffsetPosition(e->cam_id), 20450);
    e->contrast_start_delay_cnt = 0;
    SetAfStage(e, AF_STAGE_COMPLETED, 20452);
    return true;
  }
  // With no sub peak, err_pos keeps whatever request an earlier step left there.
  if (c.sub_peak_position != 0) c.err_pos = -c.sub_peak_position;
  AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) CoarseScan Max Count Error End Condition!! (err_pos = %d)\n",
         e->cam_id, "CheckContrastExceedMaxFrame", 20460, c.err_pos);
  ErrorEnd(e, 20462);
  return true;
}

// Per-camera samples of WaitHybridGainStableForFactoryBinary.
int32_t g_gain_sample_count[kAfCameraCount];
int32_t g_gain_samples[kAfCameraCount][2];

}  // namespace

// ---- range and start -------------------------------------------------------------

void DetermineContrastScanRange(_AfLibVariable* e) {
  // Works by successive overrides: default range, then movie mode, then moon detection, with the
  // later ones winning. The result is in slots, not lens codes, and becomes codes through
  // MethodCode or the locus tables.
  const int cam = e->cam_id;
  int32_t m = get_g_af_method(cam) == AF_METHOD_HYBRID ? g_hcaf_tele_efl_max : g_cdaf_tele_efl_max;
  if (IsFactoryBinary(cam) == 1) {
    AF_LOG("[VRL_AF_NOTI][cam_id_%d] Receviced Factory Setting. tele limit to 0020", cam);
    // The factory limit only takes effect where the end is taken from m. Camera 0 keeps end slot
    // 46 in both preview and movie mode.
    m = 34;
  }
  int32_t start = 0, end = cam == 1 ? m : 46;
  if (IsMovieMode(e->af_mode)) {
    if (cam == 0) {
      start = 0;
      end = 46;
    } else if (CheckGyroShaking(e)) {
      start = 5;
      end = 28;
    } else {
      const int bv = Bv(e);
      // A face narrows the range at any negative bv, while without a face the scene must be darker
      // than -700. At bv -300 the range is 5 to 28 with a face and 0 to m without one.
      if ((bv < 0 && FacePresent(e)) || bv < -700) {
        start = 5;
        end = 28;
      } else {
        start = 0;
        end = m;
      }
    }
  }
  // Placed last so that a detected moon replaces the movie and shake ranges too.
  if (cam == 1) {
    const int32_t moon = static_cast<int32_t>(MoonLevel(cam));
    if (moon >= 129) {
      AF_LOG("[cam_id_%d] %s moon_detect %d ", 1, "DetermineContrastScanRange", moon);
      start = 0;
      end = 23;
    }
  }
  e->contrast.range_start_slot = start;
  e->contrast.range_end_slot = end;
}

// Returns 1 while the caller should hold off. Starting from 0, one call waits in the normal case
// and three in the QC or slow motion case. The counter is not cleared here; the steps that end or
// reverse a scan do that.
int WaitContrastInitDelay(_AfLibVariable* e) {
  if (!e) return 0;
  const int limit = (IsQc(e) || e->flag_slow_motion) ? 3 : 1;
  if (e->contrast_start_delay_cnt < limit) {
    ++e->contrast_start_delay_cnt;
    return 1;
  }
  return 0;
}

// Counts down, unlike the contrast delay, so whoever wants a wait sets the number of frames
// beforehand, as CheckHybridNeedToMoveMacroCalPosition does with 1.
int WaitHybridInitDelay(_AfLibVariable* e) {
  if (!e || e->hybrid_start_delay == 0) return 0;
  --e->hybrid_start_delay;
  return 1;
}

// Returns true while the gain is still settling. Once it is stable the flag is set and later calls
// return false at once, until something clears the flag.
bool WaitHybridGainStableForFactoryBinary(_AfLibVariable* e) {
  if (e->factory_gain_wait_flag) return false;
  const int c = Cam(e);
  const double sv = get_g_apex_data(e->cam_id).sv;
  // Turns sv into a gain in hundredths: sv 1280 gives 2^(5 - 4) = 2, then 2 * 2 / 3 * 100, so
  // about 133.
  const int32_t g = afshared::SaturateToInt<int32_t>(2.0 * std::exp2(sv / 256.0 - 4.0) / 3.0 * 100.0 + 0.5);
  int32_t* s = g_gain_samples[c];
  // The first two calls only fill the samples, so the earliest stable answer comes on the third
  // call, which compares the second sample with the third.
  if (g_gain_sample_count[c] < 2) {
    s[g_gain_sample_count[c]++] = g;
    return true;
  }
  s[0] = s[1];
  s[1] = g;
  // Samples of 133 and 138 count as stable, 133 and 139 do not. The subtraction is done in 64 bits
  // so that saturated samples cannot overflow it.
  if (std::abs(static_cast<int64_t>(s[0]) - s[1]) >= 6) return true;
  g_gain_sample_count[c] = 0;
  e->factory_gain_wait_flag = 1;
  return false;
}

// The slot order is a contract with CheckContrastAeChangeOnScan: gain times 1000, bv, exposure
// time in microseconds, then the PDAF goal.
void SaveContrastInitApexData(_AfLibVariable* e) {
  if (!e) return;
  const _ApexData a = get_g_apex_data(e->cam_id);
  e->af_start_snapshot[0] = afshared::SaturateToInt<int32_t>(a.gain * 1000.0f);
  e->af_start_snapshot[1] = a.bv;
  e->af_start_snapshot[2] = a.exposure_time_us;
  e->af_start_snapshot[3] = get_g_pdaf_main_goal_info(e->cam_id).goal;
}

// Restarts autofocus when the exposure has moved too far from the values saved at the start, since
// FVs taken under different exposure are hard to compare. Returns true only when it has restarted.
// Camera 0 just refreshes the stored goal.
bool CheckContrastAeChangeOnScan(_AfLibVariable* e) {
  if (!IsWrn(e)) return false;
  const int cam = e->cam_id;
  const _ApexData a = get_g_apex_data(cam);
  const int32_t limit = (get_g_flag_tripod(cam) == 1 && a.bv < 0) ? 2 : 1;
  int32_t* snap = e->af_start_snapshot;
  if (cam == 0) {
    snap[3] = e->goal_position;
    return false;
  }
  // On a tripod, a goal that has moved by 100 or more gives back one used restart, so a real
  // change of subject is not blocked by the limit.
  if (get_g_flag_tripod(cam) == 1 && std::llabs(static_cast<int64_t>(snap[3]) - e->goal_position) >= 100 &&
      e->ae_change_restart_cnt > 0)
    --e->ae_change_restart_cnt;
  const double zoom = GetZoomRate(cam);
  const int64_t gain = afshared::SaturateToInt<int32_t>(a.gain * 1000.0f);
  // Exposure time counts at any zoom, gain and bv only above zoom 1.4. Gain is scaled by 1000, so
  // going from 2.0 to 12.0 is a difference of 10000 and triggers.
  const bool changed = std::llabs(static_cast<int64_t>(snap[2]) - a.exposure_time_us) > 999 ||
                       (zoom > 1.4 && std::llabs(snap[0] - gain) > 9999) ||
                       (zoom > 1.4 && std::llabs(static_cast<int64_t>(snap[1]) - a.bv) >= 200);
  if (!changed || e->ae_change_restart_cnt >= limit) {
    snap[3] = e->goal_position;
    return false;
  }
  ++e->ae_change_restart_cnt;
  InitUserAfVariable(e);
  SetAfStage(e, AF_STAGE_SCENE_STABLE_WAIT, 20120);
  e->stage_frame_cnt = 0;
  return true;
}

// Finds the frame at which the current sweep began. With 30 frames in total and 12 in this sweep
// it is 18; right after a reversal the sweep count is 0 and the start is the current frame.
void SetContrastScanStartCounter(_AfLibVariable* e) {
  if (!e) return;
  const int32_t n = e->total_frame_cnt, k = e->contrast.scan_frame_cnt;
  e->contrast.scan_start_index = n < k ? n : n - k;
}

// ---- peak search -----------------------------------------------------------------

void InitContrastPeakInfo(_AfLibVariable* e) {
  // Position 0 means no estimate, since FindContrastMainFvPeak ignores positions below 1.
  if (!e) return;
  e->contrast.main_peak_estimate = {0, 1};
  e->contrast.sub_peak_estimate = {0, 1};
}

void FindContrastPeak(_AfLibVariable* e, _WindowType window, _PeakInfo* peak, _ScanType) {
  if (!e || !peak) return;
  _ContrastParam& c = e->contrast;
  // The contrast method fits the peak on the comp_lens_pos array, the other methods on lens_pos.
  const int32_t* p = get_g_af_method(e->cam_id) == AF_METHOD_CONTRAST ? c.comp_lens_pos : c.lens_pos;
  EstimatePeakPositionByEquiangular(p, window == WINDOW_TYPE_MAIN ? c.fv_main : c.fv_sub, kAfFrameHistory,
                                    static_cast<uint16_t>(Fi(e)), peak);
}

void SetPrevFrameFv(_AfLibVariable* e, _WindowType window) {
  if (!e) return;
  _ContrastParam& c = e->contrast;
  // On frame 0 there is no earlier frame, so the previous FV is read from slot 0 itself.
  const int i = e->total_frame_cnt <= 0 ? 0 : Slot(e->total_frame_cnt - 1);
  if (window == WINDOW_TYPE_MAIN) c.prev_fv_main = c.fv_main[i];
  else c.prev_fv_sub = c.fv_sub[i];
}

void SetCurrFrameFv(_AfLibVariable* e, _WindowType window) {
  if (!e) return;
  _ContrastParam& c = e->contrast;
  if (window == WINDOW_TYPE_MAIN) c.curr_fv_main = c.fv_main[Fi(e)];
  else c.curr_fv_sub = c.fv_sub[Fi(e)];
}

// A missing maximum gives 1.0, which reads as a flat curve and so fails the below 0.95 test in
// DetermineContrastValidPeakRatio.
double CheckContrastMinMaxRatio(_AfLibVariable* e) {
  if (!e || e->contrast.max_fv == 0) return 1.0;
  return static_cast<double>(e->contrast.min_fv) / static_cast<double>(e->contrast.max_fv);
}

void FindContrastSubFvPeak(_AfLibVariable* e) {
  afshared::UpdateSubFvPeak(e->contrast, Bv(e) <= 999 && CurrentLens(e) < Cdaf(e, 28));
}

// Confirms a sub peak once the sub FV falls under 95 percent of its maximum: with a maximum of
// 1000, a value of 940 sets state 2. A main peak (state 1) is not displaced, while
// FindContrastMainFvPeak, which runs afterwards, may still replace state 2 with 1.
void CheckContrastValidSubPeak(_AfLibVariable* e) {
  if (!e) return;
  _ContrastParam& c = e->contrast;
  if (Bv(e) > 999 || c.sub_peak_position == 0) return;
  const uint64_t limit =
      afshared::SaturateToInt<uint64_t>(static_cast<double>(static_cast<float>(c.sub_max_fv) * 95.0f / 100.0f));
  if (c.curr_fv_sub < limit && c.peak_state != 1) c.peak_state = 2;
}

void FindContrastMainFvPeak(_AfLibVariable* e, _ScanType type) {
  if (!e) return;
  _ContrastParam& c = e->contrast;
  if (c.main_peak_estimate.position < 1) return;
  if (type == SCAN_TYPE_CONTRAST && c.scan_frame_cnt < 2) return;
  // An accepted peak gives way only to a strictly higher FV, so a plateau keeps the first peak.
  if (c.peak_state == 1 && !(c.prev_fv_main > c.peak_fv)) return;
  c.peak_position = c.main_peak_estimate.position;
  c.fv_decrease_cnt = 0;
  c.peak_state = 1;
  c.peak_fv = c.prev_fv_main;
  // Points at the previous frame, the one peak_fv was read from. The ratio test later reads its
  // reference FV through this index.
  c.peak_index = e->total_frame_cnt <= 0 ? 0 : Slot(e->total_frame_cnt - 1);
  c.extra_frame_cnt = 0;
}

// Runs while no main peak is held. The first sweep turns after 3 counted decreases and later
// sweeps after 4. The nonzero fv_decrease_cnt is the signal on which
// CheckContrastFvDecreseCondition performs the reversal.
bool CheckContrastNeedToChangeScanDirection(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  const int dec = GetFvDecreaseCount(c.fv_main, static_cast<uint8_t>(Slot(c.scan_start_index)),
                                     static_cast<uint8_t>(Fi(e))) & 0xff;
  if (dec <= (c.direction_change_cnt >= 1 ? 3 : 2)) return false;
  c.peak_fv = 0;
  ++c.fv_decrease_cnt;
  return true;
}

// Returns how far, in percent of the peak FV, the current FV must fall below before the peak is
// trusted. A higher ratio accepts sooner; more rising and falling frames around the peak push it
// up, while a larger b pulls it down.
double DetermineContrastValidPeakRatio(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _ContrastParam& c = e->contrast;
  const _ApexData a = get_g_apex_data(cam);
  const int L = CurrentLens(e);
  int b = cam == 1 ? 30 : 15;
  const int slot = GetEflIndex(cam, c.peak_position, get_g_af_method(cam));
  const int peak_i = Slot(c.peak_index);
  const int inc = GetFvIncreaseCount(c.fv_main, static_cast<uint8_t>(Slot(c.scan_start_index)),
                                     static_cast<uint8_t>(peak_i));
  const int dec = GetFvDecreaseCount(c.fv_main, static_cast<uint8_t>(peak_i), static_cast<uint8_t>(Fi(e)));
  if (a.fps == 240) {
    // The divisions are on integers, so 15 becomes 7 when halved and 3 when quartered.
    if (IsWrn(e)) b /= 2;
    else if (IsQc(e) && c.direction == kMacro2Inf && L <= Cdaf(e, 24)) b = cam == 1 ? 15 : 10;
    else b /= 2;
  } else if (a.bv <= -701) {
    b /= 2;
  } else if (a.bv >= 101 && c.direction == kMacro2Inf && L < Cdaf(e, 20)) {
    b /= 4;
  }
  double r;
  if (slot >= 38 && c.direction == kMacro2Inf) {
    // The accepted peak is not where the sweep's maximum was seen, so the strictest ratio applies.
    r = 85;
  } else if (c.max_pos != c.lens_pos[peak_i]) {
    r = 85;
  } else if (e->flag_slow_motion && inc >= 3 && CheckContrastMinMaxRatio(e) < 0.95 && !FacePresent(e) &&
             c.direction == kMacro2Inf && L >= Cdaf(e, 0) && L <= Cdaf(e, 24)) {
    // Above the 97 cap used below, so a slow motion peak is accepted after a drop of just over
    // half a percent.
    r = 99.5;
  } else {
    // With b 15, 3 rises and 1 fall this is 100 - 15 / 2 = 92.5. With b 30 and a total of 3 it is
    // 70, which the clamp lifts to 85.
    r = 100.0 - b / std::exp2(inc + dec - 3);
    r = r < 85 ? 85 : (r > 97 ? 97 : r);
  }
  // Applied last, so it replaces the result of each branch above.
  if (IsFactoryBinary(cam) == 1 && CheckTripodFlag(cam) == 1) r = 88;
  return r;
}

// On a return sweep that began at lens code 511, peaks are discarded until the lens has come down
// to slot 24 (bv below -300) or slot 28.
bool CheckContrastResetMainPeakForWideMacro(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  const int k = Bv(e) < -300 ? 24 : 28;
  if (GetPafStatsValidity(e->cam_id) == 1 && c.direction_change_cnt >= 1 && c.lens_pos[Slot(c.scan_start_index)] == 511 &&
      c.direction == kMacro2Inf && CurrentLens(e) > Cdaf(e, k)) {
    ClearPeak(c);
    return true;
  }
  return false;
}

// Holds a new peak back for one frame on camera 0 at lens codes below 400. If the FV is still
// climbing in that frame the peak was premature and is dropped.
int WaitContrastExtraFrameToFindPeak(_AfLibVariable* e) {
  if (!e) return 0;
  _ContrastParam& c = e->contrast;
  const int need = (CurrentLens(e) < 400 && e->cam_id == 0 && e->af_stage != AF_STAGE_HYBRID_SCAN) ? 1 : 0;
  if (c.extra_frame_cnt >= need) return 0;
  if (c.curr_fv_main > c.prev_fv_main) ClearPeak(c);
  ++c.extra_frame_cnt;
  return 1;
}

// With ratio 92.5 and a peak FV of 10000 the threshold is about 9250, so a current FV of 9200
// confirms the peak and 9300 does not.
int CheckContrastSatisfyValidPeakRatio(_AfLibVariable* e, double ratio) {
  if (!e) return 0;
  const _ContrastParam& c = e->contrast;
  return c.curr_fv_main < Percent(ratio, c.fv_main[Slot(c.peak_index)]) ? 1 : 0;
}

// Gives up on a peak that is never confirmed by a drop. It shares extra_frame_cnt with
// WaitContrastExtraFrameToFindPeak: at limit 5 the sixth call clears the peak, or the fifth if
// that method already used a frame. The result is 0 either way, so the scan goes on.
int WaitContrastExtraFrameToResetPeak(_AfLibVariable* e) {
  if (!e) return 0;
  _ContrastParam& c = e->contrast;
  const int limit = (Bv(e) < 0 || e->flag_slow_motion || IsFactoryBinary(e->cam_id) == 1) ? 8 : 5;
  if (c.extra_frame_cnt++ >= limit) ClearPeak(c);
  return 0;
}

// Returns the peak position when it is confirmed, 0 to keep scanning and -1 when the sweep should
// reverse. The previous FVs are loaded first because the peak search below stores and compares
// them.
int32_t CheckContrastPeakValidity(_AfLibVariable* e, _ScanType type) {
  _ContrastParam& c = e->contrast;
  SetPrevFrameFv(e, WINDOW_TYPE_MAIN);
  SetPrevFrameFv(e, WINDOW_TYPE_SUB);
  FindContrastSubFvPeak(e);
  CheckContrastValidSubPeak(e);
  FindContrastMainFvPeak(e, type);
  if (c.peak_position == 0) return CheckContrastNeedToChangeScanDirection(e) ? -1 : 0;
  // Computed before the steps below, since they may clear the peak position it depends on.
  const double ratio = DetermineContrastValidPeakRatio(e);
  if (CheckContrastResetMainPeakForWideMacro(e)) return 0;
  if (WaitContrastExtraFrameToFindPeak(e)) return 0;
  if (CheckContrastSatisfyValidPeakRatio(e, ratio)) return c.peak_position;
  return WaitContrastExtraFrameToResetPeak(e);
}

// Estimates, validates and, on success, ends the scan. The estimates are reset before the early
// return, so a sweep with fewer than two moves cannot leave an old one behind.
bool FindContrastValidPeak(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _ScanType type = get_g_af_method(cam) == AF_METHOD_CONTRAST ? SCAN_TYPE_CONTRAST : SCAN_TYPE_HYBRID;
  InitContrastPeakInfo(e);
  if (e->contrast.scan_frame_cnt < 2) return false;
  FindContrastPeak(e, WINDOW_TYPE_MAIN, &e->contrast.main_peak_estimate, type);
  if (IsQc(e)) FindContrastPeak(e, WINDOW_TYPE_SUB, &e->contrast.sub_peak_estimate, type);
  if (CheckContrastPeakValidity(e, type) < 1) return false;
  if (e->flag_slow_motion) {
    // Slow motion only changes the stage here and leaves the lens where it is.
    SetAfStage(e, AF_STAGE_CONTRAST_READY_TO_CAPTURE, 20230);
  } else {
    set_g_lens_position(cam, GetContrastGoalPosition(e), 20232);
    SetAfStage(e, AF_STAGE_COMPLETED, 20233);
  }
  e->contrast_start_delay_cnt = 0;
  return true;
}

// ---- reversals and scan ends -----------------------------------------------------------

void ChangeContrastScanDirection(_AfLibVariable* e) {
  if (!e) return;
  _ContrastParam& c = e->contrast;
  ChangeScanDirection(&c.direction);
  ++c.direction_change_cnt;
  c.scan_frame_cnt = 0;
  c.fv_decrease_cnt = 0;
  ResetSweepExtremes(c);
  c.peak_fv = 0;
  c.sub_peak_fv = 0;
  c.peak_state = 0;
  c.peak_position = 0;
  c.scan_direction_skip_cnt = 1;
}

// Ends a scan that keeps turning around: the contrast method may reverse once, the others twice.
// The request is the sub peak if there is one, otherwise the range end when the curve fell right
// at the sweep's start.
void CheckContrastExceedMaxDirChange(_AfLibVariable* e) {
  if (!IsWrn(e)) return;
  _ContrastParam& c = e->contrast;
  const int allowed = get_g_af_method(e->cam_id) == AF_METHOD_CONTRAST ? 1 : 2;
  if (c.direction_change_cnt <= allowed) return;
  const int s = Slot(c.scan_start_index);
  if (c.sub_peak_position >= 1) {
    c.err_pos = -c.sub_peak_position;
  } else if (c.direction == kMacro2Inf && s + 1 < kAfFrameHistory &&
             static_cast<double>(c.fv_main[s]) * 0.9 > static_cast<double>(c.fv_main[s + 1])) {
    c.err_pos = RangeEndRequest(e, MethodCode(e, c.range_end_slot));
  }
  SetAfStage(e, AF_STAGE_ERROR_END, 20300);
  AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) Exceed MAX_DIRECTION_CHANGE!! (err_pos = %d)\n", e->cam_id,
         "CheckContrastExceedMaxDirChange", 20301, c.err_pos);
}

// Consumes the signal from CheckContrastNeedToChangeScanDirection; the reversal sets the counter
// back to 0, so one signal causes one turn. Returns 1 even if the turn also ended the scan.
int CheckContrastFvDecreseCondition(_AfLibVariable* e) {
  if (!e || e->contrast.fv_decrease_cnt == 0) return 0;
  ChangeContrastScanDirection(e);
  e->contrast_start_delay_cnt = 0;
  CheckContrastExceedMaxDirChange(e);
  return 1;
}

// Ends the scan when the lens has reached the range end towards macro and the FV is still rising,
// meaning no peak lies inside the range. It depends on the direction not having been turned yet:
// once CheckContrastTagMinMaxEFL reverses at this end, the test no longer matches.
bool CheckContrastMacroErrorEnd(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  if (CurrentLens(e) < MethodCode(e, c.range_end_slot) || c.direction != kInf2Macro) return false;
  const int i = Fi(e);
  if (c.scan_frame_cnt < 2 || i < 2) return false;
  const uint64_t cur = c.curr_fv_main, back1 = c.fv_main[i - 1], back2 = c.fv_main[i - 2];
  // Either form is enough: the current FV less 5 percent still beats the value two frames back
  // (1000 against 900), or the last three values rise strictly.
  const bool rising = (c.scan_frame_cnt >= 3 && static_cast<double>(cur) * 0.95 > static_cast<double>(back2)) ||
                      (back2 < back1 && back1 < cur);
  if (!rising) return false;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(e->cam_id);
  if (e->cam_id == 1 && g.reliability == 8 && GetPafStatsValidity(e->cam_id) != 0) c.err_pos = -Cdaf(e, 20);
  else if (CheckLumoraMode(e->cam_id)) c.err_pos = Cdaf(e, 23);
  else c.err_pos = 2;
  e->error_end_flag = 1;
  ErrorEnd(e, 20340);
  AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) Preview CoarseScan Error End Condition!! (err_pos = %d)\n", e->cam_id,
         "CheckContrastMacroErrorEnd", 20341, c.err_pos);
  return true;
}

// Catches a sharp peak next to the range end on the way back from macro. The middle of three
// frames must win even after losing 10 percent: 800, 1000, 850 passes because 900 exceeds both
// neighbours.
bool CheckContrastPeakOnNextMacro(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  const int i = e->total_frame_cnt;
  if (i < 3 || i > kLastFrame || c.direction != kMacro2Inf) return false;
  if (CurrentLens(e) != MethodCode(e, c.range_end_slot - 1)) return false;
  const double mid = 0.9 * static_cast<double>(c.fv_main[i - 1]);
  if (!(mid > static_cast<double>(c.fv_main[i - 2]) && mid > static_cast<double>(c.fv_main[i]))) return false;
  c.err_pos = -MethodCode(e, c.range_end_slot);
  e->error_end_flag = 1;
  ErrorEnd(e, 20360);
  AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) Preview CoarseScan Error End Condition!! (err_pos = %d) cond(%d, %d, "
         "%d, %d)\n",
         e->cam_id, "CheckContrastPeakOnNextMacro", 20361, c.err_pos, 1, 1, 1, 1);
  return true;
}

// Turns the sweep at either end of the range and tags that end. Reaching one end with the other
// already tagged means the whole range was covered without a valid peak, so the scan ends with an
// error. Returns true when the scan has ended.
bool CheckContrastTagMinMaxEFL(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  const int32_t ml = MethodCode(e, c.range_end_slot);
  const int32_t pl = MethodCode(e, c.range_start_slot);
  const int L = CurrentLens(e);
  const auto trend = [&] {
    return CheckFvContinuousTrend(c.fv_main, static_cast<int16_t>(Slot(c.scan_start_index)),
                                  static_cast<int16_t>(Fi(e)));
  };
  const auto log_end = [&](int line) {
    AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) Tag Min/Max!! (err_pos = %d)\n", e->cam_id,
           "CheckContrastTagMinMaxEFL", line, c.err_pos);
  };
  // A reversal past the allowed count error-ends the scan in this frame.
  const auto reverse = [&] {
    ChangeContrastScanDirection(e);
    CheckContrastExceedMaxDirChange(e);
    return e->af_stage == AF_STAGE_ERROR_END;
  };
  if (L >= ml && c.direction == kInf2Macro) {
    // The result is kept rather than acted on at once, so that the both-ends case below can still
    // set its more specific request.
    const bool ended = reverse();
    c.macro_end = 1;
    if (c.pan_end) {
      if (c.sub_peak_position != 0) c.err_pos = -c.sub_peak_position;
      else if (trend() == 2) c.err_pos = RangeEndRequest(e, ml);
      ErrorEnd(e, 20390);
      log_end(20391);
      return true;
    }
    if (ended) return true;
  }
  // A copy is passed because the call takes the direction by pointer, and looking ahead must not
  // change the real sweep.
  uint8_t direction = c.direction;
  const int32_t next = PeekNextLensPosition(e, &direction);
  // Tests the next step as well as the current lens, so the sweep turns before it would move onto
  // or past the range start.
  if ((next <= pl || L <= pl) && c.direction == kMacro2Inf) {
    const bool ended = reverse();
    c.pan_end = 1;
    if (c.macro_end) {
      if (c.sub_peak_position != 0) {
        const int32_t slot20 = Cdaf(e, 20);
        // Requests whichever code is larger, so the request is never below slot 20: a sub peak at
        // 150 with slot 20 at 200 gives -200.
        c.err_pos = -(c.sub_peak_position > slot20 ? c.sub_peak_position : slot20);
      } else if (trend() == 1) {
        c.err_pos = RangeEndRequest(e, ml);
      }
      e->error_end_flag = 1;
      ErrorEnd(e, 20400);
      log_end(20401);
      return true;
    }
    if (ended) return true;
  }
  return false;
}

// The factory flag exempts a scan at frame 79, but not from CheckContrastScanFrameLimit, which
// acts on the frame after it.
bool CheckContrastExceedMaxFrame(_AfLibVariable* e) {
  if (e->total_frame_cnt < kLastFrame || e->cal_data.factory_af_flag == 1) return false;
  return EndScanAtLastFrame(e);
}

// The per-frame arrays end at the last frame index (79). On that frame the
// scan runs its steps in their usual order (a peak found there still
// completes; the frame limit step ends the rest). A scan that went on past
// it (a step that ended frame 79 early, such as a reversal) ends here before
// any step reads or writes beyond the arrays.
bool CheckContrastScanFrameLimit(_AfLibVariable* e) {
  if (e->total_frame_cnt <= kLastFrame) return false;
  return EndScanAtLastFrame(e);
}

// Issues the next sweep step and counts it in scan_frame_cnt, the per-sweep count that the peak
// search requires to be at least 2. A code at or below slot 0, or above 511, ends the scan with a
// request for slot 20.
bool MoveToNextLensPosition(_AfLibVariable* e) {
  _ContrastParam& c = e->contrast;
  const int32_t next = PeekNextLensPosition(e, &c.direction);
  if (next < 512 && next > Cdaf(e, 0)) {
    set_g_lens_position(e->cam_id, next, 20480);
    ++c.scan_frame_cnt;
    return true;
  }
  c.err_pos = -Cdaf(e, 20);
  ErrorEnd(e, 20486);
  return false;
}

int GetContrastGoalPosition(_AfLibVariable* e) {
  const _ContrastParam& c = e->contrast;
  int goal = c.peak_state == 2 ? c.sub_peak_position : c.peak_position;
  if (e->cam_id == 1) {
    const _FaceData f = get_g_face_data(1);
    // Widened to 64 bits so that extreme edges cannot overflow. A face from 100 to 300 is 200 wide
    // and adds 6 to the goal.
    const int64_t w = static_cast<int64_t>(f.right) - f.left;
    if ((w < 0 ? -w : w) <= 201 && f.count != 0 && f.flag == 0) goal += 6;
  }
  return goal;
}

// Climbs in steps of 10 from slot 10 while the FV stays within 5 percent of the maximum and the
// limit is not passed, then settles in one go. In movie mode only the stage and peak_position are
// set and no lens move is issued here.
void RunContrastFullScan(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _ContrastParam& c = e->contrast;
  const uint64_t cur = c.curr_fv_main;
  const int L = CurrentLens(e);
  const int top = cam == 1 ? Cdaf(e, 28) : 511;
  const int fallback = (cam == 1 && e->flag_super_night) ? Cdaf(e, 20) : Cdaf(e, 23);
  // The opening frames park the lens at the start, and the maximum is cleared so that FVs from
  // before the move do not count.
  if (e->total_frame_cnt <= 3) {
    set_g_lens_position(cam, Cdaf(e, 10), 20520);
    c.max_fv = 0;
    return;
  }
  const float top_fv = static_cast<float>(c.max_fv) * 0.95f;
  if (L + 10 <= top && top_fv <= static_cast<float>(cur)) {
    set_g_lens_position(cam, L + 10, 20526);
    ++c.scan_frame_cnt;
    return;
  }
  const bool movie = IsMovieMode(e->af_mode);
  // Checks that the curve had real contrast: a maximum of 1000 gives 950, so a minimum of 900
  // completes at the best position, while 960 is too flat and takes the fallback.
  if (top_fv > static_cast<float>(c.min_fv)) {
    c.peak_position = c.max_pos;
    if (!movie) set_g_lens_position(cam, c.peak_position, 20533);
    SetAfStage(e, AF_STAGE_COMPLETED, 20534);
  } else {
    c.peak_position = fallback;
    if (!movie) set_g_lens_position(cam, c.peak_position, 20537);
    SetAfStage(e, AF_STAGE_ERROR_END, 20538);
  }
}

// Picks a start to one side of the PDAF goal and a direction leading back across it, so the sweep
// passes over the expected peak. It sets c.direction and returns the lens code; moving there is
// left to the caller.
int32_t GetHybridScanInitialPosition(_AfLibVariable* e) {
  const int cam = e->cam_id;
  _ContrastParam& c = e->contrast;
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  g_pdaf_main_goal_info_before_starting[Cam(e)] = live;
  const int32_t G = live.goal, L = CurrentLens(e);
  const int end_slot = afshared::FrameSlot(c.range_end_slot, kCdafLocusSlots);
  const int32_t end_code = Hcaf(cam, end_slot);
  // Keeps the start inside the range. A start at or beyond the end code becomes the end code and
  // forces the direction away from macro, since there is nothing left to scan the other way.
  const auto limit_start = [&](int32_t start, uint8_t dir) -> int32_t {
    c.direction = dir;
    if (start < 1) return 0;
    if (start >= end_code) {
      c.direction = kMacro2Inf;
      return end_code;
    }
    return start;
  };
  if (cam == 1) {
    // With the goal at 300 and the lens at 400 the scan starts at 320 and moves down through the
    // goal. Within 25 codes of the goal it starts from where the lens is.
    if (G <= L - 25) return limit_start(G + 20, kMacro2Inf);
    if (G >= L + 25) return limit_start(G - 20, kInf2Macro);
    return limit_start(L, kMacro2Inf);
  }
  const int cs = afshared::FrameSlot(GetEflIndex(cam, L, 2), kCdafLocusSlots);
  const int gs = afshared::FrameSlot(GetEflIndex(cam, G, 2), kCdafLocusSlots);
  c.scan_direction_skip_cnt = 0;
  const int32_t s = c.hybrid_scan_step;
  if (s != 0) {
    // The start is two steps off the goal: goal 300 and step 15 give 270 and 330. A lens at 290
    // lies between them below the goal, so it backs up to 270 and scans towards macro.
    const int32_t lo = G - 2 * s, hi = G + 2 * s;
    if (L <= lo) return limit_start(lo, kInf2Macro);
    if (L >= hi) return limit_start(hi, kMacro2Inf);
    return L <= G ? limit_start(lo, kInf2Macro) : limit_start(hi, kMacro2Inf);
  }
  int target;
  // Without a step size the same idea works in slots, starting two slots short of the goal on the
  // side where the lens already is.
  if (cs <= gs - 2) {
    target = gs - 2;
    c.direction = kInf2Macro;
  } else if (cs >= gs + 2) {
    target = gs + 2;
    c.direction = kMacro2Inf;
  } else {
    // The lens is within one slot of the goal, so it backs off four slots to get enough rising
    // frames before the peak.
    target = gs - 4;
    c.direction = kInf2Macro;
  }
  // The target falls off the low end, so start at slot 0, or stay put if the lens is already
  // there.
  if (target < 1) return cs != 0 ? Hcaf(cam, 0) : L;
  if (target > end_slot) target = end_slot;
  return target == cs ? L : Hcaf(cam, target);
}

// Brings a lens that sits beyond the macro edge back to it before a hybrid scan. The delay of 1
// makes WaitHybridInitDelay hold one call after the move. Returns 1 only when the lens was moved.
int CheckHybridNeedToMoveMacroCalPosition(_AfLibVariable* e) {
  if (!e || e->flag_lumora) return 0;
  const int cam = e->cam_id;
  const int L = CurrentLens(e);
  const int edge = Hcaf(cam, cam == 0 ? 41 : 28);
  if ((cam == 0 || cam == 1) && L > edge) {
    set_g_lens_position(cam, edge, 20600);
    e->hybrid_start_delay = 1;
    return 1;
  }
  return 0;
}

int CheckContrastValidPeakInLimitDistanceCondition(_AfLibVariable*) { return 0; }
int EnableLessWobblingHybridAF(_AfLibVariable*) { return 0; }
int RunLessWobblingHybridAF(_AfLibVariable*) { return 0; }
