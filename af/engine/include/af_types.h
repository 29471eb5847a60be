// Records and enumerations of the rear AF library shared by its parts.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- enumerations --------------------------------------------------------

enum _AfMethod : int32_t {
  AF_METHOD_NONE = 0,
  AF_METHOD_CONTRAST = 1,
  AF_METHOD_HYBRID = 2,
  AF_METHOD_PHASE = 3,
};

enum _RoiType : int32_t {
  ROI_TYPE_NORMAL = 0,
  ROI_TYPE_TOUCH = 1,
  ROI_TYPE_FACE = 2,
  ROI_TYPE_TRACKING = 3,
};

// Engine AF mode (0..10); only {0,1,2,3,4,7,9,10} run the engine.
using _AfMode = int32_t;
inline constexpr uint32_t kEngineModeMask = 0x69f;
inline bool IsEngineMode(_AfMode m) { return m >= 0 && m < 32 && ((kEngineModeMask >> m) & 1u); }

// AF status reported to the host (reference entry 10).
enum _AfState : uint16_t {
  AF_STATE_SCENE_CHANGING = 1,
  AF_STATE_CAF_SCANNING = 2,
  AF_STATE_CAF_FOCUSED = 3,
  AF_STATE_CAF_FAILED = 4,
  AF_STATE_FACTORY = 16,
  AF_STATE_SAF_SCANNING = 32,
  AF_STATE_SAF_FOCUSED = 48,
  AF_STATE_SAF_FAILED = 64,
};

enum _FDDebugIndex : int32_t { FD_DEBUG_AF_START = 0, FD_DEBUG_AF_END = 1 };

// ---- host calibration record (reference entry 0) -------------------------

struct _AfVrlCal {
  uint32_t add_80;        // lens code for 80 cm
  uint32_t far_code;      // infinity
  uint32_t middle;        // 50 cm
  uint32_t middle2;       // superseded by `middle`
  uint32_t near_code;     // macro (wide); 50 cm for the QC tele camera
  uint8_t reserved20[2];
  uint16_t plus_offset;
  uint16_t minus_offset;
  uint8_t reserved26[6];
  const void* paf_cal;        // main PDAF calibration blob, must not be null
  const void* paf_cal_small;  // small-aperture blob, may be null
  uint8_t reserved48[32];
  uint8_t module_info[11];    // last byte: module version character
  uint8_t reserved91[13];
  const float* zoom_rate;     // Wrn only
  const float* shift_cal0;    // Wrn only
  const float* shift_cal1;    // Wrn only
  uint8_t tele_dual_flag;
  uint8_t tele_dual_number;
  uint8_t reserved130[6];
};
static_assert(sizeof(_AfVrlCal) == 136);
static_assert(offsetof(_AfVrlCal, far_code) == 4);
static_assert(offsetof(_AfVrlCal, near_code) == 16);
static_assert(offsetof(_AfVrlCal, plus_offset) == 22);
static_assert(offsetof(_AfVrlCal, minus_offset) == 24);
static_assert(offsetof(_AfVrlCal, paf_cal) == 32);
static_assert(offsetof(_AfVrlCal, paf_cal_small) == 40);
static_assert(offsetof(_AfVrlCal, module_info) == 80);
static_assert(offsetof(_AfVrlCal, zoom_rate) == 104);
static_assert(offsetof(_AfVrlCal, shift_cal1) == 120);
static_assert(offsetof(_AfVrlCal, tele_dual_flag) == 128);
static_assert(offsetof(_AfVrlCal, tele_dual_number) == 129);

// Words of a PDAF calibration blob read at boot.
inline constexpr int kPafBlobDateWord = 0;
inline constexpr int kPafBlobSensorTypeWord = 2;
inline constexpr int kPafBlobErrCheckWord = 5;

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

struct _FaceData {
  uint8_t flag;   // 1: a valid face is in use
  uint8_t count;
  uint32_t left, top, right, bottom;
};
static_assert(sizeof(_FaceData) == 20);

struct _ApexData {
  uint8_t bv_level;  // 0 bright .. 3 dark
  int32_t av;        // first APEX value, copied only
  int32_t tv;
  int32_t sv;
  int32_t bv;
  int32_t ev;
  int32_t fps;
  uint32_t frame_duration_us;
  int32_t exposure_time_us;
  float gain;
};
static_assert(sizeof(_ApexData) == 40);

// Four 13-bit coordinates, each shifted left by 3.
struct _AfRoiCoordinatesData {
  uint16_t x, y, x_end, y_end;
};
static_assert(sizeof(_AfRoiCoordinatesData) == 8);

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

// One scalar Kalman filter of the shared state's bank.
struct _AfKalmanFilter {
  double q;  // process noise
  double r;  // measurement noise
  double x;  // estimate
  double p;  // error covariance
  double k;  // gain
};
static_assert(sizeof(_AfKalmanFilter) == 40);
inline constexpr int kAfKalmanFilters = 11;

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

// The engine record of one camera. Only the fields the library already uses
// are present; the stage machine adds its groups in order.
struct _AfLibVariable {
  int32_t cam_id;
  _CalData cal_data;
  _AfMode af_mode;
  int32_t af_stage;
  int32_t total_frame_cnt;
  // booting-done words, kept at the end of the record
  uint32_t booting_init_done;
  uint32_t g_first_pcaf_after_booting;
};

struct FactoryAfVariable {
  int32_t cam_id;
  int32_t frame_cnt;
  int32_t stage;
};
