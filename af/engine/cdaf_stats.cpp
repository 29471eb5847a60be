// Contrast statistics intake: the focus values of the main and sub AF window
// from the platform's host block, normalised and stored per frame with the
// lens code; the stage-variable initialisers; the ROI type; and exported
// helpers nothing in the library calls.
#include <cstring>
#include <utility>

#include "af_engine_parts.h"
#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Counts the calls of TestCodeForCheckBestFocus, which acts when it reads 2 and 4 and itself only
// counts up.
int32_t delay_cnt[kAfCameraCount];
// Completed down-and-up sweeps of TestCodeForScanTest; at 100 that routine stops moving the lens.
int32_t full_search_count[kAfCameraCount];

namespace {

// Host contrast statistics: Wrn block behind entry 73, QC block behind entry 76.
constexpr size_t kWrnMainFvByte = 24;
constexpr size_t kWrnSubFvByte = 40;
constexpr size_t kQcHorizontalFvByte = 6744;
constexpr size_t kQcVerticalFvByte = 11240;
// Each QC sum covers 16 consecutive 8-byte values, that is 128 bytes from its start offset.
constexpr int kQcFvWindows = 16;


// Copies the bytes instead of casting the pointer, so the offset needs no 8-byte alignment.
uint64_t ReadU64(const void* block, size_t byte) {
  uint64_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + byte, sizeof v);
  return v;
}

// The sum sticks at the largest value instead of wrapping, so an overflow can't turn a very sharp
// frame into a small focus value.
uint64_t SumU64(const void* block, size_t byte) {
  uint64_t sum = 0;
  for (int i = 0; i < kQcFvWindows; ++i) sum = afshared::SaturatingAdd(sum, ReadU64(block, byte + 8u * i));
  return sum;
}

// FV x factor (or / divisor) in single precision, truncated, saturated to u64.
uint64_t ScaleFv(uint64_t fv, float factor) {
  return afshared::SaturateToInt<uint64_t>(static_cast<double>(static_cast<float>(fv) * factor));
}

// Maxima restart at 0 and minima at kFvMinStart so that the next measured frame can replace them.
// Runs at the start of a scan and again at frame 2.
void ResetExtremes(_ContrastParam& c) {
  c.max_pos = c.max_cnt = c.min_pos = 0;
  c.max_fv = 0;
  c.min_fv = kFvMinStart;
  c.sub_max_pos = c.sub_max_cnt = c.sub_min_pos = 0;
  c.sub_max_fv = 0;
  c.sub_min_fv = kFvMinStart;
}

// Per-camera statics of the exported helpers.
int32_t g_backlit_count[kAfCameraCount];
int32_t g_backlit_flags[kAfCameraCount][5];
uint8_t g_main_sub_swap[kAfCameraCount];
// Position within the seven-step walk of TestCodeForCheckBestFocus, 0 to 6; 0 means the next move
// picks a new start position.
int32_t g_best_focus_step[kAfCameraCount];
int32_t g_best_focus_pos[kAfCameraCount];
// Sweep direction of TestCodeForScanTest: 0 moves towards position 0, 1 towards 500.
uint8_t g_scan_test_up[kAfCameraCount];

}  // namespace

// ---- per-frame intake ----------------------------------------------------------

void GetQcCdafStat(_AfLibVariable* e) {
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  _ContrastParam& c = e->contrast;
  // The slot is cleared before the block is fetched, so a frame without statistics reads 0. The
  // main value is the horizontal plus the vertical sum, the sub value the vertical sum alone.
  c.fv_main[i] = c.fv_sub[i] = 0;
  const void* block = QcCdafStatsBlock(e->cam_id);
  if (!block) return;
  const uint64_t h = SumU64(block, kQcHorizontalFvByte);
  const uint64_t v = SumU64(block, kQcVerticalFvByte);
  c.fv_main[i] = afshared::SaturatingAdd(h, v);
  c.fv_sub[i] = v;
}

// Without a statistics block slot i keeps what it held, unlike in GetQcCdafStat, which zeroes it
// first.
void GetWrnCdafStat(_AfLibVariable* e) {
  if (!e) return;
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  const void* block = WrnStatsBlock(e->cam_id);
  if (!block) return;
  e->contrast.fv_main[i] = ReadU64(block, kWrnMainFvByte);
  e->contrast.fv_sub[i] = ReadU64(block, kWrnSubFvByte);
}

// Rescales slot i in place, so it must run exactly once per frame, after the raw values are
// stored. Camera 1 divides the main value by the shared normaliser; otherwise 1/16 applies, so
// 1600 becomes 100 and 100 becomes 6.
void NormalizeCdafStat(_AfLibVariable* e) {
  if (!e) return;
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  _ContrastParam& c = e->contrast;
  if (e->cam_id == 1) {
    // The shared state never publishes a normaliser of 0 (it falls back to 1);
    // should one arrive anyway the FV stays as measured.
    const float n = GetFvNormalizeValue(e->cam_id);
    if (n > 0.0f) c.fv_main[i] = afshared::SaturateToInt<uint64_t>(static_cast<double>(static_cast<float>(c.fv_main[i]) / n));
  } else {
    c.fv_main[i] = ScaleFv(c.fv_main[i], 0.0625f);
  }
  c.fv_sub[i] = ScaleFv(c.fv_sub[i], 0.0625f);
}

void SaveCurrentLensPos(_AfLibVariable* e) {
  if (!e) return;
  const int i = e->total_frame_cnt;
  if (i >= 0 && i < kAfFrameHistory) e->contrast.lens_pos[i] = CurrentLens(e);
}

// Stores the same CurrentLens value as SaveCurrentLensPos; no offset is added here.
void SaveExposeCompensatedLensPos(_AfLibVariable* e) {
  if (!e) return;
  const int i = e->total_frame_cnt;
  if (i >= 0 && i < kAfFrameHistory) e->contrast.comp_lens_pos[i] = CurrentLens(e);
}

void SaveFvMinMax(_AfLibVariable* e) {
  if (!e) return;
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  _ContrastParam& c = e->contrast;
  // Restarting at frame 2 drops whatever frames 0 and 1 left in the extremes, so they cover frame
  // 2 onwards.
  if (i == 2) ResetExtremes(c);
  const int m = afshared::UpdateFvExtremes(c, i);
  // Bit 0 of the mask belongs to the main window and bit 1 to the sub window. The value kept is
  // the scan frame count, not the buffer index i.
  if (m & 1) c.max_cnt = c.scan_frame_cnt;
  if (m & 2) c.sub_max_cnt = c.scan_frame_cnt;
}

// Runs one frame's intake in a fixed order: slot i must hold its focus values before they are
// published and before SaveFvMinMax compares them. An index outside the history skips everything,
// including the publishing, so the shared values stay those of the last stored frame.
void SaveContrastStatsValueToBuffer(_AfLibVariable* e) {
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  const int cam = e->cam_id;
  _ContrastParam& c = e->contrast;
  switch (GetChipType(cam)) {
    case CHIP_QC:
      GetQcCdafStat(e);
      NormalizeCdafStat(e);
      break;
    case CHIP_WRN: GetWrnCdafStat(e); break;
    default: break;
  }
  set_g_curr_cdaf_fv(cam, c.fv_main[i], c.fv_sub[i]);
  SaveCurrentLensPos(e);
  SaveExposeCompensatedLensPos(e);
  SaveFvMinMax(e);
  // Frame 0 has no predecessor, so its previous values equal its current ones.
  const int prev = i == 0 ? 0 : i - 1;
  c.prev_fv_main = c.fv_main[prev];
  c.prev_fv_sub = c.fv_sub[prev];
  c.curr_fv_main = c.fv_main[i];
  c.curr_fv_sub = c.fv_sub[i];
}

void SavePhaseDataToBuffer(_AfLibVariable* e) {
  if (!e) return;
  const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(e->cam_id);
  const int i = e->total_frame_cnt;
  if (i >= 0 && i <= kAfFrameHistory - 1) e->pd_goal_info_history[i] = g;
  e->curr_pd_goal_info = g;
  // The upper bound is one larger than for the store above because slot i - 1 is read: at i equal
  // to kAfFrameHistory nothing is stored, yet the last slot still serves as the previous record.
  // Frames 0 and 1 leave the previous record unchanged.
  if (i >= 2 && i <= kAfFrameHistory) e->prev_pd_goal_info = e->pd_goal_info_history[i - 1];
}

// ---- stage-variable initialisation ---------------------------------------------

// Clears the scan state of a new AF run. The scan range, the hybrid step and
// this frame's estimates are set by the stage handlers before the scan reads
// them and are left alone.
void InitContrastVariable(_AfLibVariable* e) {
  if (e) InitContrastParam(e->contrast);
}

void InitContrastParam(_ContrastParam& c) {
  c.direction = kInf2Macro;
  c.peak_state = 0;
  c.scan_frame_cnt = 0;
  c.direction_change_cnt = 0;
  c.macro_end = c.pan_end = 0;
  c.fv_decrease_cnt = 0;
  c.reserved_byte = 10;
  c.gain_word = 256;
  c.step_word = 2560;
  c.reserved_word = -1;
  c.peak_position = 0;
  c.peak_fv = 0;
  c.sub_peak_position = 0;
  c.sub_peak_fv = 0;
  // Sets the starting extremes for the cleared buffers; SaveFvMinMax repeats this at frame 2.
  ResetExtremes(c);
  std::memset(c.fv_main, 0, sizeof c.fv_main);
  std::memset(c.fv_sub, 0, sizeof c.fv_sub);
  std::memset(c.lens_pos, 0, sizeof c.lens_pos);
  std::memset(c.comp_lens_pos, 0, sizeof c.comp_lens_pos);
  c.buffer_length = kAfFrameHistory;
  c.err_pos = 0;
  c.scan_direction_skip_cnt = 0;
}

void InitHybridVariable(_AfLibVariable* e) {
  if (!e) return;
  e->hybrid_start_delay = 1;
  e->factory_gain_wait_flag = 0;
}

void InitPhaseVariable(_AfLibVariable* e) {
  if (!e) return;
  e->fail_cnt = 0;
  e->hybrid_start_lock = 0;
  e->goal_position = 0;
  // Clears only the first 13 bytes of each record; anything behind them keeps its value from the
  // earlier run.
  for (_AfPdafMainGoalInfoInAf& g : e->pd_goal_info_history) std::memset(&g, 0, 13);
}

void InitFaceCheckVariable(_AfLibVariable* e) {
  if (!e) return;
  ResetFaceCheckState(e->face_check);
  e->onoff_change_count = 0;
}

// Takes a copy by value, so later changes to the shared calibration reach the engine only when
// this runs again.
void LoadUserAfCalData(_AfLibVariable* e) {
  if (e) e->cal_data = get_g_cal_data(e->cam_id);
}

// Uses the engine's own af_mode, not the shared one, and publishes the result to the shared state.
void UpdateRoiType(_AfLibVariable* e) {
  const int cam = e->cam_id;
  set_g_roi_type(cam, afshared::RoiTypeFor(TrackingFlag(cam), e->af_mode, FacePresent(cam)));
}

// ---- exported helpers nothing in the library calls -----------------------------

int WaitBacklitStable(_AfLibVariable* e) {
  if (!e) return 0;
  const int c = Cam(e);
  int32_t& count = g_backlit_count[c];
  int32_t* flags = g_backlit_flags[c];
  // Any value other than 1 ends the run and clears all five flags, so the backlit calls must be
  // consecutive.
  if (BacklitValue(e->cam_id) != 1) {
    count = 0;
    for (int i = 0; i < 5; ++i) flags[i] = 0;
    return 0;
  }
  // Sets one flag per backlit call. Calls one to four return 1, meaning keep waiting; from the
  // fifth on all flags are set and the result is 0.
  if (count < 5) flags[count++] = 1;
  bool all = true;
  for (int i = 0; i < 5; ++i) all = all && flags[i] != 0;
  if (all) return 0;
  AF_LOG("[VRL_AF_NOTI][cam_id_%d] PreviewCafExecute. backlit detected %d [%d %d %d %d]\n", e->cam_id, count, flags[0],
         flags[1], flags[2], flags[3]);
  return 1;
}

void SelectMainFv(_AfLibVariable* e) {
  if (!e) return;
  const int c = Cam(e);
  const int cam = e->cam_id;
  // The choice is made once, at frame 1, and then held for the run, so brightness changes during a
  // scan don't mix the two windows. Camera 0 swaps at bv 199 but not at 200, camera 1 at 1299 but
  // not at 1300.
  if (e->total_frame_cnt == 1) {
    if (IsWrn(cam)) {
      g_main_sub_swap[c] = 0;
    } else if (IsQc(cam)) {
      const bool dark = cam == 1 ? get_g_apex_data(1).bv < 1300 : get_g_apex_data(0).bv <= 199;
      g_main_sub_swap[c] = dark ? 1 : 0;
    }
  }
  if (!g_main_sub_swap[c]) return;
  const int i = e->total_frame_cnt;
  if (i < 0 || i >= kAfFrameHistory) return;
  // Exchanges slot i in place, so it must follow the frame's intake and run once per frame; a
  // second call would undo the swap.
  std::swap(e->contrast.fv_main[i], e->contrast.fv_sub[i]);
}

int WaitApertureChangeDelay(_AfLibVariable* e) {
  if (!e || e->cam_id != 0 || GetAfStatus(0) == AF_STATE_CAF_SCANNING) return 0;
  const _AfExifInfo* x = ExifInfo(0);
  const int32_t a = x ? x->aperture : 0;
  int32_t& stored = g_flag_aperture_value[0];
  int32_t& count = g_flag_aperture_count[0];
  // A negative stored value means no aperture has been seen yet: the first one is adopted without
  // a wait. A count of -1 means that no wait is running.
  if (stored < 0) {
    stored = a;
    count = -1;
  } else if (stored != a) {
    stored = a;
    count = 0;
  }
  if (count < 0) return 0;
  // After a change, 19 calls return 1 with counts 0 to 18, and the twentieth returns 0 and ends
  // the wait. Another change in between starts again from 0.
  if (count++ >= 19) {
    count = -1;
    return 0;
  }
  return 1;
}

void TestCodeForCheckBestFocus(_AfLibVariable* e) {
  if (!e) return;
  const int c = Cam(e);
  const int cam = e->cam_id;
  const int32_t d = delay_cnt[c];
  if (d == 4) UpdateAfStatus(cam, AF_STATE_SAF_FOCUSED);
  if (d == 2) {
    int32_t& pos = g_best_focus_pos[c];
    if (g_best_focus_step[c] == 0) {
      // The walk spans 15 positions either side of the lens in steps of 5: from 200 it visits 185,
      // 190 and so on up to 215. One step is taken each time delay_cnt reads 2, and positions are
      // held within 0 to 511.
      pos = CurrentLens(e) - 15;
      if (pos < 0) pos = 0;
    } else {
      pos += 5;
      if (pos > 511) pos = 511;
    }
    set_g_lens_position(cam, pos, __LINE__);
    if (++g_best_focus_step[c] >= 7) g_best_focus_step[c] = 0;
  }
  ++delay_cnt[c];
}

void TestCodeForScanTest(_AfLibVariable* e) {
  if (!e) return;
  const int c = Cam(e);
  const int cam = e->cam_id;
  SetAfStage(e, AF_STAGE_SCAN_TEST, __LINE__);
  if (full_search_count[c] >= 100) return;
  // The first frame only parks the lens at 0 and takes no statistics; measuring starts with the
  // next call.
  if (e->total_frame_cnt == 0) {
    set_g_lens_position(cam, 0, __LINE__);
    PrintCdafLog(e, 1);
    e->total_frame_cnt = 1;
    return;
  }
  SaveContrastStatsValueToBuffer(e);
  if (GetPafStatsValidity(cam) != 0) SavePhaseDataToBuffer(e);
  PrintCdafLog(e, 1);
  const int L = CurrentLens(e);
  _ContrastParam& k = e->contrast;
  // Moves by 20 per call. Going up, a lens at 480 or more is sent to 500 and turns; going down,
  // one below 20 is sent to 0, turns and completes a sweep. Both turns clear the main extreme
  // positions, so each leg finds its own.
  if (g_scan_test_up[c]) {
    if (L < 480) {
      set_g_lens_position(cam, L + 20, __LINE__);
    } else {
      set_g_lens_position(cam, 500, __LINE__);
      g_scan_test_up[c] = 0;
      k.max_pos = k.min_pos = 0;
    }
  } else if (L >= 20) {
    set_g_lens_position(cam, L - 20, __LINE__);
  } else {
    set_g_lens_position(cam, 0, __LINE__);
    g_scan_test_up[c] = 1;
    ++full_search_count[c];
    k.max_pos = k.min_pos = 0;
  }
  // Written back on each call so that the long sweep doesn't run off the end of the history
  // buffers and doesn't repeat the frame-0 setup.
  e->total_frame_cnt = 1;
}
