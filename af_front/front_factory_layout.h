// The front library's layout of the shared factory AF steps: the one factory
// record, the one-camera common state and host tables, the front's log lines.
#pragma once

#include "af_factory_shared.h"
#include "front_factory.h"
#include "front_pd_result.h"

namespace front_factory {

// Supplies the shared factory AF templates with the front camera's record type, getters, setters
// and log lines, so that one set of steps can run on front data. Each hook is static and keeps no
// state: run data lives in the record passed in, the rest in the front engine's globals and host
// tables. Several hooks call front functions that instantiate a shared template with this same
// type, so control passes from template to front function and back into a template.
struct FrontLayout {
  using Record = _FrontFactoryAfVariable;
  static int Cam(const Record&) { return 0; }
  static void InitContrast(Record& f) {
    f.contrast = {};
    // Set after the clear, which leaves zeros: a minimum that began at zero could not be lowered
    // by an unsigned FV.
    f.contrast.min_fv = f.contrast.sub_min_fv = af_factory::kFvMinStart;
    f.contrast.buffer_length = kFrontFactoryFrames;
  }
  static _FaceData Face(int) { return front_get_g_face_data(); }
  static uint8_t CafInit(int) { return front_get_g_flag_caf_init(); }
  static void ResetDebug(int) { Front_ResetDebugData(); }
  // Front_FactoryAfExecute decrements before it tests, so a value of 1 drops to 0 and the next
  // call already runs; 2 would hold back one call.
  static void ResetRoiDelay(Record&) { front_g_factory_delay_count_for_roi_setting = 1; }
  static void LogCalStart(int) { FRONT_AF_LOG("[VRL_AF][VRL_AF_LIB] FACTORY AF CAL Start !!!!!\n"); }
  static void SaveStats(Record&) { Front_FactoryAfSaveContrastStatsValueToBuffer(); }
  static void LogFrameLimit(const Record& f) {
    FRONT_AF_LOG("[cam_id_%d] %s (line %d) [VRL_AF_ERR] Exceed MAX_TOTAL_FRAME_COUNT(%d)!! (err_pos = %d)\n", 0,
                 "Front_MaintenanceFactoryFrontAfMethod", __LINE__, kFrontFactoryFrames, f.contrast.err_pos);
  }
  static _AfPdafMainGoalInfoInAf LiveGoal(int) { return Front_get_g_pdaf_main_goal_info(); }
  static int32_t Lens(int, int index) { return front_get_g_lens_position(static_cast<uint16_t>(index)); }
  // The frame into the scene ring: the factory record's FVs of the frame index.
  static void Enqueue(Record& f, int32_t goal, int32_t reliability) {
    // The same slot the coarse scan reads as its newest FV, so the frame's statistics must be
    // stored before this runs.
    const int i = afshared::FrameSlot(f.frame_cnt, kFrontFactoryFrames);
    afshared::ShiftSceneHistory(f.scene_change_buffer, front_get_g_apex_data().bv, f.contrast.fv_main[i],
                                f.contrast.fv_sub[i], goal, reliability, 0);
  }
  static uint8_t SceneStable(Record& f, int32_t paf_mode) {
    return static_cast<uint8_t>(Front_CheckSceneStable(&f.scene_change_buffer, front_get_g_lens_position(2),
                                                       f.scene_state, f.ref_pd_goal, f.ref_bv, f.ref_fv_main,
                                                       f.ref_fv_sub, paf_mode, front_g_cdaf_locus_table,
                                                       kFrontCdafLocus));
  }
  static _ApexData Apex(int) { return front_get_g_apex_data(); }
  static bool Wrn(int) { return Front_GetChipType() == FRONT_CHIP_WRN; }
  static bool Qc(int) { return Front_GetChipType() == FRONT_CHIP_QC; }
  static double LineTimeMs(int) { return kFrontFactoryLineTimeMs; }
  // Points into the record itself, so the window is valid only as long as the record; i is not
  // range-checked.
  static const uint16_t* ApWindow(const Record& f, int i) { return f.ap_roi_data.window[i].v; }
  template <class... A>
  static void Trace(const char* fmt, A... a) {
    Front_EmptyPrintf(fmt, a...);
  }
  static const void* QcStatsBlock(int) { return front_host::QcStatsRecord(); }
  static const void* WrnStatsBlock(int) { return front_host::WrnCdafStats(); }
  static bool NormalRoi(int) { return front_get_g_roi_type() == ROI_TYPE_NORMAL; }
  using Timing = _FrontMovingLensCompParam;
  static void StoreTiming(Timing* p, const af_factory::FrameTiming& t) {
    p->win_first_line = t.first_row;
    // The lens move is timed from the window's last row. For row 1000 at 0.01376 ms a line with a
    // 12 ms offset, Front_GetCafMvExpoPosition puts the move's end at 13.76 + 16.5 = 30.26 ms.
    p->win_last_line = p->move_line = t.last_row;
    p->prev_position = t.earlier_code;
    // Both current codes are equal, so the unmoved-lens test there comes down to earlier code
    // equal to latest code.
    p->curr_position = p->curr_position2 = t.latest_code;
    p->exposure_time_us = t.exposure_time_us;
    p->frame_time_us = t.frame_duration_us;
    p->line_time_ms = t.line_time_ms;
  }
  static int32_t ExpoPosition(int, const Timing& p) { return Front_GetCafMvExpoPosition(&p); }
  static void StoreCodes(Record& f, int i, int32_t lens, int32_t exposed) {
    f.contrast.lens_pos[i] = lens;
    // The coarse scan fits its peak over these exposure-time codes, not over lens_pos, so both
    // must be written to the same slot as the frame's FV.
    f.contrast.comp_lens_pos[i] = exposed;
  }
  static uint16_t AfStatus(int) { return front_host::AfStatus(); }
  static void SetAfStatus(int, uint16_t s) { Front_UpdateAfStatus(s); }
  static int32_t AfMode(int) { return front_get_g_af_mode(); }
  static _RoiType RoiType(int) { return static_cast<_RoiType>(front_get_g_roi_type()); }
  // The face tracker behind this call is a static outside the record, so clearing the record does
  // not reset it.
  static int8_t CheckFace(Record&) { return Front_CheckFactoryAfFdRoiChange(); }
  static void SettingForFace(Record&) { Front_FactoryAfSettingForFdRoiChange(); }
  static void LogFaceStable(const Record& f) {
    FRONT_AF_LOG("[VRL_AF_META][cam_id_%d] FD is Stable. Go to Next AF Stage : Curr_Stage (%d) [%s (line %d)] \n", 0,
                 f.stage, "Front_FactoryAfExecute", __LINE__);
  }
  // Stable when neither stored gyro result is 1 (moving).
  static int GyroWaitResult(int) {
    const int g = Front_CheckGyroStable(0);
    FRONT_AF_LOG("[VRL_AF_FUNC] %s (line %d) Front_FactoryAfGyroStableWait() = %d\n", "Front_FactoryAfGyroStableWait",
                 __LINE__, front_get_g_af_mode());
    return g;
  }
  // The front engine has no wait for a still gyro after a move: nothing to set.
  static void GyroSettled(int) {}
  static void SetCafInit(int, uint8_t v) { set_g_flag_caf_init(v); }
  // Phase AF falls back to contrast AF without PD statistics (the front has
  // no hybrid method).
  static bool FallBackToContrast(int) { return front_get_g_af_method() == AF_METHOD_PHASE && GetPafStatsValidity() == 0; }
  // Ends the fallback condition above, which holds only while the method is phase.
  static void SetContrastMethod(int) { front_set_g_af_method(AF_METHOD_CONTRAST); }
};

}  // namespace front_factory
