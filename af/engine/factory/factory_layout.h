// The rear library's layout of the shared factory AF steps: one record per
// camera, the camera's shared state and host tables, its own log lines.
#pragma once

#include "af_engine_parts.h"
#include "af_factory.h"
#include "af_factory_shared.h"
#include "af_internal.h"
#include "af_log.h"

namespace af_factory {

struct RearLayout {
  using Record = FactoryAfVariable;
  static int Cam(const Record& f) { return f.cam_id; }
  static void InitContrast(Record& f) { InitContrastParam(f.contrast); }
  static _FaceData Face(int cam) { return get_g_face_data(cam); }
  static uint8_t CafInit(int cam) { return get_g_flag_caf_init(cam); }
  static void ResetDebug(int cam) { ResetDebugData(cam); }
  // New windows take effect after one frame on the wide camera, two elsewhere.
  static void ResetRoiDelay(Record& f) { f.delay_count_for_roi_setting = f.cam_id == 0 ? 1 : 2; }
  static void LogCalStart(int) { AF_LOG("[VRL_AF][VRL_AF] FACTORY AF CAL Start !!!!!\n"); }
  static void SaveStats(Record& f) { FactoryAfSaveContrastStatsValueToBuffer(&f); }
  static void LogFrameLimit(const Record& f) {
    AF_LOG("[cam_id_%d] %s (line %d) [VRL_AF_ERR] Exceed MAX_TOTAL_FRAME_COUNT(%d)!! (err_pos = %d)\n", f.cam_id,
           "MaintenanceFactoryAfMethod", __LINE__, get_g_contrast_total_frame_count_for_fps(f.cam_id),
           f.contrast.err_pos);
  }
  static _AfPdafMainGoalInfoInAf LiveGoal(int cam) { return get_g_pdaf_main_goal_info(cam); }
  static int32_t Lens(int cam, int index) { return get_g_lens_position(cam, static_cast<uint16_t>(index)); }
  static void Enqueue(Record& f, int32_t goal, int32_t reliability) {
    EnqueueSceneChangeBuffer(f.cam_id, &f.scene_change_buffer, &f.contrast, f.frame_cnt, goal, reliability);
  }
  static uint8_t SceneStable(Record& f, int32_t paf_mode) {
    const int cam = f.cam_id;
    return CheckSceneStable(cam, &f.scene_change_buffer, get_g_lens_position(cam, 2), f.scene_state, f.ref_pd_goal,
                            f.ref_bv, f.ref_fv_main, f.ref_fv_sub, paf_mode, g_cdaf_locus_table[cam],
                            kCdafLocusSlots);
  }
  static _ApexData Apex(int cam) { return get_g_apex_data(cam); }
  static bool Wrn(int cam) { return GetChipType(cam) == CHIP_WRN; }
  static double LineTimeMs(int cam) { return cam == 0 ? 0.002756 : 0.0098; }
  static const uint16_t* ApWindow(const Record& f, int i) { return f.ap_roi_data.window[i]; }
  template <class... A>
  static void Trace(const char* fmt, A... a) {
    EmptyPrintf(fmt, a...);
  }
  static bool Qc(int cam) { return GetChipType(cam) == CHIP_QC; }
  static const void* QcStatsBlock(int cam) { return rear_host::QcCdafStatsBlock(cam); }
  static const void* WrnStatsBlock(int cam) { return rear_host::WrnStatsBlock(cam); }
  static bool NormalRoi(int cam) { return get_g_roi_type(cam) == ROI_TYPE_NORMAL; }
  using Timing = _MovingLensCompParam;
  static void StoreTiming(Timing* p, const FrameTiming& t) {
    p->win_start_row = t.first_row;
    p->win_end_row = p->move_row = t.last_row;
    p->earlier_code = t.earlier_code;
    p->middle_code = p->latest_code = t.latest_code;
    p->exposure_time_us = t.exposure_time_us;
    p->frame_duration_us = t.frame_duration_us;
    p->line_time_ms = t.line_time_ms;
  }
  static int32_t ExpoPosition(int cam, const Timing& p) { return GetCafMvExpoPosition(cam, &p); }
  static void StoreCodes(Record& f, int i, int32_t lens, int32_t exposed) {
    f.contrast.lens_pos[i] = lens;
    f.contrast.comp_lens_pos[i] = exposed;
  }
  static uint16_t AfStatus(int cam) { return GetAfStatus(cam); }
  static void SetAfStatus(int cam, uint16_t s) { UpdateAfStatus(cam, s); }
  static int32_t AfMode(int cam) { return get_g_af_mode(cam); }
  static _RoiType RoiType(int cam) { return get_g_roi_type(cam); }
  static int8_t CheckFace(Record& f) { return CheckFactoryAfFdRoiChange(&f); }
  static void SettingForFace(Record& f) { FactoryAfSettingForFdRoiChange(&f); }
  static void LogFaceStable(const Record& f) {
    AF_LOG("[VRL_AF][cam_id_%d] FD is Stable. Go to Next AF Stage : Curr_Stage (%d) [%s (line %d)] \n", f.cam_id,
           f.stage, "FactoryAfExecute", __LINE__);
  }
  // The gyro test over the newest two samples; a restart then makes AF wait
  // for a still gyro after its moves.
  static int GyroWaitResult(int cam) { return CheckGyroStable(cam, 1); }
  static void GyroSettled(int cam) { set_g_enforce_af_gyro_stable_after_move(cam, 1); }
  static void SetCafInit(int cam, uint8_t v) { set_g_flag_caf_init(cam, v); }
  static bool FallBackToContrast(int cam) {
    const _AfMethod method = get_g_af_method(cam);
    return (method == AF_METHOD_HYBRID || method == AF_METHOD_PHASE) && GetPafStatsValidity(cam) == 0;
  }
  static void SetContrastMethod(int cam) { set_g_af_method(cam, AF_METHOD_CONTRAST, __LINE__); }
};

// Low 16 bits of the PD statistics validity, as every caller reads it.
inline uint16_t PdValidity(int cam) { return static_cast<uint16_t>(GetPafStatsValidity(cam)); }
inline int32_t CurrentLens(const FactoryAfVariable& f) { return get_g_lens_position(f.cam_id, 2); }
inline bool Qc(int cam) { return RearLayout::Qc(cam); }

// Companion-chip window set and the shared AF ROI (PAF main window, 13 bits
// each shifted left by 3) for PD statistics of validity 1.
void SendFactoryK8Roi(FactoryAfVariable* f);

}  // namespace af_factory
