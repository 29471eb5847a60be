// Records and enumerations of the rear AF library shared by its parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_k8_writers.h"
#include "af_roi_rules.h"
#include "af_shared_types.h"

// ---- enumerations --------------------------------------------------------

// Engine AF mode (0..10); only {0,1,2,3,4,7,9,10} run the engine.
using _AfMode = int32_t;
inline constexpr uint32_t kEngineModeMask = 0x69f;
inline bool IsEngineMode(_AfMode m) { return m >= 0 && m < 32 && ((kEngineModeMask >> m) & 1u); }

enum _FDDebugIndex : int32_t { FD_DEBUG_AF_START = 0, FD_DEBUG_AF_END = 1 };

// ---- cooked calibration --------------------------------------------------

struct _CalData {
  uint8_t factory_af_flag;
  uint8_t paf_cal_invalid;
  uint8_t paf_cal_valid;
  uint8_t module_version_flag;
  uint8_t flag_small_aperire;
  uint16_t plus_offset;
  uint16_t minus_offset;
  uint32_t far_code;
  uint32_t middle;
  uint32_t near_code;
  uint32_t add_80;
  uint32_t add_50;
  int32_t fitting[2];
  float shift_cal[2];
  float zoom_rate;
  uint8_t module_info[11];
  uint32_t paf_cal_data_info;
  uint32_t paf_cal_data_info_s;
  uint32_t paf_cal_errcheck;
  uint32_t paf_cal_errcheck_s;
};
static_assert(offsetof(_CalData, far_code) == 12);

// ---- shared state records ------------------------------------------------


struct _AfLastCafInfo {
  uint32_t af_mode;
  uint32_t af_method;
  uint32_t af_status;
  uint32_t crop_width;
  uint32_t crop_height;
  int32_t lens_position;
  int32_t bv;
  uint8_t face_flag;
  _AfRoiCoordinatesData roi;
  uint64_t fv_main;
  uint64_t fv_sub;
  uint32_t extra1;
  uint32_t extra2;
};

struct _AfCommonVariable {
  _AfMode af_mode;
  _AfMethod af_method;
  _RoiType roi_type;
  int32_t lens_position[3];  // two frames back, previous, current (9-bit)
  _CalData cal_data;
  _FaceData face_data;
  _FaceData face_debug_data[2];
  _ApexData apex_data;
  float gyro[3];
  uint8_t gyro_extra[8];
  _AfRoiCoordinatesData af_roi_coordi;
  _AfRoiCoordinatesData af_roi_coordi_ap;
  uint8_t flag_block_restart_caf_by_hybrid_goal;
  uint8_t flag_af_mode_7_to_4;
  uint8_t flag_caf_init;
  uint32_t movie_caf_request;  // copy of reference entry 21
  uint32_t host_value_22;      // copy of reference entry 22
  float zoom_ratio;
  uint8_t flag_multi_window_mode;
  uint8_t flag_gyro_reliability;
  uint8_t flag_contrast_only_mode;
  uint8_t binning_mode;
  uint8_t enforce_af_gyro_stable_after_move;
  _AfKalmanFilter kalman[kAfKalmanFilters];
  uint8_t exif_update_flag;
  uint8_t debug_update_flag;
  uint32_t hybrid_total_frame_count_for_fps;
  uint32_t contrast_total_frame_count_for_fps;
  float fv_normalize_value;
  uint8_t paf_single_win_idx;
  uint8_t flag_caf_init_for_FD;
};

// ---- engine records ------------------------------------------------------

// Engine stage; the values are fixed (2, 3 and 16-19 name no handler).
enum _AfStage : int32_t {
  AF_STAGE_IDLE = 0,
  AF_STAGE_CONTRAST_COARSE_SCAN = 1,
  AF_STAGE_SCAN_TEST = 3,
  AF_STAGE_CONTRAST_READY_TO_CAPTURE = 4,
  AF_STAGE_CONTRAST_WOBBLING = 5,
  AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL = 6,
  AF_STAGE_HYBRID_SCAN = 7,
  AF_STAGE_HYBRID_READY_TO_CAPTURE = 8,
  AF_STAGE_PHASE_FIND_GOAL = 9,
  AF_STAGE_PHASE_READY_TO_CAPTURE = 10,
  AF_STAGE_GYRO_STABLE_WAIT = 11,
  AF_STAGE_SCENE_CHANGE_WAIT = 12,
  AF_STAGE_SCENE_STABLE_WAIT = 13,
  AF_STAGE_COMPLETED = 14,
  AF_STAGE_ERROR_END = 15,
  AF_STAGE_READY_TO_AF = 20,
};

// Scene-change monitoring: 0 waiting for a change, 1 waiting for stability.
using _SceneChangeState = int32_t;

// Five-entry shift registers, entry 0 the oldest.
struct _CheckSceneChangeBuffer {
  int32_t bv[5];
  uint64_t fv_main[5];
  uint64_t fv_sub[5];
  int32_t pd_goal[5];
  int32_t pd_reliability[5];
  int32_t fv_normalizer[5];
};

struct _PeakInfo {
  int32_t position;
  uint64_t fv;
};

inline constexpr int kAfFrameHistory = 80;

// Contrast-scan record. The per-frame arrays are indexed by the frame counter
// of the AF run (0..79).
struct _ContrastParam {
  uint8_t direction;  // 1 infinity to macro, 2 macro to infinity
  uint8_t peak_state;
  uint16_t scan_frame_cnt;
  uint8_t direction_change_cnt;
  uint8_t macro_end;
  uint8_t pan_end;
  uint8_t fv_decrease_cnt;
  uint8_t reserved_byte;  // initialised to 10, not read
  int32_t gain_word;      // initialised to 256
  uint16_t step_word;     // initialised to 2560
  int32_t reserved_word;  // initialised to -1
  int32_t peak_position;  // lens code of the adopted main peak; 0 = none
  uint64_t peak_fv;
  // Main-window extremes of the sweep: codes at the maximum and minimum FV and
  // the scan frame count at the maximum.
  int32_t max_pos, max_cnt, min_pos;
  uint64_t max_fv, min_fv;
  uint64_t fv_main[kAfFrameHistory];
  int32_t sub_peak_position;
  uint64_t sub_peak_fv;
  int32_t sub_max_pos, sub_max_cnt, sub_min_pos;
  uint64_t sub_max_fv, sub_min_fv;
  uint64_t fv_sub[kAfFrameHistory];
  int32_t lens_pos[kAfFrameHistory];
  int32_t comp_lens_pos[kAfFrameHistory];
  uint16_t buffer_length;  // 80
  // Error-end position request: 2 keeps the lens, -p sends it to code p,
  // anything else selects the default error position.
  int32_t err_pos;
  uint8_t scan_direction_skip_cnt;
  _PeakInfo main_peak_estimate, sub_peak_estimate;  // this frame's estimates
  uint64_t prev_fv_main, prev_fv_sub, curr_fv_main, curr_fv_sub;
  int32_t peak_index;        // frame index at which the peak was adopted
  int32_t scan_start_index;  // first frame index of the current sweep
  int32_t extra_frame_cnt;   // frames waited since the peak was adopted
  int32_t range_start_slot, range_end_slot;
  int32_t hybrid_scan_step;  // lens codes per hybrid step
};

// AP window list: count, then windows of four u16 (start x, start y, end x,
// end y) back to back; the host reads the windows as they lie in memory.
inline constexpr int kApRoiWindows = 11;
struct _ApRoiData {
  uint16_t count;
  uint16_t window[kApRoiWindows][4];
};
static_assert(offsetof(_ApRoiData, window) == 2);
static_assert(sizeof(_ApRoiData) == 2 + 8 * kApRoiWindows);


// Work records of the window calculation.
struct _TouchAfRoiData : af_roi_rules::TouchWindow {};
struct _CoordinatesData {
  uint16_t x, y;
};


// Face-ROI change monitoring block, with the face windows of the ROI
// calculation it compares against.
struct _AfFaceCheckState {
  uint16_t raw_face_box[4];
  uint16_t caf_start_roi[4];
  int32_t final_face[3];  // width, centre x, centre y of the last AF's face
  int32_t change_state;   // 0 not started, 1 changing, 2 stable
  int32_t face_data_count;
  _FaceData face_samples[3];
  int32_t average_count;
  uint32_t avg_size[2], avg_x[2], avg_y[2];
  int32_t depth_change_cnt;
};

// The engine record of one camera, in field-group order.
struct _AfLibVariable {
  // 1: camera and calibration copy
  int32_t cam_id;
  _CalData cal_data;
  // 2: mode, stage, frames of the current search
  _AfMode af_mode;
  _AfStage af_stage;
  int32_t total_frame_cnt;
  // 3: scene-change monitoring
  int32_t scene_change_cnt;
  _SceneChangeState scene_state;
  _CheckSceneChangeBuffer scene_change_buffer;
  int32_t ref_bv;
  uint64_t ref_fv_main, ref_fv_sub;
  int32_t ref_pd_goal, ref_pd_reliability;
  int32_t final_bv;
  uint64_t final_fv_main, final_fv_sub;
  int32_t final_pd_goal, final_pd_reliability;
  // 4, 5: contrast scan with its histories and the error-end request
  _ContrastParam contrast;
  int32_t scan_bookkeeping_word;  // initialised to -1
  int32_t stage_frame_cnt;
  // 6: hybrid and phase search state
  uint8_t fail_cnt;
  uint8_t hybrid_start_delay;
  uint8_t hybrid_start_lock;
  int32_t goal_position;
  int32_t factory_gain_wait_flag;
  int32_t error_end_flag;
  int32_t ae_change_restart_cnt;
  int32_t af_start_snapshot[4];  // gain x 1000, BV, exposure time (us), PD goal
  int32_t contrast_start_delay_cnt;
  // 7: PD goal of every search frame
  _AfPdafMainGoalInfoInAf pd_goal_info_history[kAfFrameHistory];
  // 8: hybrid-search variables
  int32_t hybrid_limit_word;  // initialised to 60
  uint8_t hybrid_bytes[4];    // initialised to 10, 25, 0, 1
  // 9: method-change flags and ROIs
  uint8_t p2c;
  uint8_t c2p;
  uint8_t start_fd_caf_flag;
  int32_t delay_count_for_roi_setting;
  _ApRoiData ap_roi_data;
  _CompanionRoiData k8_roi_data;
  // 10: face, tracking and gyro counters
  int32_t g_preview_gyro_moving_count;
  int32_t tele_gyro_shake_flag;
  int32_t tele_gyro_shake_cnt;
  _AfFaceCheckState face_check;
  int32_t onoff_change_count;
  int32_t fd_frame_count;
  // 11: PD goal of this frame and of the previous search frame
  _AfPdafMainGoalInfoInAf curr_pd_goal_info;
  _AfPdafMainGoalInfoInAf prev_pd_goal_info;
  // 12: run flags
  int32_t flag_pd_retry;
  int32_t flag_pd_final_error;
  // words of the stage handlers
  float last_sensor_gain;      // gain wait of the contrast start; 0.0 = none stored
  int32_t complete_count;      // completions of this record
  int32_t phase_restart_cnt;   // phase restarts of this AF run (at most 1)
  int32_t tele_pos_from_wide;  // tele camera: lens code hinted by the focused wide camera; 0 = none
  int32_t flag_slow_motion;
  int32_t flag_lumora;
  int32_t flag_super_night;
  int32_t flag_movie_af;
  int32_t scene_stable_cnt[2];  // [0]: frames counted by the movie scene-stable and phase-change tests
  int32_t scene_change_delay_flag;           // next stage-12 frame is skipped (contrast or p2c)
  uint8_t scene_change_stable_wait_counter;  // frames with a steady PD goal
  int32_t pre_goal;                          // PD goal of the previous frame of those tests
  int32_t saved_multi_window_mode;           // multi-window flag seen by the phase change test
  int32_t flag_flash_af;
  int32_t flash_delay_cnt;
  int32_t factory_single_skip_cnt;
  int32_t flag_from_mf_to_af;
  // booting-done words, kept at the end of the record
  uint32_t booting_init_done;
  uint32_t g_first_pcaf_after_booting;
};

// Host AF block behind reference entry 45 (900 bytes).
#pragma pack(push, 1)
struct _AfExifInfo {
  uint16_t magic0[2];
  uint16_t af_mode;
  uint16_t far_code;
  uint16_t near_code;
  uint16_t version;
  uint16_t af_status;
  uint16_t lens_position;
  uint16_t debug_count_copy;
  uint16_t shooting_mode;
  uint32_t paf_cal_data_info;
  uint32_t paf_cal_errcheck;
  uint16_t magic1[2];
  uint16_t debug_count;
  _AfDebugInfo debug[kExifDebugEntries];
  uint32_t bv;
  uint16_t add_50;
  uint16_t marker;  // 0xD006
  int16_t zoom_ratio_x10;
  uint16_t chip_type;
  uint16_t camera;
  uint16_t roi[4];
  uint16_t aperture;
  uint16_t shooting_mode2;
  int16_t object_distance_cm;
  int16_t shift_cal[2];
  uint16_t face_start[5];
  uint16_t face_end[5];
  uint16_t zero886;
  uint16_t single_win_idx;
  uint16_t zero890[3];
  uint16_t magic2[2];
};
#pragma pack(pop)
static_assert(sizeof(_AfExifInfo) == 900);
static_assert(offsetof(_AfExifInfo, af_mode) == 4);
static_assert(offsetof(_AfExifInfo, far_code) == 6);
static_assert(offsetof(_AfExifInfo, near_code) == 8);
static_assert(offsetof(_AfExifInfo, version) == 10);
static_assert(offsetof(_AfExifInfo, af_status) == 12);
static_assert(offsetof(_AfExifInfo, lens_position) == 14);
static_assert(offsetof(_AfExifInfo, debug_count_copy) == 16);
static_assert(offsetof(_AfExifInfo, shooting_mode) == 18);
static_assert(offsetof(_AfExifInfo, paf_cal_data_info) == 20);
static_assert(offsetof(_AfExifInfo, paf_cal_errcheck) == 24);
static_assert(offsetof(_AfExifInfo, magic1) == 28);
static_assert(offsetof(_AfExifInfo, debug_count) == 32);
static_assert(offsetof(_AfExifInfo, debug) == 34);
static_assert(offsetof(_AfExifInfo, bv) == 834);
static_assert(offsetof(_AfExifInfo, add_50) == 838);
static_assert(offsetof(_AfExifInfo, marker) == 840);
static_assert(offsetof(_AfExifInfo, zoom_ratio_x10) == 842);
static_assert(offsetof(_AfExifInfo, chip_type) == 844);
static_assert(offsetof(_AfExifInfo, camera) == 846);
static_assert(offsetof(_AfExifInfo, roi) == 848);
static_assert(offsetof(_AfExifInfo, aperture) == 856);
static_assert(offsetof(_AfExifInfo, shooting_mode2) == 858);
static_assert(offsetof(_AfExifInfo, object_distance_cm) == 860);
static_assert(offsetof(_AfExifInfo, shift_cal) == 862);
static_assert(offsetof(_AfExifInfo, face_start) == 866);
static_assert(offsetof(_AfExifInfo, face_end) == 876);
static_assert(offsetof(_AfExifInfo, zero886) == 886);
static_assert(offsetof(_AfExifInfo, single_win_idx) == 888);
static_assert(offsetof(_AfExifInfo, zero890) == 890);
static_assert(offsetof(_AfExifInfo, magic2) == 896);

// ---- factory AF record ----------------------------------------------------

// The stages (`_AfFactoryStage`) are shared with the front library (af_shared_types.h).

// Factory AF record of one camera, in field order.
struct FactoryAfVariable {
  int32_t cam_id;
  uint8_t scene_change_cnt;  // frames of the monitoring stages; after 104 it continues at 5
  uint8_t face_roi_flag;     // 1 once the factory ROI was set for a face
  uint16_t frame_cnt;        // frames of the current coarse scan (index into the per-frame arrays)
  int16_t delay_for_lls;
  int16_t delay_for_fusion;
  int32_t delay_count_for_roi_setting;
  // Scene reference, set once the scene ring holds its first frames.
  int32_t ref_bv;
  int32_t ref_pd_goal;
  int32_t ref_pd_reliability;
  uint64_t ref_fv_main;
  uint64_t ref_fv_sub;
  _AfFactoryStage stage;
  _ApRoiData ap_roi_data;
  _CompanionRoiData k8_roi_data;
  _ContrastParam contrast;
  _SceneChangeState scene_state;
  _CheckSceneChangeBuffer scene_change_buffer;
};
