// Per-camera shared AF state, its accessors and the per-frame host intake.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "af_rules.h"
#include "af_log.h"
#include "af_shared_logic.h"
#include "aflib/aflib.h"

using namespace rear_host;

_AfCommonVariable g_common_variable[kAfCameraCount];
_AfLastCafInfo g_common_last_caf_info[kAfCameraCount];
uint32_t g_flag_tripod[kAfCameraCount];
// 2 means still and 1 moving, as set by UpdateGyroData; both cameras start as still.
uint32_t g_gyro_state[kAfCameraCount] = {2, 2};
// The newest state sits at index 0, the reverse of the face and tripod histories. Entries stay 0
// until enough samples have arrived, and 0 is neither still nor moving.
uint32_t g_gyroBuffer[kAfCameraCount][10];
_AfFdNumInfo g_fd_num_info[kAfCameraCount][kFdHistory];
// Number of filled face history entries; it stops growing at kFdHistory.
int32_t g_fd_num_count[kAfCameraCount];
uint32_t g_af_stage[kAfCameraCount];
uint32_t g_bv_fv_stable_check_result[kAfCameraCount];

namespace {

// In both arrays index 0 is the main window and index 1 the sub window.
uint64_t g_last_cdaf_fv[kAfCameraCount][2];
uint64_t g_curr_cdaf_fv[kAfCameraCount][2];
// Tripod histories, index 0 the oldest sample.
float g_tripod_hist[kAfCameraCount][3][20] = {{{100.0f}, {100.0f}, {100.0f}}, {}};
// Remembers that a face was rejected for darkness, giving CheckFaceValidity separate limits for
// entering and leaving that state.
uint32_t g_dark_face_flag[kAfCameraCount];
afshared::FvNormaliserHistory g_fv_norm_hist[kAfCameraCount];
uint16_t g_last_aperture_value;
uint8_t g_fd_stability_hist[kAfCameraCount][20];

// Accessors are reached with host-supplied camera indexes: anything but 0 or
// 1 reads a zero record and writes nothing.
_AfCommonVariable g_scratch;
// The scratch record is zeroed on every invalid call, so writes made through it are lost and can't
// leak into a later read. Don't keep the returned reference for an invalid index: the next such
// call resets it.
_AfCommonVariable& C(int cam) {
  if (ValidCam(cam)) return g_common_variable[cam];
  g_scratch = {};
  return g_scratch;
}
// Maps every index but 0 to slot 1, without a range check. Setters that write arrays directly
// therefore test ValidCam first.
int Idx(int cam) { return cam == 0 ? 0 : 1; }

}  // namespace

// ---- accessors -------------------------------------------------------------

_AfMode get_g_af_mode(int cam) { return C(cam).af_mode; }
void set_g_af_mode(int cam, _AfMode mode) { C(cam).af_mode = mode; }
_AfMethod get_g_af_method(int cam) { return C(cam).af_method; }
void set_g_af_method(int cam, _AfMethod method, int /*line*/) { C(cam).af_method = method; }
_RoiType get_g_roi_type(int cam) { return C(cam).roi_type; }
void set_g_roi_type(int cam, _RoiType type) { C(cam).roi_type = type; }
uint32_t get_g_af_stage(int cam) { return g_af_stage[Idx(cam)]; }
_CalData get_g_cal_data(int cam) { return C(cam).cal_data; }
// A null pointer leaves the stored calibration as it was.
void set_g_cal_data(int cam, const _CalData* cal) {
  if (cal) C(cam).cal_data = *cal;
}
_ApexData get_g_apex_data(int cam) { return C(cam).apex_data; }
_FaceData get_g_face_data(int cam) { return C(cam).face_data; }
_FaceData get_g_face_debug_data(int cam, int index) {
  if (index != 0 && index != 1) return _FaceData{};
  return C(cam).face_debug_data[index];
}
void set_g_face_debug_data(int cam, int index, _FaceData face) {
  if (index == 0 || index == 1) C(cam).face_debug_data[index] = face;
}
_AfRoiCoordinatesData get_g_af_roi_coordi(int cam) { return C(cam).af_roi_coordi; }
void set_g_af_roi_coordi(int cam, _AfRoiCoordinatesData roi) { C(cam).af_roi_coordi = roi; }
_AfRoiCoordinatesData get_g_af_roi_coordi_ap(int cam) { return C(cam).af_roi_coordi_ap; }
void set_g_af_roi_coordi_ap(int cam, _AfRoiCoordinatesData roi) { C(cam).af_roi_coordi_ap = roi; }
uint8_t get_g_flag_block_restart_caf_by_hybrid_goal(int cam) {
  return C(cam).flag_block_restart_caf_by_hybrid_goal;
}
void set_g_flag_block_restart_caf_by_hybrid_goal(int cam, uint8_t flag) {
  C(cam).flag_block_restart_caf_by_hybrid_goal = flag;
}
uint8_t get_g_flag_caf_init(int cam) { return C(cam).flag_caf_init; }
void set_g_flag_caf_init(int cam, uint8_t flag) { C(cam).flag_caf_init = flag; }
uint8_t get_g_flag_caf_init_for_FD(int cam) { return C(cam).flag_caf_init_for_FD; }
void set_g_flag_caf_init_for_FD(int cam, uint8_t flag) { C(cam).flag_caf_init_for_FD = flag; }
uint8_t get_g_flag_multi_window_mode(int cam) { return C(cam).flag_multi_window_mode; }
void set_g_flag_multi_window_mode(int cam, uint8_t flag) { C(cam).flag_multi_window_mode = flag; }
uint8_t get_g_flag_gyro_reliability(int cam) { return C(cam).flag_gyro_reliability; }
uint32_t get_g_flag_tripod(int cam) { return g_flag_tripod[Idx(cam)]; }
uint8_t get_g_enforce_af_gyro_stable_after_move(int cam) { return C(cam).enforce_af_gyro_stable_after_move; }
void set_g_enforce_af_gyro_stable_after_move(int cam, uint8_t flag) {
  C(cam).enforce_af_gyro_stable_after_move = flag;
}
uint8_t get_g_binning_mode(int cam) { return C(cam).binning_mode; }
float GetFvNormalizeValue(int cam) { return C(cam).fv_normalize_value; }
uint8_t get_g_paf_single_win_idx(int cam) { return C(cam).paf_single_win_idx; }
void set_g_paf_single_win_idx(int cam, uint8_t idx) { C(cam).paf_single_win_idx = idx; }

namespace {
// Gives one and a half seconds' worth of frames, truncated and limited to 30: 15 fps gives 22, 20
// fps gives 30, and 60 fps also gives 30. A zero or negative rate ends up at 30 too, the negative
// one through the unsigned conversion.
uint32_t HybridLimit(int fps) {
  uint32_t v = static_cast<uint32_t>(static_cast<int>(1.5 * fps));
  return (v == 0 || v > 29) ? 30 : v;
}
// Gives three seconds' worth of frames, limited to 80: 24 fps gives 72, 27 fps would give 81 and
// becomes 80. A zero rate also yields 80.
uint32_t ContrastLimit(int fps) {
  uint32_t v = static_cast<uint32_t>(3 * fps);
  return (v == 0 || v > 79) ? 80 : v;
}
}  // namespace

uint32_t get_g_hybrid_total_frame_count_for_fps(int cam) { return C(cam).hybrid_total_frame_count_for_fps; }
void set_g_hybrid_total_frame_count_for_fps(int cam, int fps) {
  C(cam).hybrid_total_frame_count_for_fps = HybridLimit(fps);
}
uint32_t get_g_contrast_total_frame_count_for_fps(int cam) { return C(cam).contrast_total_frame_count_for_fps; }
void set_g_contrast_total_frame_count_for_fps(int cam, int fps) {
  C(cam).contrast_total_frame_count_for_fps = ContrastLimit(fps);
}

uint64_t get_g_last_cdaf_fv(int cam, int window) {
  // An unknown window reads as 1 instead of 0, so the result can still serve as a divisor.
  if (window != 0 && window != 1) return 1;
  return g_last_cdaf_fv[Idx(cam)][window];
}
void set_g_last_cdaf_fv(int cam, uint64_t main_fv, uint64_t sub_fv) {
  if (!ValidCam(cam)) return;
  g_last_cdaf_fv[cam][0] = main_fv;
  g_last_cdaf_fv[cam][1] = sub_fv;
}
uint64_t get_g_curr_cdaf_fv(int cam, int window) {
  if (window != 0 && window != 1) return 1;
  return g_curr_cdaf_fv[Idx(cam)][window];
}
void set_g_curr_cdaf_fv(int cam, uint64_t main_fv, uint64_t sub_fv) {
  if (!ValidCam(cam)) return;
  g_curr_cdaf_fv[cam][0] = main_fv;
  g_curr_cdaf_fv[cam][1] = sub_fv;
}

// Index 2 is the newest position and 0 the oldest, as shifted by UpdateReferenceData; a larger
// index returns 0.
int32_t get_g_lens_position(int cam, uint16_t index) {
  return index > 2 ? 0 : C(cam).lens_position[index];
}

_AfLastCafInfo get_g_common_last_caf_info(int cam) { return g_common_last_caf_info[Idx(cam)]; }

void reset_g_common_last_caf_info(int cam) {
  if (!ValidCam(cam)) return;
  g_common_last_caf_info[cam] = {};
  // No engine mode is 11, so the initial-CAF skip fails until a CAF completes.
  g_common_last_caf_info[cam].af_mode = 11;
}

void set_g_common_last_caf_info(int cam, uint16_t /*status*/, _AfRoiCoordinatesData roi, uint64_t fv_main,
                                uint64_t fv_sub, uint32_t extra1, uint32_t extra2) {
  if (!ValidCam(cam)) return;
  _AfLastCafInfo& r = g_common_last_caf_info[cam];
  const _AfCommonVariable& c = g_common_variable[cam];
  // The status is read back from the host instead of taken from the parameter, so the caller must
  // have written it already. If it isn't a focused one, only af_status changes and the rest still
  // describes the last successful focus.
  r.af_status = AfStatus(cam);
  if (r.af_status != AF_STATE_CAF_FOCUSED && r.af_status != AF_STATE_SAF_FOCUSED) return;
  r.af_mode = static_cast<uint32_t>(c.af_mode);
  r.af_method = static_cast<uint32_t>(c.af_method);
  r.crop_width = CropWidth(cam);
  r.crop_height = CropHeight(cam);
  r.lens_position = c.lens_position[2];
  r.bv = c.apex_data.bv;
  r.face_flag = c.face_data.flag;
  r.roi = roi;
  // Zero means not supplied, so the earlier value is kept. UpdateAfStatus passes 0 for both extra
  // words and so never overwrites them.
  if (fv_main) r.fv_main = fv_main;
  if (fv_sub) r.fv_sub = fv_sub;
  if (extra1) r.extra1 = extra1;
  if (extra2) r.extra2 = extra2;
}

uint16_t GetAfStatus(int cam) { return AfStatus(cam); }
uint32_t GetChipType(int cam) { return ChipTypeValue(cam); }

_FaceData GetFaceData(int cam) {
  if ((cam == 0 || cam == 1) && g_af_ref_table[cam]) return g_common_variable[cam].face_data;
  // Camera 0 falls back to camera 1's record when only camera 1 has a reference table; there is no
  // fallback the other way. With neither linked the result is empty.
  if (cam == 0 && g_af_ref_table[1]) return g_common_variable[1].face_data;
  return _FaceData{};
}

_AfRoiCoordinatesData GetRoi(int cam) {
  if ((cam == 0 || cam == 1) && g_af_ref_table[cam]) return g_common_variable[cam].af_roi_coordi;
  if (cam == 0 && g_af_ref_table[1]) return g_common_variable[1].af_roi_coordi;
  return _AfRoiCoordinatesData{};
}

// ---- intake ------------------------------------------------------------------

uint8_t GetBvLevel(int32_t bv) { return afshared::BvLevel(bv); }

void UpdateApexData(int cam) {
  C(cam).apex_data = afshared::MakeApex(ApexAv(cam), ApexTv(cam), ApexSv(cam), ApexBv(cam), ApexEv(cam),
                                        FrameDurationUs(cam));
}

uint32_t IsFactoryBinary(int cam) {
  const uint32_t* wrn = WrnFactoryBinaryFlag(cam);
  return afshared::FactoryBinaryFor(GetChipType(cam), wrn ? *wrn : 0, QcFactoryBinaryFlag(cam));
}

namespace {
// Validity before the calibration tests. The tele word is twice the host's
// enable word; only its low 16 bits carry the validity.
uint16_t RawPafStatsValidity(int cam) {
  if (cam == 0) return WidePdValidity(cam);
  // Camera 1 doubles the enable word, so an enable of 1 becomes 2, which UpdateAfMethod maps to
  // the hybrid method. A missing stream record counts as 0, and a factory binary forces 0.
  const TelePdStreamRecord* s = TelePdStream(cam);
  uint32_t v = s ? 2u * s->tele_paf_enable : 0u;
  uint32_t chip = GetChipType(cam);
  if ((chip == CHIP_WRN || chip == CHIP_QC) && IsFactoryBinary(cam) == 1) v = 0;
  return static_cast<uint16_t>(v);
}
}  // namespace

// Unlike the raw value, this one also takes the factory flag and the phase calibration validity
// into account.
uint16_t GetPafStatsValidity(int cam) {
  const _CalData& cal = C(cam).cal_data;
  return afshared::PafStatsValidity(cal.factory_af_flag, cal.paf_cal_valid, RawPafStatsValidity(cam));
}

void UpdateAfMode(int cam) {
  _AfCommonVariable& c = C(cam);
  uint32_t h = HostAfMode(cam), t = TrackingFlag(cam), r = MovieCafRequest(cam);
  bool wrn = afrule::IsWrn(cam);
  _AfMode p = c.af_mode;
  // The order of these tests decides: a movie CAF request wins over tracking, so host mode 3 with
  // both set gives 4. Without the request, tracking on Wrn turns 3 into 9 and 4 into 10; once
  // tracking is off, 9 and 10 go back to 3 and 4.
  if (h == 3 && r == 1) c.af_mode = 4;
  else if (h == 3 && t == 1 && wrn) c.af_mode = 9;
  else if (h == 9 && t == 0) c.af_mode = 3;
  else if (h == 4 && t == 1 && wrn) c.af_mode = 10;
  else if (h == 10 && t == 0) c.af_mode = 4;
  else if (p == 7 && h == 4) {
    c.af_mode = 4;
    // Only the step from stored mode 7 to host mode 4 raises this flag; nothing in this function
    // lowers it.
    c.flag_af_mode_7_to_4 = 1;
  } else if (p == 3 && h == 3) {
    c.af_mode = 3;
    // Raised whenever mode 3 simply continues, so it is not limited to the first CAF frame.
    c.flag_caf_init = 1;
  } else {
    c.af_mode = static_cast<_AfMode>(h);
  }
}

void UpdateAfStatus(int cam, uint16_t status) {
  uint16_t old = AfStatus(cam);
  if (old != status) {
    AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : AF status 0x%x 0x%x\n", cam, "UpdateAfStatus", 338, status, old);
    // Only a real change requests new EXIF and debug output; repeating the same status leaves both
    // flags alone.
    C(cam).exif_update_flag = 1;
    C(cam).debug_update_flag = 1;
  }
  // Must come before the switch, because set_g_common_last_caf_info reads the status back and
  // would otherwise judge the old one.
  SetAfStatus(cam, status);
  if (!ValidCam(cam)) return;
  switch (status) {
    case AF_STATE_CAF_SCANNING:
    case AF_STATE_CAF_FAILED:
    case AF_STATE_SAF_SCANNING:
    case AF_STATE_SAF_FAILED:
      // Only the status is replaced, so the position, ROI and focus values of the last success
      // survive. CheckInitialCafSkip still refuses to skip while the record isn't in a focused
      // state.
      g_common_last_caf_info[cam].af_status = status;
      break;
    case AF_STATE_CAF_FOCUSED:
    case AF_STATE_SAF_FOCUSED:
      set_g_common_last_caf_info(cam, status, g_common_variable[cam].af_roi_coordi, g_last_cdaf_fv[cam][0],
                                 g_last_cdaf_fv[cam][1], 0, 0);
      break;
    default: break;
  }
}

void UpdateAfMethod(int cam) {
  _AfCommonVariable& c = C(cam);
  uint16_t v = RawPafStatsValidity(cam);
  // Without a valid phase calibration the method is contrast whatever the stream reports.
  if (c.cal_data.paf_cal_valid != 1) {
    c.af_method = AF_METHOD_CONTRAST;
    return;
  }
  // Factory AF is treated as having no phase data, which selects contrast below.
  if (c.cal_data.factory_af_flag == 1) v = 0;
  switch (v) {
    case 0: c.af_method = AF_METHOD_CONTRAST; break;
    case 1: c.af_method = AF_METHOD_PHASE; break;
    case 2: c.af_method = AF_METHOD_HYBRID; break;
    // Any other validity value keeps the method of the previous frame.
    default: break;
  }
}

uint8_t CheckFaceValidity(int cam, const _FaceData* face) {
  if (!face || face->count == 0) return 0;
  uint32_t crop_w = CropWidth(cam), crop_h = CropHeight(cam), zoom_w = ZoomCropWidth(cam);
  int64_t work_w, work_h;
  // While zoomed, the limits below apply to the zoom crop instead of the full crop.
  if (crop_w != zoom_w) {
    work_w = zoom_w;
    work_h = ZoomCropHeight(cam);
  } else {
    work_w = crop_w;
    work_h = crop_h;
  }
  // Moves the band to the vertically centred zoom window. With a crop height of 2268 and a zoom
  // height of 1134 the offset is 567, and a face centre must lie in rows 624 to 1530. Unzoomed,
  // the offset is 0 for even heights.
  int64_t offset = static_cast<int64_t>(crop_h / 2) - work_h / 2;
  int32_t bv = C(cam).apex_data.bv;
  int64_t centre_row = (static_cast<int64_t>(face->top) + face->bottom) / 2;
  int64_t width = static_cast<int64_t>(face->right) - face->left;
  bool in_band = centre_row > work_h * 0.05 + offset && centre_row < work_h * 0.85 + offset;
  // Below bv -299 the minimum width is fixed at 202. Otherwise it depends on the working width: 4
  // percent of 4032 truncates to 161, so 162 is the first width accepted.
  bool wide_enough = bv < -299 ? width > 201 : width > static_cast<int64_t>(work_w * 0.04);
  uint8_t valid = in_band && wide_enough ? 1 : 0;

  bool tele_wrn = cam == 1 && afrule::IsWrn(cam);
  // Two limits keep the result from flickering near the edge. With the default pair, bv -2100
  // rejects the face, -1700 still rejects it, and -1400 accepts it again if the other tests pass.
  int32_t enter = tele_wrn ? -1200 : -2000, leave = tele_wrn ? -1000 : -1500;
  uint32_t& dark = g_dark_face_flag[Idx(cam)];
  if (dark) {
    if (bv <= leave) valid = 0;
    else dark = 0;
  } else if (bv < enter) {
    valid = 0;
    dark = 1;
  }
  // Camera 1 needs a width of at least 202 at any brightness, whatever the percentage test said.
  if (cam == 1 && std::llabs(width) < 202) valid = 0;
  return valid;
}

void UpdateFaceData(int cam) {
  _AfCommonVariable& c = C(cam);
  _FaceData& f = c.face_data;
  uint32_t chip = GetChipType(cam);
  // With a factory binary the record is emptied and the history doesn't advance.
  if ((chip == CHIP_WRN || chip == CHIP_QC) && IsFactoryBinary(cam) == 1) {
    f.flag = f.count = 0;
    f.left = f.top = f.right = f.bottom = 0;
    return;
  }
  f.flag = FaceDetectFlag(cam);
  f.count = FaceCount(cam);
  f.left = FaceLeft(cam);
  f.top = FaceTop(cam);
  f.right = FaceRight(cam);
  f.bottom = FaceBottom(cam);
  // The host's own detection flag is replaced by the validity result, which needs the count and
  // box filled in above.
  f.flag = CheckFaceValidity(cam, &f);
  if (ValidCam(cam)) {
    int32_t& n = g_fd_num_count[cam];
    _AfFdNumInfo* hist = g_fd_num_info[cam];
    if (n < kFdHistory) {
      ++n;
    } else {
      // A full history drops its oldest entry at index 0, keeping the order from oldest to newest.
      std::memmove(hist, hist + 1, sizeof(_AfFdNumInfo) * (kFdHistory - 1));
    }
    // The counter was at least 1 by now, so n - 1 is a valid index, and in a full history the last
    // slot is written.
    _AfFdNumInfo& e = hist[n < kFdHistory ? n - 1 : kFdHistory - 1];
    e = {};
    e.count = f.count;
    e.left = f.left;
    e.top = f.top;
    e.right = f.right;
    e.bottom = f.bottom;
  }
  // Tracking hides the face only by its flag. This follows the history update, and the count and
  // box stay available, for example for GetFaceEstimatedDistanceFromSize.
  if (TrackingFlag(cam) == 1) f.flag = 0;
}

// Returns 0 only when the face count keeps switching; too short a history, a missing face or a set
// stability bit all give 1. The dark case, bv below -300, needs 30 samples instead of 60.
uint8_t GetFdOnOffValidity(int cam) {
  if (afrule::IsWrn(cam)) return 1;
  if (!ValidCam(cam)) return 1;
  int n = C(cam).apex_data.bv < -300 ? 30 : 60;
  if (g_fd_num_count[cam] < n) return 1;
  const _AfFdNumInfo* h = g_fd_num_info[cam];
  int changes = 0;
  for (int i = 1; i < n; ++i)
    if (h[i].count != h[i - 1].count) ++changes;
  int sum = 0;
  // If none of the last nine of the n samples has a face, the result is 1 regardless of earlier
  // changes.
  for (int i = n - 9; i < n; ++i) sum += h[i].count;
  if (sum == 0) return 1;
  if (g_bv_fv_stable_check_result[cam] & 7u) return 1;
  // Up to three changes of the face count are tolerated; the fourth makes the result 0.
  return changes < 4 ? 1 : 0;
}

int GetFaceEstimatedDistanceFromSize(int cam) {
  // The ten distances pair up row by row with the face heights in the tables below: the larger the
  // face, the nearer the subject.
  static const int kCm[10] = {30, 50, 80, 100, 130, 160, 200, 230, 260, 300};
  static const int kWide[10] = {1500, 1040, 600, 460, 360, 260, 220, 180, 170, 140};
  static const int kTele8k[10] = {3500, 2650, 1500, 1200, 940, 670, 520, 470, 430, 410};
  static const int kTele[10] = {1860, 1230, 730, 550, 420, 330, 250, 240, 230, 220};
  if (!ValidCam(cam)) return 0;
  const _FaceData& f = C(cam).face_data;
  if (f.count == 0) return 0;
  const int* sizes = cam == 0 ? kWide : (CropWidth(cam) == 7680 && CropHeight(cam) == 4320 ? kTele8k : kTele);
  int64_t size = static_cast<int64_t>(f.bottom) - f.top;
  int row;
  // Heights beyond either end of the table take the end row, so on camera 0 a face of 1500 or more
  // counts as 30 and one of 140 or less as 300.
  if (size >= sizes[0]) {
    row = 0;
  } else if (size <= sizes[9]) {
    row = 9;
  } else {
    row = 9;
    for (int i = 0; i < 9; ++i) {
      // Heights between two rows are rounded to the closer one, not interpolated. On camera 0 a
      // height of 500 lies 100 below 600 and 40 above 460, so the row for 100 is used.
      if (size < sizes[i] && size > sizes[i + 1]) {
        // nearer size wins; a tie goes to the farther row
        row = (sizes[i] - size < size - sizes[i + 1]) ? i : i + 1;
        break;
      }
      if (size == sizes[i + 1]) {
        row = i + 1;
        break;
      }
    }
  }
  // The table distance is turned into an EFL index first and that index into a lens position.
  return GetLensPosFromEflIndex(cam, GetEflIndexOfRealDistance(cam, kCm[row], 2), 2);
}

int CheckLumoraMode(int cam) { return afshared::LumoraModeFor(GetChipType(cam), ShootingMode(cam)); }

void UpdateGyroData(int cam) {
  if (!ValidCam(cam)) return;
  const float* g = GyroRecord(cam);
  if (!g) return;
  // A value of exactly 1234.0 on any axis discards the whole sample, leaving the stored gyro
  // values, the state and the history unchanged.
  if (g[0] == 1234.0f || g[1] == 1234.0f || g[2] == 1234.0f) return;
  _AfCommonVariable& c = C(cam);
  for (int i = 0; i < 3; ++i) c.gyro[i] = std::fabs(g[i]);
  std::memcpy(c.gyro_extra, g + 3, sizeof c.gyro_extra);

  // The previous state and the history are read before this sample is added, so the limit depends
  // only on earlier samples.
  const uint32_t prev = g_gyro_state[cam];
  bool buffer_has_move = false;
  for (uint32_t s : g_gyroBuffer[cam])
    if (s == 1) buffer_has_move = true;
  const bool qc = afrule::IsQc(cam);
  const _AfMode mode = c.af_mode;
  const bool face = c.face_data.flag == 1;
  // f scales the limit and b is its base. A larger f makes the still state easier to reach or
  // keep, and several cases raise it when the previous state was still.
  float f = 1.0f, b = 0.15f;
  if (cam == 1) {
    if (mode == 4) f = qc ? (prev == 2 ? 1.5f : 1.0f) : (buffer_has_move ? 0.5f : 1.0f);
    else if (mode == 3) f = prev == 2 ? 1.5f : (qc ? 1.0f : 0.5f);
    // Replaces whatever factor the mode chose above, so in this mode the limit is always tight on
    // camera 1.
    if (CheckLumoraMode(cam)) f = 0.3f;
    if (mode == 3) b = face ? 0.1f : 0.15f;
  } else {
    if (mode == 4 && c.af_method == AF_METHOD_PHASE) {
      f = buffer_has_move ? 0.3f : 0.8f;
      if (c.apex_data.bv <= -701) f = prev == 2 ? 4.0f : 0.2f;
    } else if (mode == 3) {
      b = face ? 0.1f : 0.15f;
    }
  }
  const uint16_t pd = RawPafStatsValidity(cam);
  // Without usable phase data the base is 0.12 and b is ignored. Example for camera 1 in mode 3,
  // last state still, phase data usable and no Lumora mode: 1.5 times 0.15 gives 0.225 without a
  // face, and 1.5 times 0.1 gives 0.15 with one.
  const float t = (c.cal_data.factory_af_flag == 1 || c.cal_data.paf_cal_valid == 0 || pd == 0) ? f * 0.12f : b * f;
  // All three axes must be within the limit; a single one above it makes the state moving.
  const uint32_t state = (c.gyro[0] <= t && c.gyro[1] <= t && c.gyro[2] <= t) ? 2 : 1;
  g_gyro_state[cam] = state;
  std::memmove(&g_gyroBuffer[cam][1], &g_gyroBuffer[cam][0], sizeof(uint32_t) * 9);
  g_gyroBuffer[cam][0] = state;
}

int CheckGyroStable(int cam, int n) { return afshared::GyroStable(g_gyroBuffer[Idx(cam)], n); }

uint32_t CheckTripodFlag(int cam) {
  if (!ValidCam(cam)) return 0;
  const float* g = GyroRecord(cam);
  uint32_t tripod = 1;
  // Each call adds one sample per axis, so the 20-sample span is measured in calls, not in time.
  // One sample beyond 0.01 blocks the flag until it has been shifted out, and a missing gyro
  // record adds 0.
  for (int axis = 0; axis < 3; ++axis) {
    float* h = g_tripod_hist[cam][axis];
    std::memmove(h, h + 1, sizeof(float) * 19);
    h[19] = g ? g[axis] : 0.0f;
    for (int i = 0; i < 20; ++i)
      if (!(std::fabs(h[i]) <= 0.01f)) tripod = 0;
  }
  return tripod;
}

void set_g_flag_gyro_reliability(int cam) {
  _AfCommonVariable& c = C(cam);
  c.flag_gyro_reliability = afshared::GyroReliability(c.gyro);
}

double GetZoomRate(int cam) {
  uint32_t w = CropWidth(cam), z = ZoomCropWidth(cam);
  // Same fallback as the shared zoom ratio when either width is missing.
  if (w == 0 || z == 0) return 100.0;
  return static_cast<double>(w) / z;
}

int GetButtonZoomRatio(int cam) {
  uint32_t w = CropWidth(cam), h = CropHeight(cam);
  // Camera 1 doubles its rate except at the two listed crop sizes.
  int k = (cam == 1 && !((w == 4624 && h == 3468) || (w == 7680 && h == 4320))) ? 2 : 1;
  double x = k * static_cast<double>(afshared::SaturateToInt<int32_t>(GetZoomRate(cam) * 1000.0));
  static const int kSteps[5] = {1000, 2000, 5000, 10000, 30000};
  int best = -1;
  double best_d = 0;
  // Camera 1 starts at the second step, so it never reports less than 2.
  for (int i = cam == 1 ? 1 : 0; i < 5; ++i) {
    double d = std::fabs(x - kSteps[i]);
    // A tie keeps the smaller step because the comparison is strict: on camera 0 a rate of 3.5 is
    // 1500 away from both 2000 and 5000 and gives 2. The missing-width rate of 100 ends at 30.
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return kSteps[best] / 1000;
}

int CheckInitialCafSkip(int cam) {
  if (!ValidCam(cam)) return 0;
  if (cam == 1 && !(CropHeight(cam) == 3468 || CropWidth(cam) == 4624)) return 0;
  // The skip requires the last completed focus to match the present mode, face flag and crop size;
  // any difference means a new scan.
  const _AfLastCafInfo& l = g_common_last_caf_info[cam];
  const _AfCommonVariable& c = g_common_variable[cam];
  if (l.af_mode != static_cast<uint32_t>(c.af_mode) || l.face_flag != c.face_data.flag) return 0;
  if (l.af_status != AF_STATE_CAF_FOCUSED && l.af_status != AF_STATE_SAF_FOCUSED) return 0;
  if (l.crop_height != CropHeight(cam) || l.crop_width != CropWidth(cam)) return 0;
  uint64_t curr = g_curr_cdaf_fv[cam][0];
  // Without a current focus value the ratio below would divide by zero, so no skip is allowed.
  if (curr == 0) return 0;
  float ratio = static_cast<float>(l.fv_main) / static_cast<float>(curr);
  // The sharpness may differ by a factor of two either way: a stored 1000 accepts current values
  // from 500 to 2000.
  return (ratio >= 0.5f && ratio <= 2.0f) ? 1 : 0;
}

void SetFvNormalizeValue(int cam) {
  if (!ValidCam(cam)) return;
  _AfCommonVariable& c = g_common_variable[cam];
  c.fv_normalize_value = afshared::FvNormaliserFor(g_fv_norm_hist[cam], GetChipType(cam), c.apex_data);
}

int GetFlashStatus(int cam) {
  return afshared::FlashStatusFor(GetChipType(cam), QcFlashStatus(cam), WrnFlashStatus(cam));
}

int32_t get_g_paf_cal_sensor_type(int cam) {
  const _AfVrlCal* cal = CalRecord(cam);
  if (!cal) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Cal Data is NULL!!\n", "get_g_paf_cal_sensor_type", 603);
    return -1;
  }
  // A missing phase block gives the same -1 as a missing record, only without the log entry.
  if (!cal->paf_cal) return -1;
  return static_cast<const int32_t*>(cal->paf_cal)[kPafBlobSensorTypeWord];
}

int CheckTeleAfValidity(int) { return 0; }
int checkApertureChangeForSceneChange(int) { return 0; }
int GetCompensatedOffsetPosition(int) { return 0; }
void PrintAfRoiToMetaInfo(int) {}
void SetTrackingCafRoi(int) {}
void GetTrackingCafRoi(int) {}

void UpdateReferenceData(int cam) {
  if (!ValidCam(cam)) return;
  _AfCommonVariable& c = g_common_variable[cam];
  c.movie_caf_request = MovieCafRequest(cam);
  c.host_value_22 = HostValue22(cam);
  // Exposure comes first: the frame limits need its fps, and the face and gyro steps its bv.
  UpdateApexData(cam);
  c.hybrid_total_frame_count_for_fps = HybridLimit(c.apex_data.fps);
  c.contrast_total_frame_count_for_fps = ContrastLimit(c.apex_data.fps);
  UpdateFaceData(cam);
  g_flag_tripod[cam] = CheckTripodFlag(cam);
  // Must follow UpdateFaceData, whose face flag selects the gyro limit for this frame.
  UpdateGyroData(cam);
  uint32_t crop_w = CropWidth(cam), zoom_w = ZoomCropWidth(cam);
  c.flag_multi_window_mode =
      (MultiWindowEnable(cam) == 1 && zoom_w != 0 && static_cast<float>(crop_w) / zoom_w < 3.1f) ? 1 : 0;
  // Moves the positions one slot towards the oldest before the new one is read; in the reverse
  // order the middle position would be lost.
  c.lens_position[0] = c.lens_position[1];
  c.lens_position[1] = c.lens_position[2];
  switch (GetChipType(cam)) {
    case CHIP_QC: c.lens_position[2] = static_cast<int16_t>(LensPosition(cam)); break;
    // Wrn positions are halved with truncation, so 601 is stored as 300. For other chip types slot
    // 2 keeps its previous value.
    case CHIP_WRN: c.lens_position[2] = static_cast<int16_t>(LensPosition(cam)) / 2; break;
    default: break;
  }
  c.zoom_ratio = (crop_w != 0 && zoom_w != 0) ? static_cast<float>(crop_w) / static_cast<float>(zoom_w) : 100.0f;
}

// ---- exported routines nothing in the library calls --------------------------

int checkApertureChange(int cam) {
  uint16_t v = ApertureValue(cam);
  // Saved for the log, since the comparison is handed the stored value itself.
  const uint16_t old = g_last_aperture_value;
  if (!afshared::ApertureStateChanged(v, g_last_aperture_value)) return 0;
  AF_LOG("[VRL_EFL] %s (line %d) : Aperture State changed!(%d -> %d)\n", "checkApertureChange", 7528, old, v);
  return 1;
}

int GetUniformSceneCount(int cam) {
  // Supported only for camera 0 on Wrn; -1 means there is no result, as does a missing statistics
  // block.
  if (cam != 0 || GetChipType(cam) != CHIP_WRN) return -1;
  const uint32_t* block = static_cast<const uint32_t*>(WrnStatsBlock(cam));
  if (!block) return -1;
  uint64_t sum = 0;
  for (int i = 21; i <= 36; ++i) sum += block[i];
  int count = 0;
  if (sum != 0) {
    for (int i = 21; i <= 36; ++i) {
      // Counts the words holding 3 to 97 percent of the sum, in whole percent: of 1000, a word of
      // 29 gives 2 and is left out, while 30 counts.
      uint64_t pct = static_cast<uint64_t>(block[i]) * 100 / sum;
      if (pct >= 3 && pct <= 97) ++count;
    }
  }
  // Never returns 0: an empty block, or one word holding everything, is reported as 1.
  return count == 0 ? 1 : count;
}

int GetTransitionValidByCropinfo(int cam) {
  if (!ValidCam(cam)) return 0;
  uint32_t w = CropWidth(cam), h = CropHeight(cam);
  static const uint32_t kWide[3][2] = {{2016, 1134}, {3328, 1872}, {4032, 2268}};
  static const uint32_t kTele[3][2] = {{7680, 4320}, {2432, 1824}, {3264, 1836}};
  const auto& native = cam == 0 ? kWide : kTele;
  for (const auto& s : native)
    if (w == s[0] && h == s[1]) return 0;
  // The zoom width always comes from camera 0, also when the question is about camera 1, so camera
  // 0 must be linked.
  const uint16_t* zoom_w = ZoomCropWidthPtr(0);
  if (!g_af_ref_table[0] || !zoom_w) return 0;
  switch (g_common_variable[cam].af_mode) {
    // The limit depends on the mode: a zoom width of 2200 gives 0 in mode 3 but 1 in mode 4.
    case 0: case 1: case 2: case 3: case 5: case 8: case 9: return *zoom_w > 2428 ? 1 : 0;
    case 4: case 7: case 10: return *zoom_w > 2011 ? 1 : 0;
    default: return 0;
  }
}

void set_g_flag_contrast_only_mode(int cam) {
  if (!ValidCam(cam)) return;
  _AfCommonVariable& c = g_common_variable[cam];
  // Receives both the contrast-only flag and the binning mode of the shared record along with the
  // calibrated phase validity.
  afshared::ContrastOnlyModeFlags(GetPafStatsValidity(cam), CropWidth(cam), c.flag_contrast_only_mode, c.binning_mode);
}

int CheckFdStability(int cam, uint8_t* out) {
  if (!ValidCam(cam)) return 0;
  uint8_t* h = g_fd_stability_hist[cam];
  // Each call adds one sample, oldest first, so polling more than once per frame shortens the time
  // covered.
  std::memmove(h, h + 1, 19);
  h[19] = g_common_variable[cam].face_data.flag;
  for (int i = 1; i < 20; ++i)
    if (h[i] != h[0]) return 0;
  // Written only when all 20 samples agree; on a return of 0 the caller's value is untouched.
  if (out) *out = h[0] == 1 ? 1 : 0;
  return 1;
}

// ---- flags consumed by the debug and EXIF output ------------------------------

uint8_t get_g_exif_update_flag(int cam) { return C(cam).exif_update_flag; }
// UpdateAfStatus raises this flag on a status change; a consumer that has handled it must clear it
// here.
void set_g_exif_update_flag(int cam, uint8_t flag) { C(cam).exif_update_flag = flag; }
uint8_t get_g_debug_update_flag(int cam) { return C(cam).debug_update_flag; }
void set_g_debug_update_flag(int cam, uint8_t flag) { C(cam).debug_update_flag = flag; }
float get_g_zoom_ratio(int cam) { return C(cam).zoom_ratio; }
