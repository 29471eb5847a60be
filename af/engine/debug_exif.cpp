// Debug ring, the host's EXIF AF block (reference entry 45) and the AF
// status log lines.
#include <cmath>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

// Records AF steps in two places, a per-camera ring and the host's EXIF block, and formats the AF
// log lines. UpdateDebugData builds one entry, pushes it to the ring and then appends it to the
// block while there is room; ResetDebugData fills the block from the ring when a run's variables
// are reset. UpdateExifInfo writes the block's other fields from the current camera state.
// PrintContrastAfLog and PrintAfLog can also clear a phase goal in the engine record, so their
// place within the frame matters.
_AfDebugInfo g_debug_queue[kAfCameraCount][10];
int32_t g_debug_queue_tail[kAfCameraCount];

namespace {

// The four end states of a search, two for CAF and two for SAF. Both one-shot flags below, debug
// update and EXIF update, are cleared only in one of these states.
bool FinalStatus(uint16_t s) {
  return s == AF_STATE_CAF_FOCUSED || s == AF_STATE_CAF_FAILED || s == AF_STATE_SAF_FOCUSED ||
         s == AF_STATE_SAF_FAILED;
}

// Halves round away from zero, so 12.5 gives 13 and -12.5 gives -13. The value must already fit 16
// bits: saturation works on the 32-bit range and the last cast keeps the low 16 bits.
int16_t RoundToI16(float v) {
  return static_cast<int16_t>(afshared::SaturateToInt<int32_t>(std::round(static_cast<double>(v))));
}

void PutFace(uint16_t (&out)[5], const _FaceData& f) { afshared::PutFaceBox(out, f.flag != 0, f); }

}  // namespace

// Entries and tail are cleared together, because ResetDebugData hands both to RingToBlock and a
// tail without its entries would describe steps that are gone.
void ResetDebugQueue(int cam) {
  if (!ValidCam(cam)) return;
  std::memset(g_debug_queue[cam], 0, sizeof g_debug_queue[cam]);
  g_debug_queue_tail[cam] = 0;
}

// Returns 1 for an invalid camera too, so the result does not tell whether the entry was stored.
int push_debug_queue(int cam, _AfDebugInfo entry) {
  if (!ValidCam(cam)) return 1;
  afshared::PushDebugEntry(g_debug_queue[cam], g_debug_queue_tail[cam], entry);
  return 1;
}

int32_t get_push_debug_queue_tail_count(int cam) { return ValidCam(cam) ? g_debug_queue_tail[cam] : 0; }

// Called with stage 0 for the ROI steps of InitUserAfVariable and with the real stage for search
// frames. The ring gets the entry in both cases, even when there is no EXIF block or the block is
// full.
void UpdateDebugData(int cam, int16_t lens, uint64_t fv, int32_t goal, int32_t reliability, uint8_t stage,
                     uint32_t window) {
  if (!ValidCam(cam)) return;
  // Without a gyro record the entry carries zeros on the three axes.
  float gyro[3] = {};
  if (const float* g = GyroRecord(cam)) std::memcpy(gyro, g, sizeof gyro);
  // In the phase method the focus value slot holds the selected window instead. Stage 0 is exempt
  // because ROI steps pass coordinates in fv: a touch at x = 640 must be stored as 640 even when
  // the method is phase.
  const uint64_t value = (stage != 0 && get_g_af_method(cam) == AF_METHOD_PHASE) ? window : fv;
  const _AfDebugInfo d =
      afshared::MakeDebugEntry(lens, get_g_face_data(cam).count, gyro, value, reliability, stage, goal);
  push_debug_queue(cam, d);

  _AfExifInfo* x = ExifInfo(cam);
  if (!x) return;
  const uint16_t n = x->debug_count;
  // A full block ends the call here, so the log line below is reached only on a call that has just
  // appended an entry.
  if (n >= kExifDebugEntries) return;
  const _ApexData apex = get_g_apex_data(cam);
  x->debug_count = afshared::AppendDebugEntry(x->debug, n, d, apex.tv, apex.sv);

  // Prints the block once per raised flag: the flag is cleared after the print, and later frames
  // in the same end state stay silent until it is set to 1 again. Ten entries are printed whatever
  // debug_count says.
  if (FinalStatus(AfStatus(cam)) && get_g_debug_update_flag(cam) == 1) {
    const _AfDebugInfo* e = x->debug;
    AF_LOG("[FA_EXIF] %d : %d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d"
           "\t%lld\t\n",
           cam, e[0].lens_and_faces, static_cast<long long>(e[0].packed), e[1].lens_and_faces,
           static_cast<long long>(e[1].packed), e[2].lens_and_faces, static_cast<long long>(e[2].packed),
           e[3].lens_and_faces, static_cast<long long>(e[3].packed), e[4].lens_and_faces,
           static_cast<long long>(e[4].packed), e[5].lens_and_faces, static_cast<long long>(e[5].packed),
           e[6].lens_and_faces, static_cast<long long>(e[6].packed), e[7].lens_and_faces,
           static_cast<long long>(e[7].packed), e[8].lens_and_faces, static_cast<long long>(e[8].packed),
           e[9].lens_and_faces, static_cast<long long>(e[9].packed));
    set_g_debug_update_flag(cam, 0);
  }
}

// Rebuilds the block from the ring and takes over the resulting count, so the next UpdateDebugData
// appends behind the copied entries. The ring itself is not cleared here; ResetDebugQueue does
// that.
void ResetDebugData(int cam) {
  if (!ValidCam(cam)) return;
  if (_AfExifInfo* x = ExifInfo(cam)) {
    x->debug_count = afshared::RingToBlock(g_debug_queue[cam], g_debug_queue_tail[cam], x->debug);
  }
  if (IsWrn(cam)) WrnDebugResetHooks(cam);
}

// Writes the fields on every call, whether or not the update flag is set. Does nothing when the
// camera has no block.
void UpdateExifInfo(int cam, uint32_t version) {
  _AfExifInfo* x = ExifInfo(cam);
  if (!x) return;
  const _CalData cal = get_g_cal_data(cam);
  const uint32_t chip = GetChipType(cam);
  // On CHIP_WRN lens codes are stored doubled. Far, near, add_50 and the lens position share the
  // factor so that they stay comparable: a far code of 300 and a lens at 350 become 600 and 700.
  const uint32_t scale = chip == CHIP_WRN ? 2 : 1;
  const _ApexData apex = get_g_apex_data(cam);
  // Read once, so the status stored in the block and the status that decides about the flag at the
  // end are the same value.
  const uint16_t status = AfStatus(cam);

  x->magic0[0] = x->magic0[1] = kExifMagic;
  x->af_mode = static_cast<uint16_t>(get_g_af_mode(cam));
  x->far_code = static_cast<uint16_t>(cal.far_code * scale);
  x->near_code = static_cast<uint16_t>(cal.near_code * scale);
  x->version = static_cast<uint16_t>(version);
  x->af_status = status;
  x->lens_position = static_cast<uint16_t>(CurrentLens(cam) * static_cast<int32_t>(scale));
  // Shows the count at the time of this call; an entry appended later raises debug_count but not
  // this copy.
  x->debug_count_copy = x->debug_count;
  x->shooting_mode = static_cast<uint16_t>(ShootingMode(cam));
  x->paf_cal_data_info = cal.paf_cal_data_info;
  x->paf_cal_errcheck = cal.paf_cal_errcheck;
  x->magic1[0] = x->magic1[1] = kExifMagic;
  // bv is signed and the field is not, so a negative value is kept in two's complement: -501 is
  // stored as 65035, and a reader has to convert it back to 16-bit signed.
  x->bv = static_cast<uint16_t>(apex.bv);
  x->add_50 = static_cast<uint16_t>(cal.add_50 * scale);
  x->marker = 0xD006;
  // One decimal of the ratio is kept in an integer, so 2.5 is stored as 25.
  x->zoom_ratio_x10 = static_cast<int16_t>(afshared::SaturateToInt<int32_t>(get_g_zoom_ratio(cam) * 10.0f));
  x->chip_type = static_cast<uint16_t>(chip);
  x->camera = static_cast<uint16_t>(cam);
  // The phase method reports the rectangle that SetAfRoi saved from the phase main window; the
  // other methods report the AP rectangle.
  const _AfRoiCoordinatesData roi =
      get_g_af_method(cam) == AF_METHOD_PHASE ? get_g_af_roi_coordi(cam) : get_g_af_roi_coordi_ap(cam);
  x->roi[0] = roi.x;
  x->roi[1] = roi.y;
  x->roi[2] = roi.x_end;
  x->roi[3] = roi.y_end;
  x->aperture = ApertureValue(cam);
  x->shooting_mode2 = static_cast<uint16_t>(ShootingMode(cam));
  const float* distance = ObjectDistanceCmPtr(cam);
  // A missing distance is stored as 0, so a reader cannot tell it from a measured 0.
  x->object_distance_cm = distance ? static_cast<int16_t>(afshared::SaturateToInt<int32_t>(*distance)) : 0;
  x->shift_cal[0] = RoundToI16(cal.shift_cal[0]);
  x->shift_cal[1] = RoundToI16(cal.shift_cal[1]);
  // The start box is the face data InitUserAfVariable saved when it last reset the run's
  // variables.
  PutFace(x->face_start, get_g_face_debug_data(cam, FD_DEBUG_AF_START));
  PutFace(x->face_end, get_g_face_debug_data(cam, FD_DEBUG_AF_END));
  x->zero886 = 0;
  x->single_win_idx = get_g_paf_single_win_idx(cam);
  x->zero890[0] = x->zero890[1] = x->zero890[2] = 0;
  x->magic2[0] = x->magic2[1] = kExifMagic;
  // Cleared after the fields are written, so whoever sees the flag at 0 finds the final status
  // already in the block.
  if (FinalStatus(status) && get_g_exif_update_flag(cam) == 1) set_g_exif_update_flag(cam, 0);
}

// ---- status lines ------------------------------------------------------------

namespace {

// Changes the engine record, not just the printout. SaveFrameStats leaves curr_pd_goal_info alone
// while the statistics are invalid, so without this an old goal and reliability would go on into
// the log, the debug entry and the stage handler of the frame.
void ClearPdGoalWithoutPhase(_AfLibVariable* e) {
  if (GetPafStatsValidity(e->cam_id) == 0) {
    e->curr_pd_goal_info.goal = 0;
    e->curr_pd_goal_info.reliability = 0;
  }
}

// Gives thousandths as an integer for the %d fields, so 0.125 prints as 125. A missing gyro record
// prints as 0.
int GyroMilli(int cam, int axis) {
  const float* g = GyroRecord(cam);
  return g ? afshared::SaturateToInt<int32_t>(g[axis] * 1000.0f) : 0;
}

// With live false just the short line is issued and none of the camera getters are called. both_fv
// picks the layout: main and sub focus values, or the main value alone with the face flag added at
// the end.
void StatusLine(_AfLibVariable* e, bool live, bool both_fv) {
  const int cam = e->cam_id;
  if (!live) {
    EmptyPrintf("[cam_id_%d] AF_MODE= %d STAGE= %2d f_Cnt= %3d\n", cam, e->af_mode, e->af_stage, e->total_frame_cnt);
    return;
  }
  const _ApexData apex = get_g_apex_data(cam);
  const uint8_t window = get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf;
  const int f = Fi(e);
  if (both_fv) {
    AF_LOG("[cam_id_%d] AF_MODE= %d STAGE= %2d State= 0x%02X Lens_Pos= %3d af_method= %d af_scene_change = %d "
           "fv_main= %10lld fv_sub= %10lld paf_goal= %3d rel= %4d f_Cnt= %3d gyro( %d %d %d ) backlit= %d "
           "ROI_Ind= %3d ROI_region= %d bv= %4d gain= %d\n",
           cam, e->af_mode, e->af_stage, AfStatus(cam), CurrentLens(cam), get_g_af_method(cam),
           SceneChangeFlag(cam), static_cast<long long>(e->contrast.fv_main[f]),
           static_cast<long long>(e->contrast.fv_sub[f]), e->curr_pd_goal_info.goal, e->curr_pd_goal_info.reliability,
           e->total_frame_cnt, GyroMilli(cam, 0), GyroMilli(cam, 1), GyroMilli(cam, 2), BacklitValue(cam), window,
           GetPhaseRoiRegion(cam, window), apex.bv, afshared::SaturateToInt<int32_t>(apex.gain * 1000.0f));
  } else {
    AF_LOG("[cam_id_%d] AF_MODE= %d STAGE= %2d State= 0x%02X Lens_Pos= %3d af_method= %d af_scene_change = %d "
           "fv= %10lld paf_goal= %3d rel= %4d f_Cnt= %3d backlit= %d ROI_Ind= %3d ROI_region= %d bv= %4d gain= %6d "
           "gyro( %d %d %d ) fd(%d)\n",
           cam, e->af_mode, e->af_stage, AfStatus(cam), CurrentLens(cam), get_g_af_method(cam),
           SceneChangeFlag(cam), static_cast<long long>(e->contrast.fv_main[f]), e->curr_pd_goal_info.goal,
           e->curr_pd_goal_info.reliability, e->total_frame_cnt, BacklitValue(cam), window,
           GetPhaseRoiRegion(cam, window), apex.bv, afshared::SaturateToInt<int32_t>(apex.gain * 1000.0f),
           GyroMilli(cam, 0), GyroMilli(cam, 1), GyroMilli(cam, 2), get_g_face_data(cam).flag);
  }
}

}  // namespace

// The goal is cleared before printing, so the line shows 0 for a goal without valid statistics.
// AfExecute calls this ahead of UpdateDebugData and RunAfStage, which then see the cleared goal as
// well.
void PrintContrastAfLog(_AfLibVariable* e, bool live) {
  ClearPdGoalWithoutPhase(e);
  StatusLine(e, live, true);
}

void PrintAfLog(_AfLibVariable* e, bool live) { PrintContrastAfLog(e, live); }

// Unlike PrintContrastAfLog, this and the hybrid form leave the stored goal untouched.
void PrintPhaseAfLog(_AfLibVariable* e, bool live) { StatusLine(e, live, false); }

void PrintHybridAfLog(_AfLibVariable* e, bool live) { StatusLine(e, live, false); }

namespace {
void LogCdafHeader(int cam) {
  AF_LOG("[VRL_AF_LIB][cam_id_%d] Frame_cnt,  AF_Stage,  Srch_cnt, Lens_code, Comp_Lens,   Fv_Main,    Fv_Sub, "
         "Peak_Main,  Peak_Sub,   Max_pos,   Min_pos,   Min/Max, Decre_cnt, Pdaf_goal, Pdaf_reli,        bv,      "
         "gain,  exp_t[ms]\n",
         cam);
}
}  // namespace

// Writes one table row per call, and nothing in the three waiting stages. The column headings in
// LogCdafHeader follow the order of the row's arguments, so the two must be changed together.
void PrintCdafLog(_AfLibVariable* e, int enable) {
  const _AfStage stage = e->af_stage;
  if (enable == 0 || stage == AF_STAGE_GYRO_STABLE_WAIT || stage == AF_STAGE_SCENE_CHANGE_WAIT ||
      stage == AF_STAGE_SCENE_STABLE_WAIT)
    return;
  const int cam = e->cam_id;
  const _ApexData apex = get_g_apex_data(cam);
  // InitUserAfVariable zeroes the count and MaintenanceAfMethod raises it for search frames, so 1
  // marks the first search frame. The windows, exposure and calibration of the run are printed
  // there, ahead of the headings.
  if (e->total_frame_cnt == 1) {
    for (int i = 0; i < 2; ++i) {
      const uint16_t* w = e->ap_roi_data.window[i];
      AF_LOG("[VRL_AF_LIB][cam_id_%d] ap_roi_data[%d] %d %d %d %d\n", cam, i, w[0], w[1], w[2], w[3]);
    }
    const _MultiMainWindowsP5K8& k8 = e->k8_roi_data.main;
    AF_LOG("[VRL_AF_LIB][cam_id_%d] k8_roi_data[0] %d %d %d %d\n", cam, k8.start_x, k8.start_y, k8.end_x, k8.end_y);
    AF_LOG("[VRL_AF_LIB][cam_id_%d] Current Frame Bv (%d), Exp.Time(%d), Fps(%d) Img_size (%d,%d) \n", cam, apex.bv,
           apex.exposure_time_us, apex.fps, CropWidth(cam), CropHeight(cam));
    AF_LOG("[VRL_AF_LIB][cam_id_%d] Camera_ID(%d) Cal Data Far/Middle/Near (%d, %d, %d) \n", cam, cam,
           e->cal_data.far_code, e->cal_data.middle, e->cal_data.near_code);
    LogCdafHeader(cam);
  }
  // The tentative stage prints its goal from the shared phase result in place of a row of contrast
  // values. At count 0 it prints the headings itself, since the block above waits for count 1.
  if (stage == AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL) {
    if (e->total_frame_cnt == 0) LogCdafHeader(cam);
    const _AfPdafMainGoalInfoInAf g = get_g_pdaf_main_goal_info(cam);
    AF_LOG("[VRL_AF_LIB][cam_id_%d] %10d %10d           [HAF Info] Goal ( %d ), Reli ( %d ), mode ( %d )\n", cam,
           e->total_frame_cnt, stage, g.goal, g.reliability, g.paf_mode);
    return;
  }
  const _ContrastParam& c = e->contrast;
  const int f = Fi(e);
  // Lowest focus value as a percentage of the highest: 50 against 200 gives 25.0. With no maximum
  // yet it reports 100, which also avoids dividing by zero.
  const double min_max = c.max_fv == 0 ? 100.0 : static_cast<double>(c.min_fv) / static_cast<double>(c.max_fv) * 100.0;
  AF_LOG("[VRL_AF_LIB][cam_id_%d] %10d %10d %10d %10d %10d %10lld %10lld %10d %10d %10d %10d %10.1f %10d %10d %10d "
         "%10d %10.1f %10.1f\n",
         cam, e->total_frame_cnt, stage, c.scan_frame_cnt, c.lens_pos[f], c.comp_lens_pos[f],
         static_cast<long long>(c.fv_main[f]), static_cast<long long>(c.fv_sub[f]), c.peak_position,
         c.sub_peak_position, c.max_pos, c.min_pos, min_max, c.fv_decrease_cnt, e->curr_pd_goal_info.goal,
         e->curr_pd_goal_info.reliability, apex.bv, static_cast<double>(apex.gain),
         static_cast<double>(apex.exposure_time_us) / 1000.0);
}

// The position comes from the EXIF block as UpdateExifInfo stores it, hence doubled on CHIP_WRN,
// and is 0 when there is no block.
void LogPrintAfResult(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _AfExifInfo* x = ExifInfo(cam);
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : cur_position %d , bv %d , af_method %d , roi_type %d, fd_cnt %d \n", cam,
         "LogPrintAfResult", 567, x ? x->lens_position : 0, ApexBv(cam), get_g_af_method(cam), get_g_roi_type(cam),
         get_g_face_data(cam).count);
}
