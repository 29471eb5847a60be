// Front AF engine core: the start at algorithm init, the per-frame gate in
// front of the stage machine (flash, ROI-setting, backlit and face waits, the
// dark fixed-focus rule, the gyro check), the AF-method maintenance, the stage
// dispatch, the smooth lens move and the bookkeeping at the end of an AF.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "front_stage_rules.h"

using namespace frontrules;

// Drives one camera's autofocus as a state machine that advances one stage handler per frame.
// Front_AfInit clears the search data, programs the focus windows and picks the first stage; after
// that each Front_AfExecute call passes a chain of gates, and a gate that holds ends the frame
// before the stage runs. Surviving frames go through Front_MaintenanceAfMethod, which samples
// statistics and counts search frames, and then Front_RunAfStage. Nearly all state sits in the
// record p; three waits live in file statics that Front_AfInit leaves alone and only
// Front_ResetEngineStatics clears together.
_FrontAfLibVariable* Front_pAfLibVar = &Front_AfLibVar;

namespace {

// Load-long waits of the gate: the factory single-AF skip and the backlit wait.
uint32_t g_factory_single_skip_cnt = 0;
struct BacklitWait {
  // Number of backlit frames seen in a row, stopping at 5. It is also the next free index into
  // flags, so the limit in BacklitHolds and the array size have to change together.
  int32_t count;
  uint8_t flags[5];
} g_backlit{};

// Contrast part of the record, as a new search starts it.
void InitContrastVariable(_FrontAfLibVariable* p) {
  p->scan_frame_cnt = 0;
  p->scan_direction = FRONT_SCAN_TO_MACRO;
  p->main_peak_state = FRONT_PEAK_NONE;
  p->dir_change_cnt = p->flag_macro_limit = p->flag_far_limit = p->edge_decrease_cnt = 0;
  p->main_peak_position = p->sub_peak_position = 0;
  p->main_peak_fv = p->sub_peak_fv = 0;
  p->max_fv = p->sub_max_fv = 0;
  // The minima start at the largest unsigned value so that the first ordinary sample compares
  // lower and replaces them; starting from 0 would keep them at 0 for the whole search.
  p->min_fv = p->sub_min_fv = ~0ull;
  p->max_pos = p->min_pos = p->sub_max_pos = p->sub_min_pos = p->max_frame = p->sub_max_frame = 0;
  std::memset(p->fv_main, 0, sizeof p->fv_main);
  std::memset(p->fv_sub, 0, sizeof p->fv_sub);
  std::memset(p->lens_pos, 0, sizeof p->lens_pos);
  std::memset(p->lens_pos_b, 0, sizeof p->lens_pos_b);
  p->main_peak_estimate = p->sub_peak_estimate = {0, 0};
  p->prev_fv_main = p->prev_fv_sub = p->curr_fv_main = p->curr_fv_sub = 0;
  p->peak_frame = p->peak_search_start = p->extra_frame_cnt = 0;
  p->error_end_kind = 0;
  p->dir_change_skip_cnt = 0;
  p->scan_start_wait_cnt = 0;
}

// True ends the frame. Backlit frames 1 to 4 are held, the fifth raises the count to 5 and passes,
// and later ones pass too, because the count stays at 5 until a frame without backlight clears it.
// A new backlit spell then waits again.
bool BacklitHolds() {
  if (front_host::Backlit() != 1) {
    g_backlit = {};
    return false;
  }
  if (g_backlit.count < 5) g_backlit.flags[g_backlit.count++] = 1;
  if (g_backlit.count >= 5) return false;
  Front_EmptyPrintf("[VRL_AF_NOTI]PreviewCafExecute. backlit detected %d [%d %d %d %d]\n", g_backlit.count,
                    g_backlit.flags[0], g_backlit.flags[1], g_backlit.flags[2], g_backlit.flags[3]);
  return true;
}

bool WaitRoiSettingDelay(_FrontAfLibVariable* p) {
  // The count is lowered before the test, so a delay of 3 holds two frames (2, then 1) and lets
  // the third through at 0. A delay of 1 holds nothing.
  if (--p->roi.roi_setting_delay < 1) return false;
  Front_EmptyPrintf("PreviewCafExecute. delay_count_for_roi_setting(%d)\n", p->roi.roi_setting_delay);
  return true;
}

bool FdChangeIgnored(_FrontAfLibVariable* p) {
  // True means the face check is left out and the frame goes on, not that the frame is dropped. A
  // shaking gyro counts here as well, so that Front_CheckGyroShaking can still take over in the
  // two scene wait stages.
  const int32_t s = p->stage;
  return front_get_g_af_mode() == 7 || Front_GetAfStatus() == 2 || s == FRONT_AF_STAGE_CONTRAST_WOBBLING ||
         s == FRONT_AF_STAGE_PHASE_FIND_GOAL || s == FRONT_AF_STAGE_READY_TO_AF ||
         (get_g_flag_gyro_reliability() == 1 && Front_CheckGyroStable(0) == 1);
}

// True lets the frame go on, false ends it. Results 0 to 2 of Front_CheckFdRoiChange hold the
// frame, 4 acts on a changed face ROI, and other values pass straight through.
bool CheckFaceStable(_FrontAfLibVariable* p) {
  if (p->flag_lens_moved_on_gyro == 1) {
    // This is the reverse of the value stored further down: a present face gives 0 and a missing
    // one gives 1. It has to be set before Front_CheckFdRoiChange, which receives the record.
    p->fd_af_flag = FaceValid() ? 0 : 1;
    Front_EmptyPrintf("[VRL_EFL] %s (line %d) : Lens Moved on Gyro Shaking flag is TRUE (fd = %d, fd_af_flag = %d) \n",
                      "Front_CheckFaceStable", __LINE__, FaceValid(), p->fd_af_flag);
  }
  const uint32_t r = Front_CheckFdRoiChange(p);
  if (r <= 2) return false;
  if (r != 4) return true;
  if (!FaceValid()) {
    p->fd_af_flag = 0;
    // With no face and an ROI type other than 2 there is nothing to reprogram, so the current
    // stage carries on. Type 2 without a face falls through, and the windows are set again with
    // fd_af_flag at 0.
    if (front_get_g_roi_type() != 2) return true;
  }
  p->fd_af_flag = FaceValid() ? 1 : 0;
  // The windows are programmed before the stage is chosen, and the false result ends this frame,
  // so the newly chosen stage first runs on the next one.
  Front_SetAfRoi(p);
  Front_SetAfStageForFdRoiChange(p);
  return false;
}

// The PD goal record of this search frame into the 80-entry history.
void SavePdGoalRecord(_FrontAfLibVariable* p) {
  if (GetPafStatsValidity() == 0) return;
  const int32_t i = p->total_frame_cnt;
  p->frame_pd_goal = PdGoal();
  // The index is the search frame count itself. At count 79 the last slot is written; at count 80
  // nothing is stored, but slot 79 can still be read as the previous record. Beyond that both
  // lines do nothing, which keeps a long search inside the array.
  if (i >= 0 && i < kFrontScanFrames) p->pd_goal_info_history[i] = p->frame_pd_goal;
  if (i >= 1 && i <= kFrontScanFrames) p->prev_frame_pd_goal = p->pd_goal_info_history[i - 1];
}

// The first test is a range over enum values, so a stage added between its two ends becomes a
// focusing stage, with frame counting and the frame limit applied to it.
bool FocusingStage(int32_t s) {
  return (s >= FRONT_AF_STAGE_CONTRAST_COARSE_SCAN && s <= FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE) ||
         s == FRONT_AF_STAGE_PHASE_FIND_GOAL || s == FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE;
}

void MoveTo(int code) { front_set_g_lens_position(code); }

afshared::BvStableWait g_bv_stable_wait{};

// Single AF on a whole-frame touch at the crop origin (QC) waits for a steady BV.
bool WaitBvStableForQcTouchZeroZeroPoint(const _FrontAfLibVariable* p) {
  const afshared::QcTouchOrigin t{.qc = Qc(),
                                  .touch_x = front_host::TouchX(),
                                  .touch_y = front_host::TouchY(),
                                  .touch_roi = front_get_g_roi_type() == ROI_TYPE_TOUCH,
                                  .area_flag = front_host::TouchArea1(),
                                  .area_width = front_host::TouchArea2(),
                                  .area_height = front_host::TouchArea3(),
                                  .crop_width = front_host::CropWidth(),
                                  .crop_height = front_host::CropHeight()};
  return afshared::WaitBvStableForQcTouchOrigin(t, p->total_frame_cnt, Bv(), g_bv_stable_wait);
}

// Index i of the CDAF entry at or below `code` with entry i+1 above it; 511
// takes the first entry equal to 511. 0 counts as not found.
int CdafIndexOf(int code) {
  // If the table holds no 511, the search goes on with the ordinary interval test below.
  if (code == 511)
    for (int i = 0; i < kFrontCdafLocus; ++i)
      if (front_g_cdaf_locus_table[i] == 511) return i;
  // The loop stops at 22 because it also reads entry i + 1. A code below the first entry, or at or
  // above entry 23, matches no interval and gives 0.
  for (int i = 0; i <= 22; ++i)
    if (front_g_cdaf_locus_table[i] <= code && front_g_cdaf_locus_table[i + 1] > code) return i;
  return 0;
}

// Sends the final lens code and switches the stage in the same frame. The constant 1 is the
// "arrived" answer that Front_MoveToGoalPositionSmoothly hands to its caller.
int Arrive(_FrontAfLibVariable* p, int goal, _FrontAfStage next) {
  MoveTo(goal);
  FRONT_SET_STAGE(p, next);
  return 1;
}

}  // namespace

// Needed wherever a fresh start must not inherit earlier waits. Without it a factory skip count
// already past 5 skips no more frames, and a backlit count of 5 no longer holds.
void Front_ResetEngineStatics() {
  g_factory_single_skip_cnt = 0;
  g_backlit = {};
  g_bv_stable_wait = {};
}

void Front_SetAfStage(_FrontAfLibVariable* p, _FrontAfStage stage, int line) {
  // The log line comes before the assignment because it prints both the old and the new stage.
  Front_EmptyPrintf("[VRL_AF]STAGE %d - %d, line_num_from (%d) \n", p->stage, stage, line);
  p->stage = stage;
}

// Re-evaluated at the top of each Front_AfExecute call, so a change of frame rate or scene takes
// effect at once. The flag selects small code steps in the smooth lens move and an extra copy of
// the focus values in Front_SaveFinalContrastStat.
void Front_SetSlowMotionFlag(_FrontAfLibVariable* p) {
  const uint32_t scene = front_host::ShootingMode();
  const bool on = front_get_g_apex_data().fps == 240 ||
                  (Wrn() && (scene == 111 || scene == 112 || scene == 126)) || (Qc() && scene == 13);
  p->flag_slow_motion = on ? 1 : 0;
  Front_EmptyPrintf(on ? "[VRL_AF_FUNC] SM or SSM mode is ON ~!! Scene mode = %d, Chip_type (%d) 0:WRN, 1:QC %s (line %d)\n"
                       : "[VRL_AF_FUNC] SM or SSM mode is OFF ~!! Scene mode = %d, Chip_type (%d) 0:WRN, 1:QC %s (line %d)\n",
                    scene, Front_GetChipType(), "Front_SetSlowMotionFlag", __LINE__);
}

// Also used in mid-run: after the flash delay, on the contrast fallback and before an extra phase
// search. It leaves stage, mode, method, fd_af_flag and the ROI delay untouched, so a caller that
// wants another stage has to set it.
void Front_InitUserAfVariable(_FrontAfLibVariable* p) {
  Front_ResetDebugData();
  p->cal_data = front_get_g_cal_data();
  p->total_frame_cnt = 0;
  p->g_preview_gyro_moving_count = 0;
  p->scene_change_cnt = 0;
  p->scene_change_buffer = _FrontCheckSceneChangeBuffer{};
  p->ref_bv = p->ref_pd_goal = p->ref_fifth = 0;
  p->ref_fv_main = p->ref_fv_sub = 0;
  p->final_bv = p->final_pd_goal = p->final_pd_reliability = 0;
  p->final_fv_main = p->final_fv_sub = 0;
  InitContrastVariable(p);
  p->fail_cnt_paf = 0;
  p->pd_goal = 0;
  p->scene_stable_wait_cnt = 0;
  for (_AfPdafMainGoalInfoInAf& g : p->pd_goal_info_history) std::memset(&g, 0, 13);
  front_set_g_face_debug_data(0, front_get_g_face_data());  // the face at AF start
}

// The AP windows of the current ROI type and, with phase statistics, the
// companion-chip windows, whose PAF main window becomes the AF ROI.
int Front_SetAfRoi(_FrontAfLibVariable* p) {
  _FrontRoiRecords& r = p->roi;
  // On failure nothing is programmed and the old windows stay in force; 0 tells the caller so.
  if (!Front_CalculateApRoi(&r)) return 0;
  Front_SetApRoi(&r.ap_roi_data);
  if (GetPafStatsValidity() == 1) {
    // The companion windows come after the AP windows because Front_SetCompanionRoi takes both
    // sets. Without phase statistics the stored AF ROI coordinates are not updated here.
    Front_CalculateK8Roi(&r);
    Front_SetCompanionRoi(&r.k8_roi_data, &r.ap_roi_data);
    front_set_g_af_roi_coordi(af_k8::AfRoiOfPafMain(r.k8_roi_data.paf_main), 0);
  }
  SetFilter();
  return 1;
}

void Front_AfInit(_FrontAfLibVariable* p) {
  const int32_t method = front_get_g_af_method();
  p->af_mode = front_get_g_af_mode();
  if (MovieMode(p->af_mode)) {
    p->flag_movie_af = 1;
    set_g_flag_caf_init(1);
  }
  if (SingleMode(p->af_mode)) {
    const uint32_t* flash = front_host::WrnFlashPtr();
    if (!flash) Front_EmptyPrintf("[VRL_AF_FUNC] %s (line %d) NULL!\n", "Front_AfInit", __LINE__);
    // A missing flash entry arms the delay: the safe reading of an unknown flash.
    if ((!flash || *flash == 1) && p->flash_delay_flag == 0) p->flash_delay_flag = 1;
    Front_UpdateAfStatus(32);
  }
  p->flag_lumora = CheckLumoraMode() ? 1 : 0;
  Front_InitUserAfVariable(p);
  p->flag_contrast_fallback = 0;
  p->flag_method_changed = 0;
  p->fd_af_flag = 0;
  // The exposure settle of the search start compares two frames of this
  // run, and the kept PD window belongs to the phase search that asked for
  // it: what a run the host ended inside them had left is dropped.
  p->gain_wait_value = 0.0f;
  front_g_keep_phase_roi = 0;
  // A camera start allows one phase restart after an error end again.
  p->restart_by_phase = p->restart_pending = p->restart_done = 0;
  p->roi.roi_setting_delay = Front_RoiSettingDelay();
  // When the windows cannot be computed, init stops here and the stage keeps its earlier value.
  if (!Front_SetAfRoi(p)) return;
  // Single AF starts searching at once, in the stage that fits the method; a method that is
  // neither phase nor contrast leaves the stage unchanged. Continuous AF starts in a wait stage
  // instead.
  if (SingleMode(p->af_mode)) {
    if (method == AF_METHOD_PHASE) FRONT_SET_STAGE(p, FRONT_AF_STAGE_PHASE_FIND_GOAL);
    else if (method == AF_METHOD_CONTRAST) FRONT_SET_STAGE(p, FRONT_AF_STAGE_CONTRAST_WOBBLING);
  } else if (Front_CheckInitialCafSkip() == 1) {
    // The skipped first search still needs a last result, so the current ROI, the last focus
    // values and the present PD goal are recorded as one before scene monitoring starts.
    const _AfPdafMainGoalInfoInAf g = PdGoal();
    front_set_g_common_last_caf_info(front_get_g_af_roi_coordi(), g_last_cdaf_fv[0], g_last_cdaf_fv[1], g.goal,
                                     g.reliability);
    if (Qc()) Front_UpdateAfStatus(2);
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  } else {
    FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_STABLE_WAIT);
  }
}

// The dark fixed-focus rule: continuous AF with a face below BV -1500 goes to
// CDAF entry 14 (about 40 cm) and monitors the scene instead of searching.
static bool GotoFixedFocusForDark(_FrontAfLibVariable* p) {
  // BV has to be strictly below -1500: -1501 qualifies, -1500 does not. True ends the frame before
  // the ROI delay is counted and before any other continuous AF gate.
  if (front_host::FaceCount() == 0 || Front_GetAfStatus() == 2 || Bv() >= -1500) return false;
  Front_EmptyPrintf("[VRL_AF_LIB] Extream Low Light Condition !! Go to 40cm [%s (line %d)] \n", "Front_AfExecute",
                    __LINE__);
  MoveTo(Cdaf(14));
  p->fd_af_flag = 1;
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_SCENE_CHANGE_WAIT);
  Front_UpdateAfStatus(4);
  return true;
}

// The order of the gates matters, since one that returns early also freezes the counters behind
// it. During the flash delay, for instance, the ROI delay does not run down, so the two waits add
// up.
void Front_AfExecute(_FrontAfLibVariable* p) {
  Front_SetSlowMotionFlag(p);
  p->flag_lumora = CheckLumoraMode() ? 1 : 0;
  if (SingleMode(front_get_g_af_mode())) {
    // The counter is raised before the test, so frames 1 to 5 are skipped and the sixth goes on.
    // Other binaries never reach the increment.
    if (IsFactoryBinary() && ++g_factory_single_skip_cnt <= 5) {
      p->fail_cnt_paf = 0;
      FRONT_AF_LOG("%s (line %d) [VRL_AF_FUNC] factory single skip %d \n", "Front_AfExecute", __LINE__,
                   g_factory_single_skip_cnt);
      return;
    }
    if (p->flash_delay_flag) {
      // Nine frames are held while the count climbs from 0 to 9. The tenth clears the search data,
      // which also takes the face of that frame as the one at AF start, and then continues through
      // the remaining gates.
      if (p->flash_delay_cnt < 9) {
        ++p->flash_delay_cnt;
        return;
      }
      FRONT_AF_LOG("[VRL_AF] FlashDelay  Flag %d   Cnt %d   FdNum%d   AeDone %d", 1, p->flash_delay_cnt,
                   front_host::FaceCount(), front_host::AeDone());
      Front_InitUserAfVariable(p);
      p->flash_delay_flag = p->flash_delay_cnt = 0;
    }
    if (WaitRoiSettingDelay(p)) return;
    if (p->stage == FRONT_AF_STAGE_IDLE) {
      Front_EmptyPrintf("[VRL_AF_NOTI] %s (line %d) : Single AF Stage is IDLE!!\n", "Front_AfExecute", __LINE__);
      return;
    }
  } else {
    if (GotoFixedFocusForDark(p)) return;
    if (MovieMode(front_get_g_af_mode()) && Front_CheckDnpVideoTestCondition(p) == 1) return;
    if (WaitRoiSettingDelay(p)) return;
    if (BacklitHolds()) return;
    if (!FdChangeIgnored(p) && !CheckFaceStable(p)) return;
    // Only the two scene wait stages give way to a shaking gyro; a search already under way goes
    // on.
    if ((p->stage == FRONT_AF_STAGE_SCENE_CHANGE_WAIT || p->stage == FRONT_AF_STAGE_SCENE_STABLE_WAIT) &&
        Front_CheckGyroShaking(p) == 1)
      return;
  }
  // This has to come before the stage, which works on the statistics sampled here. On false the
  // stage handler is skipped, and a stage set inside, such as the error end, runs from the next
  // frame.
  if (!Front_MaintenanceAfMethod(p)) {
    Front_EmptyPrintf("[VRL_AF_NOTI]%s (line %d) : Skip frame condition!!\n", "Front_AfExecute", __LINE__);
    return;
  }
  if (front_get_g_af_method() == AF_METHOD_PHASE) Front_PrintPhaseAfLog(p, false);
  else Front_PrintContrastAfLog(p, false);
  if (p->stage != FRONT_AF_STAGE_GYRO_STABLE_WAIT && p->stage != FRONT_AF_STAGE_SCENE_CHANGE_WAIT) {
    const _AfPdafMainGoalInfoInAf g = PdGoal();
    // The mask keeps the low nine bits, so the logged lens code lies between 0 and 511.
    Front_UpdateDebugData(static_cast<short>(Lens() & 0x1FF), p->fv_main[FrameSlot(p->total_frame_cnt)], g.goal,
                          g.reliability, static_cast<unsigned char>(p->stage), front_get_g_paf_single_win_idx());
  }
  Front_RunAfStage(p);
}

// Movie AF on a bright, featureless scene (no face, the main PD window, a
// still gyro, reliability at most 14): the lens stays where it is.
int Front_CheckDnpVideoTestCondition(_FrontAfLibVariable*) {
  if (front_get_g_af_mode() != 4 || FaceValid() || Front_GetSelectedPdWindow() != kFrontPdMainWindow ||
      Front_CheckGyroStable(4) != 2 || PdGoal().reliability > 14 || Bv() < 1001)
    return 0;
  Front_EmptyPrintf("[tarvo]MovieCafExecute. Dont move lens. Scene is like an empty space.\n");
  return 1;
}

int Front_CheckGyroShaking(_FrontAfLibVariable* p) {
  if (get_g_flag_gyro_reliability() != 1 || Front_CheckGyroStable(0) != 1) return 0;
  Front_EmptyPrintf("%s (line %d) : Preview Gyro Stage Enter condition!! g_preview_gyro_moving_count = %d gyro_rel = %d, gyro_shk = %d\n",
                    "Front_CheckGyroShaking", __LINE__, p->g_preview_gyro_moving_count, get_g_flag_gyro_reliability(), 1);
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_GYRO_STABLE_WAIT);
  return 1;
}

void Front_RunAfStage(_FrontAfLibVariable* p) {
  // The stage is read once, so a handler that changes it hands over on the next frame and no two
  // handlers share a frame.
  switch (p->stage) {
    case FRONT_AF_STAGE_CONTRAST_COARSE_SCAN: Front_AfStageContrastCoarseScan(p); break;
    case FRONT_AF_STAGE_CONTRAST_READY_TO_CAPTURE: Front_AfStageContrastReadyToCapture(p); break;
    case FRONT_AF_STAGE_CONTRAST_WOBBLING: Front_AfStageContrastWobbling(p); break;
    case FRONT_AF_STAGE_PHASE_FIND_GOAL: Front_AfStagePhaseFindGoal(p); break;
    case FRONT_AF_STAGE_PHASE_READY_TO_CAPTURE: Front_AfStagePhaseReadyToCapture(p); break;
    case FRONT_AF_STAGE_GYRO_STABLE_WAIT: Front_AfStageGyroStableWait(p); break;
    case FRONT_AF_STAGE_SCENE_CHANGE_WAIT: Front_AfStageSceneChangeWait(p); break;
    case FRONT_AF_STAGE_SCENE_STABLE_WAIT: Front_AfStageSceneStableWait(p); break;
    case FRONT_AF_STAGE_COMPLETED: Front_AfStageComplete(p); break;
    case FRONT_AF_STAGE_ERROR_END: Front_AfStageErrorEnd(p); break;
    case FRONT_AF_STAGE_READY_TO_AF: Front_AfStageReadyToAf(p); break;
    default: break;  // 0, 2, 3, 6, 7, 8, 16 to 19: nothing
  }
}

bool Front_MaintenanceAfMethod(_FrontAfLibVariable* p) {
  if (Front_WaitScanDirectionChange(p)) return false;
  // Outside a search the count stands still, so each waiting frame overwrites the same history
  // slot with the newest sample.
  if (!FocusingStage(p->stage)) {
    Front_SaveContrastStatsValueToBuffer(p);
    SavePdGoalRecord(p);
    return true;
  }
  // Counting before saving puts the first search frame after a reset into PD slot 1. Slot 0 then
  // still holds the last waiting frame, which becomes its previous record.
  ++p->total_frame_cnt;
  Front_SaveContrastStatsValueToBuffer(p);
  SavePdGoalRecord(p);
  const int32_t mode = front_get_g_af_mode();
  if (mode == 0 || mode == 2 || mode == 6) {
    if (WaitBvStableForQcTouchZeroZeroPoint(p)) return false;
    if (p->stage == FRONT_AF_STAGE_COMPLETED) return true;
  }
  switch (front_get_g_af_method()) {
    case AF_METHOD_CONTRAST: return Front_MaintenanceContrastAf(p);
    case AF_METHOD_PHASE: return Front_MaintenancePhaseAf(p);
    // Without a usable method the machine is parked: single AF then stops at the idle test in
    // Front_AfExecute, and continuous AF reaches the empty default case.
    default:
      front_set_g_af_method(AF_METHOD_NONE);
      FRONT_SET_STAGE(p, FRONT_AF_STAGE_IDLE);
      return false;
  }
}

bool Front_WaitScanDirectionChange(_FrontAfLibVariable* p) {
  // A skip count of 2 drops two frames and lets the third pass. The statistics are still sampled,
  // but total_frame_cnt does not advance, so skipped frames use up none of the frame limit.
  if (p->dir_change_skip_cnt == 0) return false;
  --p->dir_change_skip_cnt;
  Front_EmptyPrintf("%s (line %d) [VRL_AF_META] frame skip by moving direction change!!\n",
                    "Front_WaitScanDirectionChange", __LINE__);
  Front_SaveContrastStatsValueToBuffer(p);
  SavePdGoalRecord(p);
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  Front_UpdateDebugData(static_cast<short>(Lens()), p->fv_main[FrameSlot(p->total_frame_cnt)], g.goal, g.reliability,
                        static_cast<unsigned char>(p->stage), 0);
  return true;
}

bool Front_MaintenanceContrastAf(_FrontAfLibVariable* p) {
  const int32_t mode = front_get_g_af_mode();
  // Lowest PD reliability that may break off a contrast scan: 200 in modes 0, 2 and 6, 50 for
  // movie AF below BV 0, and 100 otherwise.
  int32_t bound = 100;
  if (mode == 0 || mode == 2 || mode == 6) bound = 200;
  else if (MovieMode(mode)) bound = Bv() < 0 ? 50 : 100;
  // Despite its name, min_frame_count[1] is used as an upper limit: the search goes on only while
  // the count is below it.
  if (p->total_frame_cnt < static_cast<int32_t>(front_g_common_variable.min_frame_count[1])) {
    const uint16_t validity = GetPafStatsValidity();
    const bool fallback = p->stage == FRONT_AF_STAGE_CONTRAST_COARSE_SCAN && validity != 0 && validity != 1 &&
                          PdGoal().reliability >= bound &&
                          (p->g_first_pcaf_after_booting == 1 || p->flag_method_changed == 0);
    if (!fallback) return true;
    // The fallback clears the search data and raises a flag, but changes neither method nor stage
    // here. An earlier method change blocks it, except while g_first_pcaf_after_booting is 1,
    // which keeps the two methods from replacing each other repeatedly.
    p->flag_contrast_fallback = 1;
    Front_InitUserAfVariable(p);
    return false;
  }
  // A negative kind carries a lens position: a sub peak at 240 is stored as -240, and
  // Front_DeterminErrorEndPosition turns it back into 240. Without a sub peak the kind keeps its
  // value.
  if (p->sub_peak_position >= 1) p->error_end_kind = -p->sub_peak_position;
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) Exceed MAX_TOTAL_FRAME_COUNT(%d)!! (err_pos = %d)\n",
               "Front_MaintenanceContrastAf", __LINE__, front_g_common_variable.min_frame_count[1], p->error_end_kind);
  FRONT_SET_STAGE(p, FRONT_AF_STAGE_ERROR_END);
  p->total_frame_cnt = 0;
  return false;
}

// Meant to be called frame after frame with the present lens code. It returns 0 after an
// intermediate step and 1 once the goal is sent and the next stage set.
int Front_MoveToGoalPositionSmoothly(_FrontAfLibVariable* p, int goal, int current, _FrontAfStage next) {
  if (p->stage == FRONT_AF_STAGE_ERROR_END) {
    goal = goal < Cdaf(0) ? Cdaf(0) : goal;
    current = current < Cdaf(0) ? Cdaf(0) : current;
    const int ig = CdafIndexOf(goal), ic = CdafIndexOf(current);
    // Index 0 may mean "not found", so no step can be worked out from it and the lens goes
    // straight to the goal. Otherwise, from entry 4 to 12 the steps are 7 and 10, then the goal
    // itself, as only 2 entries remain.
    if (ig == 0 || ic == 0 || std::abs(ig - ic) <= 3) return Arrive(p, goal, next);
    // No lower clamp is needed: going down, the goal index is at least 1 and the gap at least 4,
    // so i is never below 2.
    const int i = ic + (ig > ic ? 3 : -3);
    MoveTo(Cdaf(i > 23 ? 23 : i));
    return 0;
  }
  if (p->flag_slow_motion) {
    // Steps are in lens codes here. At BV 0, going from 325 to 300 sends 315, then 305, and then
    // 300, because the last gap of 5 is within the step of 10.
    const int step = Bv() < 1 ? 10 : 2;
    if (std::abs(goal - current) <= step) return Arrive(p, goal, next);
    const int c = current + (goal > current ? step : -step);
    MoveTo(c < 0 ? 0 : (c > 511 ? 511 : c));
    return 0;
  }
  int steps = 3;
  // Only phase AF with a still gyro and a face shortens the step to 2; all other cases keep 3. The
  // value is used by the movie branch alone.
  if (Front_CheckGyroStable(4) == 2 && front_get_g_af_method() == AF_METHOD_PHASE) steps = FaceValid() ? 2 : 3;
  if (MovieMode(front_get_g_af_mode())) {
    // Movie AF steps by index in the rich locus table, not by code. From index 11 to 20 with 3
    // steps it passes 14 and 17; the remaining gap of 3 is not above the limit, so the exact goal
    // code is sent.
    const int eg = Front_GetEflIndex(goal, 3), ec = Front_GetEflIndex(current, 3);
    if (std::abs(eg - ec) > steps) {
      int i = ec + (eg > ec ? steps : -steps);
      i = i < 0 ? 0 : (i > kFrontRichLocus - 1 ? kFrontRichLocus - 1 : i);
      MoveTo(Rich(i));
      Front_EmptyPrintf("Front_MoveToGoalPositionSmoothly. Moving. goalEfl( %d %d ) currEfl( %d %d) line(%d)\n", eg, goal,
                        ec, current, __LINE__);
      return 0;
    }
    Front_EmptyPrintf("Front_MoveToGoalPositionSmoothly. Arrival. goalEfl( %d %d ) currEfl( %d %d) line(%d)\n", eg, goal,
                      ec, current, __LINE__);
    return Arrive(p, goal, next);
  }
  // The other modes limit a single move to 80 codes: from 100 to 300 the lens is sent to 180, 260
  // and then 300.
  if (std::abs(goal - current) > 80) {
    MoveTo(current + (goal > current ? 80 : -80));
    return 0;
  }
  return Arrive(p, goal, next);
}

int32_t Front_DeterminErrorEndPosition(_FrontAfLibVariable* p) {
  // A valid face overrides whatever the failed search found, including a stored sub peak. Next,
  // kind 2 leaves the lens where it is and a negative kind gives its position.
  if (FaceValid()) return Cdaf(13);
  if (p->error_end_kind == 2) return Lens();
  if (p->error_end_kind < 0) return -p->error_end_kind;
  return Cdaf(13);
}

// The reference FV main is the main peak's FV when the search found one.
void Front_SaveFinalContrastStat(_FrontAfLibVariable* p) {
  const int i = FrameSlot(p->total_frame_cnt);
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  p->final_bv = Bv();
  // A peak value of 0 counts as "no peak" and falls back to this frame. The sub value below is
  // from this frame in either case, so the pair can come from different frames.
  p->final_fv_main = p->main_peak_fv != 0 ? p->main_peak_fv : p->fv_main[i];
  p->final_fv_sub = p->fv_sub[i];
  p->final_pd_goal = g.goal;
  p->final_pd_reliability = g.reliability;
  if (p->flag_slow_motion) {
    g_curr_cdaf_fv[0] = p->fv_main[i];
    g_curr_cdaf_fv[1] = p->fv_sub[i];
  }
}

// Without a face the stored values stay.
void Front_SaveFinalFdInfo(_FrontAfLibVariable* p) {
  if (FaceValid()) p->final_face = front_get_g_face_data();
}

int Front_CheckPhaseOneMoreAfterCdafOnWide(_FrontAfLibVariable* p) {
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  // The restart needs a PD goal more than 10 codes from the lens: with the lens at 240, a goal of
  // 250 is refused and 251 accepted. On 1 the method is phase and the search data is cleared, but
  // choosing the stage is left to the caller.
  if (Bv() >= -100 || front_get_g_af_method() != AF_METHOD_CONTRAST || GetPafStatsValidity() != 1 ||
      g.reliability <= 200 || std::abs(Lens() - g.goal) <= 10)
    return 0;
  Front_InitUserAfVariable(p);
  front_set_g_af_method(AF_METHOD_PHASE);
  return 1;
}

int Front_CheckSceneStability(_FrontAfLibVariable* p) {
  const _AfPdafMainGoalInfoInAf g = PdGoal();
  Front_EnqueueSceneChangeBuffer(&p->scene_change_buffer, p, static_cast<uint16_t>(p->total_frame_cnt), g.goal,
                                 g.reliability);
  const _FrontCheckSceneChangeBuffer& b = p->scene_change_buffer;
  // In the stable wait the reference is renewed on each call from count 4 on, so it follows the
  // scene. In other stages it is taken only at exactly 4 and then stays fixed, so that a slow
  // drift still adds up to a change.
  const bool take = p->scene_change_cnt == 4 ||
                    (p->stage == FRONT_AF_STAGE_SCENE_STABLE_WAIT && p->scene_change_cnt >= 4);
  if (take) {
    // The 64-bit sums keep five 32-bit values from overflowing before the division. The means are
    // cut toward zero: goals adding up to 1203 give 240.
    int64_t bv = 0, goal = 0, fifth = 0;
    uint64_t fm = 0, fs = 0;
    for (int k = 0; k < 5; ++k) {
      bv += b.bv[k];
      goal += b.pd_goal[k];
      fifth += b.pd_reliability[k];
      fm += b.fv_main[k];
      fs += b.fv_sub[k];
    }
    p->ref_bv = static_cast<int32_t>(bv / 5);
    p->ref_fv_main = fm / 5;
    p->ref_fv_sub = fs / 5;
    p->ref_pd_goal = static_cast<int32_t>(goal / 5);
    p->ref_fifth = static_cast<int32_t>(fifth / 5);
  }
  // Below a count of 4 the answer is 0 and no comparison is made, since no reference has been
  // taken for this run yet.
  if (p->scene_change_cnt < 4) return 0;
  // A local output argument, so nothing the check leaves in it outlasts the call.
  int32_t scratch = 0;
  return Front_CheckSceneStable(&b, Lens(), p->stage, p->ref_pd_goal, p->ref_bv, p->ref_fv_main, p->ref_fv_sub,
                                p->ref_fifth, &scratch, kFrontCdafLocus);
}
