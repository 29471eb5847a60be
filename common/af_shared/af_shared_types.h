// Records shared by the rear and front AF libraries: the enumerations and
// host-facing records that the shared AF logic and the AP window and filter
// writers work on. Both libraries lay these out identically.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Factory AF stage of both AF libraries; other values do nothing.
enum _AfFactoryStage : int32_t {
  FACTORY_STAGE_IDLE = 0,
  FACTORY_STAGE_CONTRAST_COARSE_SCAN = 1,
  FACTORY_STAGE_GYRO_STABLE_WAIT = 11,
  FACTORY_STAGE_SCENE_CHANGE_CHECK = 12,
  FACTORY_STAGE_SCENE_STABLE_WAIT = 13,
  FACTORY_STAGE_COMPLETED = 14,
  FACTORY_STAGE_ERROR_END = 15,
};

// AF status reported to the host (reference entry 10), the same words in both AF libraries.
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

// Qualcomm AP ROI block behind the host's ROI entry, and its 32-byte records.
struct _QcApRoiRecord {
  uint32_t zero0;
  uint32_t x, y;
  uint32_t width_minus_1, height_minus_1;
  uint32_t zero20;
  int32_t index;
  uint32_t enable;
};
static_assert(sizeof(_QcApRoiRecord) == 32);
static_assert(offsetof(_QcApRoiRecord, x) == 4);
static_assert(offsetof(_QcApRoiRecord, width_minus_1) == 12);
static_assert(offsetof(_QcApRoiRecord, index) == 24);
static_assert(offsetof(_QcApRoiRecord, enable) == 28);

struct _QcApRoiBlock {
  uint32_t word0, word1;
  uint32_t count;
  uint32_t reserved;  // not written
  _QcApRoiRecord* records;  // host-owned
};
static_assert(offsetof(_QcApRoiBlock, count) == 8);
static_assert(offsetof(_QcApRoiBlock, records) == 16);

// Qualcomm AP filter block tree behind the host's filter entry. The host owns
// every block; the library fills them and never changes a pointer.
struct _QcFilterZeroBlock {
  uint32_t word0, word4;
  uint32_t* words;  // thirteen u32
};
static_assert(offsetof(_QcFilterZeroBlock, words) == 8);
inline constexpr int kQcFilterZeroWords = 13;

struct _QcFilterCoeffBlock {
  uint32_t enable;
  float coeff[10];  // stage 1 b0, b1, b2, a1, a2, stage 2 b0, b1, b2, a1, a2
};
static_assert(offsetof(_QcFilterCoeffBlock, coeff) == 4);
static_assert(sizeof(_QcFilterCoeffBlock) == 44);

struct _QcFilterLevelBlock {
  uint32_t level;
  uint32_t word4;
  uint32_t count;
  uint32_t reserved;
  uint32_t* table;  // seventeen u32
};
static_assert(offsetof(_QcFilterLevelBlock, count) == 8);
static_assert(offsetof(_QcFilterLevelBlock, table) == 16);
inline constexpr int kQcFilterLevelEntries = 17;

struct _QcFilterBlock {
  uint32_t word0, word4;
  _QcFilterZeroBlock* zero;
  uint8_t reserved16[8];
  _QcFilterCoeffBlock* coeff;
  uint32_t reserved32;
  int32_t word36;
  _QcFilterLevelBlock* level;
};
static_assert(offsetof(_QcFilterBlock, zero) == 8);
static_assert(offsetof(_QcFilterBlock, coeff) == 24);
static_assert(offsetof(_QcFilterBlock, word36) == 36);
static_assert(offsetof(_QcFilterBlock, level) == 40);

struct _QcLumaBlock {
  uint32_t word0, word4, word8, word12;
  float* weights;  // three floats
};
static_assert(offsetof(_QcLumaBlock, weights) == 16);

inline constexpr int kQcGammaEntries = 32;
struct _QcGammaBlock {
  uint32_t count;
  uint32_t reserved;
  uint32_t* table;  // 32 u32
};
static_assert(offsetof(_QcGammaBlock, table) == 8);

struct _QcSlot2Block {
  uint32_t word0, word4, word8;
};

// Six 16-byte slots, each starting with the pointer to its block.
struct _QcFilterBlockSlot {
  void* block;
  uint8_t reserved[8];
};
struct _QcFilterBlockSet {
  _QcFilterBlockSlot slot[6];
};
static_assert(sizeof(_QcFilterBlockSlot) == 16);
static_assert(sizeof(_QcFilterBlockSet) == 96);

// Wrn AP filter configuration (320 bytes, u16 words little-endian).
struct _WrnApFilterConfig {
  uint8_t head[10];
  uint16_t level_table_a[32];
  uint16_t level_table_b[32];
  uint8_t select[8];
  int16_t filter1[17];
  int16_t filter1_tail[2];
  uint16_t filter1_word;
  int16_t filter2[17];
  int16_t filter2_tail[2];
  int16_t extra[27];
  uint8_t zero[42];
};
static_assert(sizeof(_WrnApFilterConfig) == 320);
static_assert(offsetof(_WrnApFilterConfig, level_table_a) == 10);
static_assert(offsetof(_WrnApFilterConfig, level_table_b) == 74);
static_assert(offsetof(_WrnApFilterConfig, select) == 138);
static_assert(offsetof(_WrnApFilterConfig, filter1) == 146);
static_assert(offsetof(_WrnApFilterConfig, filter1_tail) == 180);
static_assert(offsetof(_WrnApFilterConfig, filter1_word) == 184);
static_assert(offsetof(_WrnApFilterConfig, filter2) == 186);
static_assert(offsetof(_WrnApFilterConfig, filter2_tail) == 220);
static_assert(offsetof(_WrnApFilterConfig, extra) == 224);
static_assert(offsetof(_WrnApFilterConfig, zero) == 278);

// One scalar Kalman filter of the common record's bank.
struct _AfKalmanFilter {
  double q;  // process noise
  double r;  // measurement noise
  double x;  // estimate
  double p;  // error covariance
  double k;  // gain
};
static_assert(sizeof(_AfKalmanFilter) == 40);
inline constexpr int kAfKalmanFilters = 11;

// Host AF calibration record behind reference entry 0 (both libraries).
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

// Debug entry: 20 bytes, little-endian, the layout of the debug ring and of the
// host EXIF block's debug entries (which hold Tv and Sv in the last word).
#pragma pack(push, 1)
struct _AfDebugInfo {
  uint16_t lens_and_faces;  // bits 0-11 lens position, 12-15 face count
  int16_t gyro[3];          // x, y, z x 1000
  uint64_t packed;          // FV (or window) + (reliability + 4096 x stage) << 32 + goal << 48
  uint16_t tv;
  uint16_t sv;
};
static_assert(sizeof(_AfDebugInfo) == 20);
static_assert(offsetof(_AfDebugInfo, packed) == 8);
static_assert(offsetof(_AfDebugInfo, tv) == 16);

inline constexpr uint16_t kExifMagic = 0x4146;
inline constexpr int kExifDebugEntries = 40;
#pragma pack(pop)

// Companion-chip (K8) main window: cell size, then the window corners.
struct _MultiMainWindowsP5K8 {
  uint16_t cx, cy;
  uint16_t start_x, start_y, end_x, end_y;
};
static_assert(sizeof(_MultiMainWindowsP5K8) == 12);
static_assert(offsetof(_MultiMainWindowsP5K8, start_x) == 4);
static_assert(offsetof(_MultiMainWindowsP5K8, end_y) == 10);

// Companion-chip sub-window grid.
struct _MultiSubWindowsP5K8 {
  uint8_t on;
  uint8_t reserved;  // never written
  uint16_t start_x, start_y;
  uint16_t size_x, size_y;
  uint16_t gap_x, gap_y;
  uint8_t count_x, count_y;
};
static_assert(sizeof(_MultiSubWindowsP5K8) == 16);
static_assert(offsetof(_MultiSubWindowsP5K8, start_x) == 2);
static_assert(offsetof(_MultiSubWindowsP5K8, size_x) == 6);
static_assert(offsetof(_MultiSubWindowsP5K8, gap_x) == 10);
static_assert(offsetof(_MultiSubWindowsP5K8, count_x) == 14);
static_assert(offsetof(_MultiSubWindowsP5K8, count_y) == 15);

// PD goal record of the main window as the engine reads it (632 bytes).
struct _AfPdafMainGoalInfoInAf {
  int32_t goal;  // 9-bit lens code, 0 = no usable goal
  int32_t paf_mode;
  int32_t reliability;
  uint8_t selected_window_num;  // the main window: 118 rear, 78 front
  uint8_t main_unit_roi;
  int32_t defocus[3];
  double phase_difference[3];
  uint8_t reserved[576];
};
static_assert(offsetof(_AfPdafMainGoalInfoInAf, reliability) == 8);
static_assert(offsetof(_AfPdafMainGoalInfoInAf, selected_window_num) == 12);
static_assert(sizeof(_AfPdafMainGoalInfoInAf) == 632);
