// Records of the front AF library: the cooked calibration, the one-camera
// common state and the host EXIF AF block. Records shared with the rear
// (`_ApexData`, `_AfVrlCal`, the debug entry, the AP blocks) come from
// common/af_shared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_shared_types.h"

using _FrontFaceData = _FaceData;
using _FrontAfRoiCoordinatesData = _AfRoiCoordinatesData;
using _FrontAfDebugInfo = _AfDebugInfo;

// Cooked calibration built at boot (80 bytes). The byte after the four flags is
// reserved, which puts the far code at byte 12 as in the rear record.
struct _FrontCalData {
  uint8_t factory_af_flag;      // far code outside 1..510
  uint8_t paf_cal_invalid;      // PAF calibration older than 20170718
  uint8_t paf_cal_valid;        // PDAF module initialised
  uint8_t module_version_flag;  // module version byte 77
  uint8_t reserved4;
  uint16_t plus_offset;
  uint16_t minus_offset;
  uint32_t far_code;  // 9-bit
  uint32_t middle;
  uint32_t near_code;
  uint32_t add_80;
  uint32_t add_50;
  uint32_t reserved[10];  // words 4 and 5 are read as floats by the EXIF writer
  uint32_t paf_cal_data_info;
  uint32_t paf_cal_errcheck;
};
static_assert(sizeof(_FrontCalData) == 80);
static_assert(offsetof(_FrontCalData, plus_offset) == 6);
static_assert(offsetof(_FrontCalData, minus_offset) == 8);
static_assert(offsetof(_FrontCalData, far_code) == 12);
static_assert(offsetof(_FrontCalData, near_code) == 20);
static_assert(offsetof(_FrontCalData, add_50) == 28);
static_assert(offsetof(_FrontCalData, reserved) == 32);
static_assert(offsetof(_FrontCalData, paf_cal_data_info) == 72);
static_assert(offsetof(_FrontCalData, paf_cal_errcheck) == 76);

inline constexpr uint16_t kFrontExifMagic = 0x4146;
inline constexpr uint16_t kFrontExifMarker = 0xF008;
inline constexpr int kFrontExifDebugEntries = 40;
inline constexpr int kFrontDebugRing = 10;

// Host EXIF AF block behind reference entry 44 (898 bytes, little-endian).
#pragma pack(push, 1)
struct _FrontAfExifInfo {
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
  _AfDebugInfo debug[kFrontExifDebugEntries];
  uint32_t bv;
  uint16_t add_50;
  uint16_t marker;
  uint16_t zoom_ratio_x10;
  uint16_t chip_type;
  uint16_t roi[4];
  uint16_t zero854;
  uint16_t shooting_mode2;
  uint16_t object_distance_cm;
  int16_t cal_float[2];
  uint16_t face0[5];
  uint16_t face1[5];
  uint16_t zero884;
  uint16_t single_win_idx;
  uint16_t zero888[3];
  uint16_t magic2[2];
};
#pragma pack(pop)
static_assert(sizeof(_FrontAfExifInfo) == 898);
static_assert(offsetof(_FrontAfExifInfo, version) == 10);
static_assert(offsetof(_FrontAfExifInfo, paf_cal_data_info) == 20);
static_assert(offsetof(_FrontAfExifInfo, magic1) == 28);
static_assert(offsetof(_FrontAfExifInfo, debug_count) == 32);
static_assert(offsetof(_FrontAfExifInfo, debug) == 34);
static_assert(offsetof(_FrontAfExifInfo, bv) == 834);
static_assert(offsetof(_FrontAfExifInfo, add_50) == 838);
static_assert(offsetof(_FrontAfExifInfo, marker) == 840);
static_assert(offsetof(_FrontAfExifInfo, zoom_ratio_x10) == 842);
static_assert(offsetof(_FrontAfExifInfo, chip_type) == 844);
static_assert(offsetof(_FrontAfExifInfo, roi) == 846);
static_assert(offsetof(_FrontAfExifInfo, shooting_mode2) == 856);
static_assert(offsetof(_FrontAfExifInfo, object_distance_cm) == 858);
static_assert(offsetof(_FrontAfExifInfo, cal_float) == 860);
static_assert(offsetof(_FrontAfExifInfo, face0) == 864);
static_assert(offsetof(_FrontAfExifInfo, face1) == 874);
static_assert(offsetof(_FrontAfExifInfo, single_win_idx) == 886);
static_assert(offsetof(_FrontAfExifInfo, magic2) == 894);

// Last finished CAF, compared by the initial-CAF skip, with the result it
// ended on.
struct _FrontAfLastCafInfo {
  uint32_t af_mode;
  uint32_t af_method;
  uint32_t af_status;
  uint8_t face_flag;
  _AfRoiCoordinatesData roi;
  uint64_t fv_main, fv_sub;
  int32_t pd_goal, pd_reliability;
};

// The one-camera common AF state.
struct _FrontAfCommonVariable {
  int32_t af_mode;
  int32_t af_method;
  int32_t roi_type;
  int32_t lens_position[3];  // two frames back, last frame, current (9-bit)
  _FrontCalData cal_data;
  _FrontFaceData face_data;
  _FrontFaceData face_debug[2];
  _ApexData apex_data;
  float gyro_abs[3];
  uint64_t gyro_fourth;
  _FrontAfRoiCoordinatesData af_roi;
  _FrontAfRoiCoordinatesData af_roi_ap;
  uint8_t flag_method_contrast_to_phase;
  uint8_t flag_method_phase_to_contrast;
  uint8_t flag_af_mode_7_to_4;
  uint8_t flag_caf_init;
  uint32_t ref_word21;
  uint32_t ref_word22;
  uint32_t zoom_ratio;
  uint8_t flag_multi_window_mode;
  uint8_t flag_gyro_reliability;
  uint8_t flag_status_log;
  uint8_t flag_exif_log;
  uint32_t min_frame_count[2];
  uint8_t paf_single_win_idx;
  float fv_normalize_value;
  uint32_t flag_tripod;
  _AfKalmanFilter kalman[kAfKalmanFilters];
  uint8_t flag_contrast_only_mode;
  uint8_t binning_mode;
};
