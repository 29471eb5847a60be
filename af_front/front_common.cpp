// The front camera's common AF state and its per-frame host intake: APEX,
// face, gyro and tripod intake, AF mode and method, the lens move with the
// front lens model, the debug ring and the host EXIF AF block. The rules shared
// with the rear come from af_shared_logic.h; only the host reads are here.
#include <cmath>
#include <cstring>

#include "front_af.h"

using namespace front_host;

// Keeps one shared state block, reached through C(), and refreshes it frame by frame from host
// reads. Front_UpdateReferenceData runs the intake in a fixed order, exposure before gyro, because
// the gyro threshold depends on the brightness just stored. AF mode and method are updated by
// separate calls, and the gyro, debug and EXIF code uses whatever those last left behind. Lens
// moves clamp the code, convert it to the units of the chip and publish a distance estimate. Debug
// entries go to a ring and, when the host offers one, to its EXIF block, whose remaining fields
// Front_UpdateExifInfo fills from the shared state.
_FrontAfCommonVariable front_g_common_variable{};
_FrontAfLastCafInfo front_g_common_last_caf_info{};
// Entry 0 of this array is divided by entry 0 of the next one in Front_CheckInitialCafSkip to see
// whether the scene contrast has moved.
uint64_t g_last_cdaf_fv[2] = {};
uint64_t g_curr_cdaf_fv[2] = {};
// Last two gyro results, 1 for moving and 2 for still, with 0 for a slot not filled yet. Once both
// are filled, slot 1 is the newest; before that, a single result sits in slot 0.
int32_t front_g_gyroBuffer[2] = {};
uint32_t front_g_flag_fd_tracking = 0;
_FrontAfDebugInfo front_g_debug_queue[kFrontDebugRing] = {};
int32_t front_g_debug_queue_tail = 0;

namespace {

_FrontAfCommonVariable& C() { return front_g_common_variable; }

afshared::FvNormaliserHistory g_fv_norm_hist;

// Gyro intake: results stored so far (0..2) and the last result.
int g_gyro_count = 0;
// Feeds the hysteresis in Front_UpdateGyroData, where the next threshold depends on this result.
// It is 0 before the first sample, which is treated like a moving result.
int32_t g_gyro_last_result = 0;

// Tripod histories (gyro x, y, z), oldest first.
constexpr int kTripodSamples = 20;
float g_tripod[3][kTripodSamples];

// Face-size tracker.
uint32_t g_face_grow_cnt = 0, g_face_shrink_cnt = 0, g_face_prev_width = 0;

// Compared exactly with the gyro axes. One axis with this value makes Front_UpdateGyroData drop
// the whole sample.
constexpr float kGyroIgnored = 1234.0f;

void ResetTripod() {
  for (auto& h : g_tripod) {
    std::memset(h, 0, sizeof h);
    h[0] = 100.0f;
  }
}

// Static initialisation of the tripod histories at load.
struct TripodInit {
  TripodInit() { ResetTripod(); }
} g_tripod_init;

// Gives a lens code in the units written to the lens: chip byte 0 uses doubled codes, so 300
// becomes 600 there and stays 300 otherwise. It must match the doubling in
// front_set_g_lens_position.
uint16_t PlatformCode(uint32_t code) {
  return static_cast<uint16_t>(ChipTypeByte() == 0 ? code * 2 : code);
}

// Gates the two one-shot log lines. Of these statuses, 3 and 48 are also the two for which the
// last CAF snapshot is taken and accepted.
bool StatusLogged(uint16_t s) { return s == 3 || s == 4 || s == 48 || s == 64; }

void PutFace(uint16_t (&out)[5], const _FrontFaceData& f) { afshared::PutFaceBox(out, f.count != 0, f); }

}  // namespace

// Restarts the gyro, tripod and face-size histories. The counter and the gyro buffer are cleared
// together so that filling starts again at slot 0. The shared state block, the debug ring and the
// FV normaliser history keep their contents.
void Front_ResetIntakeState() {
  g_gyro_count = 0;
  g_gyro_last_result = 0;
  front_g_gyroBuffer[0] = front_g_gyroBuffer[1] = 0;
  ResetTripod();
  g_face_grow_cnt = g_face_shrink_cnt = g_face_prev_width = 0;
  front_g_flag_fd_tracking = 0;
}

// ---- accessors ---------------------------------------------------------------

int32_t front_get_g_af_mode() { return C().af_mode; }
int32_t front_get_g_af_method() { return C().af_method; }
void front_set_g_af_method(int32_t method) { C().af_method = method; }
int32_t front_get_g_roi_type() { return C().roi_type; }
void front_set_g_roi_type(int32_t type) { C().roi_type = type; }
_FrontCalData front_get_g_cal_data() { return C().cal_data; }
// The pointer is dereferenced at once, so it must not be null.
void set_g_cal_data(const _FrontCalData* cal) { C().cal_data = *cal; }
uint8_t front_get_g_flag_caf_init() { return C().flag_caf_init; }
void set_g_flag_caf_init(uint8_t flag) { C().flag_caf_init = flag; }
uint8_t get_g_flag_gyro_reliability() { return C().flag_gyro_reliability; }
// Works on the magnitudes stored by Front_UpdateGyroData, so it should follow that call to judge
// the current sample.
void set_g_flag_gyro_reliability() { C().flag_gyro_reliability = afshared::GyroReliability(C().gyro_abs); }
_ApexData front_get_g_apex_data() { return C().apex_data; }
_FrontFaceData front_get_g_face_data() { return C().face_data; }
// Indexes other than 0 and 1 are ignored. The two records end up in face0 and face1 of the EXIF
// block.
void front_set_g_face_debug_data(int index, const _FrontFaceData& face) {
  if (index == 0 || index == 1) C().face_debug[index] = face;
}
_FrontFaceData front_get_g_face_debug_data(int index) {
  return index == 0 || index == 1 ? C().face_debug[index] : _FrontFaceData{};
}
// Index 2 is the newest frame and 0 the oldest. An index above 2 returns 0, which a caller can't
// tell from lens code 0.
int32_t front_get_g_lens_position(uint16_t index) { return index > 2 ? 0 : C().lens_position[index]; }
uint8_t front_get_g_paf_single_win_idx() { return C().paf_single_win_idx; }
void front_set_g_paf_single_win_idx(uint8_t idx) { C().paf_single_win_idx = idx; }
_FrontAfRoiCoordinatesData front_get_g_af_roi_coordi() { return C().af_roi; }
_FrontAfRoiCoordinatesData front_get_g_af_roi_coordi_ap() { return C().af_roi_ap; }
// A nonzero ap writes the AP window, zero the other one. Front_UpdateExifInfo reports one or the
// other depending on the AF method.
void front_set_g_af_roi_coordi(_FrontAfRoiCoordinatesData rect, int ap) { (ap ? C().af_roi_ap : C().af_roi) = rect; }
uint8_t front_get_g_flag_af_method_contrast_to_phase_changed() { return C().flag_method_contrast_to_phase; }
void front_set_g_flag_af_method_contrast_to_phase_changed(uint8_t f) { C().flag_method_contrast_to_phase = f; }
uint8_t front_get_g_flag_af_method_phase_to_contrast_changed() { return C().flag_method_phase_to_contrast; }
void front_set_g_flag_af_method_phase_to_contrast_changed(uint8_t f) { C().flag_method_phase_to_contrast = f; }
uint32_t Front_get_g_flag_fd_tracking() { return front_g_flag_fd_tracking; }
float Front_GetFvNormalizeValue() { return C().fv_normalize_value; }

// ---- host services ----------------------------------------------------------------

uint32_t Front_GetChipType() { return ChipType(); }

void UpdateApexData() {
  C().apex_data = afshared::MakeApex(ApexAv(), ApexTv(), ApexSv(), ApexBv(), ApexEv(), FrameTimeUs());
}

// Uses the stored exposure, not a fresh host read, so UpdateApexData has to run first for the
// current frame.
void SetFvNormalizeValue() {
  C().fv_normalize_value = afshared::FvNormaliserFor(g_fv_norm_hist, Front_GetChipType(), C().apex_data);
}

uint32_t IsFactoryBinary() { return afshared::FactoryBinaryFor(Front_GetChipType(), WrnFactoryFlag(), QcFactoryFlag()); }

// Camera-0 rule on the front's validity word.
uint16_t GetPafStatsValidity() {
  const _FrontCalData& cal = C().cal_data;
  return afshared::PafStatsValidity(cal.factory_af_flag, cal.paf_cal_valid, PafStatsValid());
}

int CheckLumoraMode() { return afshared::LumoraModeFor(Front_GetChipType(), ShootingMode()); }

int GetFlashStatus() { return afshared::FlashStatusFor(Front_GetChipType(), QcFlash(), WrnFlash()); }

// Entries and tail are cleared together so that the ring restarts at entry 0. Entries already
// copied to the EXIF block stay there.
void ResetDebugQueue() {
  std::memset(front_g_debug_queue, 0, sizeof front_g_debug_queue);
  front_g_debug_queue_tail = 0;
}

void SetFilter() {
  switch (Front_GetChipType()) {
    case FRONT_CHIP_QC: Front_SetFilterQcAp(); break;
    case FRONT_CHIP_WRN: Front_SetFilterWrnAp(); break;
    default: break;
  }
}

// ---- AF mode, status, method ---------------------------------------------------------

void Front_UpdateAfMode() {
  _FrontAfCommonVariable& c = C();
  // Taken before the new mode is stored, because both flags below depend on the change from the
  // last call.
  const int32_t prev = c.af_mode;
  const uint32_t host = HostAfMode();
  int32_t mode = static_cast<int32_t>(host);
  // Host mode 3 is stored as 4 while the change flag is 1. The tests below see the mapped mode, so
  // a 3 turned into 4 does not count as staying in mode 3.
  if (host == 3 && AfModeChangeFlag() == 1) mode = 4;
  // Two calls in a row with mode 3 raise the flag. This function does not lower it again;
  // set_g_flag_caf_init can.
  if (prev == 3 && mode == 3) c.flag_caf_init = 1;
  if (prev == 7 && mode == 4) c.flag_af_mode_7_to_4 = 1;
  c.af_mode = mode;
}

void Front_UpdateAfStatus(uint16_t status) {
  // Read before SetAfStatus below, otherwise a change could not be detected.
  const uint16_t old = AfStatus();
  if (status != old) {
    FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : AF status 0x%x 0x%x\n", 0, "Front_UpdateAfStatus", __LINE__,
                 status, old);
    // Arms the log lines of Front_UpdateExifInfo and Front_UpdateDebugData. Each clears its own
    // flag after printing, so a status change gives at most one line from each.
    C().flag_status_log = 1;
    C().flag_exif_log = 1;
  }
  SetAfStatus(status);
}

void Front_UpdateAfMethod() {
  _FrontAfCommonVariable& c = C();
  const bool pdaf = c.cal_data.paf_cal_valid == 1;
  // A factory flag of 1 or missing phase calibration forces 0, whatever the host reports.
  const uint16_t validity = c.cal_data.factory_af_flag == 1 || !pdaf ? 0 : PafStatsValid();
  // Without phase calibration the method is contrast. With it, validity 1 selects phase and 0
  // selects contrast, while another value, such as 2, keeps the method already in use.
  if (!pdaf) c.af_method = AF_METHOD_CONTRAST;
  else if (validity == 1) c.af_method = AF_METHOD_PHASE;
  else if (validity == 0) c.af_method = AF_METHOD_CONTRAST;
}

// ---- lens --------------------------------------------------------------------

// Front lens model (3.26 mm focal length): 1.0 m at the far code, 0.2 m at the
// near code, limited to 0.1..10 m. Equal far and near codes span nothing and
// give the far distance.
float Front_LensObjectDistance(int code, const _FrontCalData& cal) {
  // Computed in 64 bits so that a near code below the far code gives a negative span instead of
  // wrapping.
  const int64_t span = static_cast<int64_t>(cal.near_code) - cal.far_code;
  if (span == 0) return 1.0f;
  // Maps the code linearly to a lens extension in metres: 1.066e-5 at the far code and 5.402e-5 at
  // the near code. With far 100 and near 400, code 250 is halfway and gives about 3.234e-5. The
  // constant 1.06276e-5 passed below is the focal length 0.00326 squared, so the two must change
  // together.
  const float ext = static_cast<float>(static_cast<int64_t>(code) - cal.far_code) * 4.335614e-5f /
                        static_cast<float>(span) +
                    1.0662358e-5f;
  return afshared::ObjectDistanceFromExtension(ext, 1.06276e-5, 0.00326);
}

float Front_GetObjectDistanceByLensCode(int code) {
  const _FrontCalData& cal = C().cal_data;
  // The result is in metres. A set factory flag gives a fixed 1.0 without using the calibration
  // codes.
  return cal.factory_af_flag ? 1.0f : Front_LensObjectDistance(code, cal);
}

void front_set_g_lens_position(int code) {
  // A negative code becomes 1, not 0, while 0 itself passes. Clamping comes first so that the lens
  // move and the distance below use the same code.
  if (code < 0) code = 1;
  if (code >= 511) code = 511;
  // A chip byte other than 0 or 1 moves no lens and stores no position, but the distance below is
  // still published.
  switch (ChipTypeByte()) {
    case 1:
      QcMoveLens(code);
      SetLensPosition(static_cast<uint16_t>(code));
      break;
    case 0:
      // This platform takes doubled codes, so 200 is sent and stored as 400, and the upper limit
      // 511 as 1022. Front_UpdateReferenceData halves the stored value when it reads it back.
      WrnMoveLens(code * 2);
      SetLensPosition(static_cast<uint16_t>(code * 2));
      break;
    default: break;
  }
  const _FrontCalData& cal = C().cal_data;
  // Published in centimetres: 100 at the far code, 20 at the near code, and a fixed 100 when the
  // factory flag is set.
  SetObjectDistance(cal.factory_af_flag ? 100.0f : Front_LensObjectDistance(code, cal) * 100.0f);
}

int Front_GetSensorRatio() {
  struct Size {
    uint32_t w, h;
    int cls;
  };
  // Both sides must match exactly: 3648 x 2736 is class 0, but one row less falls through to 4. A
  // new sensor mode therefore needs its own entry here.
  static constexpr Size kSizes[] = {{1824, 1368, 0}, {3648, 2736, 0}, {1988, 1120, 1}, {3968, 2232, 1},
                                    {2736, 2736, 2}, {3968, 1880, 3}, {1616, 904, 5},  {3216, 1808, 5},
                                    {1104, 1104, 6}, {2208, 2208, 6}, {3216, 1528, 7}};
  const uint32_t w = CropWidth(), h = CropHeight();
  for (const Size& s : kSizes)
    if (s.w == w && s.h == h) return s.cls;
  return 4;
}

// ---- face --------------------------------------------------------------------------

int Front_CheckFaceValidity(_FrontFaceData f) {
  if (f.count == 0) return 0;
  const uint32_t centre_y = (f.top + f.bottom) / 2;
  const double crop_h = CropHeight();
  // The limits are truncated and the comparison is strict. With a crop height of 2736 they are 136
  // and 2325, so a face centre from 137 to 2324 passes. The face must also be more than 260 wide.
  const uint32_t lo = static_cast<uint32_t>(crop_h * 0.05), hi = static_cast<uint32_t>(crop_h * 0.85);
  return centre_y > lo && centre_y < hi && static_cast<uint32_t>(f.right - f.left) > 260 ? 1 : 0;
}

int Front_CheckFdTrackingFlag() {
  const _FrontFaceData& f = C().face_data;
  uint32_t width = 0;
  if (f.count != 0 && f.top != f.bottom && f.left != f.right) {
    width = f.right - f.left;
    // A change of direction clears the opposite counter, but an equal width leaves both alone, so
    // a steady frame does not break a run.
    if (width > g_face_prev_width) {
      ++g_face_grow_cnt;
      g_face_shrink_cnt = 0;
    } else if (width < g_face_prev_width) {
      ++g_face_shrink_cnt;
      g_face_grow_cnt = 0;
    }
    g_face_prev_width = width;
  } else {
    // A lost or empty face forgets the previous width, so the next face counts as one step of
    // growth from 0. Widths 400 and 420 after a loss therefore give a count of 2 and set the flag
    // on the second frame.
    g_face_grow_cnt = g_face_shrink_cnt = g_face_prev_width = 0;
  }
  // Needs two steps in the same direction and a current width from 300 to 900 inclusive. Without a
  // face the width is 0, which clears the flag.
  front_g_flag_fd_tracking = (g_face_grow_cnt > 1 || g_face_shrink_cnt > 1) && width >= 300 && width <= 900;
  return static_cast<int>(front_g_flag_fd_tracking);
}

void Front_UpdateFaceData() {
  _FrontFaceData& f = C().face_data;
  const uint32_t chip = Front_GetChipType();
  const uint8_t factory = chip == FRONT_CHIP_WRN ? WrnFactoryFlagByte() : chip == FRONT_CHIP_QC ? QcFactoryFlagByte() : 0;
  // A factory flag of 1 on either known chip replaces the face with an empty one and skips the
  // validity and tracking steps.
  if ((chip == FRONT_CHIP_WRN || chip == FRONT_CHIP_QC) && factory == 1) {
    f = _FrontFaceData{};
    return;
  }
  f.flag = FaceFlag();
  f.count = FaceCount();
  f.left = FaceStartX();
  f.top = FaceStartY();
  f.right = FaceEndX();
  f.bottom = FaceEndY();
  // Overwrites the host's flag with the local verdict. It must come after the count and corners
  // are copied, since the check works on this same record.
  f.flag = static_cast<uint8_t>(Front_CheckFaceValidity(f));
  Front_CheckFdTrackingFlag();
}

// ---- gyro and tripod ---------------------------------------------------------------

void Front_UpdateGyroData() {
  const FrontGyroRecord* g = GyroRecord();
  // Without a record the previous magnitudes and results stay in force.
  if (!g) return;
  if (g->x == kGyroIgnored || g->y == kGyroIgnored || g->z == kGyroIgnored) return;
  _FrontAfCommonVariable& c = C();
  // Magnitudes are kept so that turning either way counts as motion.
  c.gyro_abs[0] = std::fabs(g->x);
  c.gyro_abs[1] = std::fabs(g->y);
  c.gyro_abs[2] = std::fabs(g->z);
  c.gyro_fourth = g->fourth;
  float scale = 1.0f;
  // In dim scenes with the phase method and mode 4 the threshold gets hysteresis. With a base of
  // 0.1, a still camera must exceed 0.4 to count as moving, while a moving one must drop to 0.02
  // or less to count as still.
  if (c.apex_data.bv < -700 && c.af_method == AF_METHOD_PHASE && c.af_mode == 4)
    scale = g_gyro_last_result == 2 ? 4.0f : 0.2f;
  const bool pd = c.cal_data.factory_af_flag != 1 && c.cal_data.paf_cal_valid == 1 && PafStatsValid() != 0;
  const float threshold = scale * (pd ? 0.1f : 0.12f);
  const int32_t result =
      c.gyro_abs[0] > threshold || c.gyro_abs[1] > threshold || c.gyro_abs[2] > threshold ? 1 : 2;
  g_gyro_last_result = result;
  // The first two results fill the slots in order; later ones push the oldest out.
  if (g_gyro_count < 2) {
    front_g_gyroBuffer[g_gyro_count++] = result;
  } else {
    front_g_gyroBuffer[0] = front_g_gyroBuffer[1];
    front_g_gyroBuffer[1] = result;
  }
}

int Front_CheckGyroStable(int mode) {
  // Mode 2 looks at the newest slot alone, which is 0 until two results have been stored. Other
  // modes take both slots into account.
  if (mode == 2) return front_g_gyroBuffer[1];
  return Front_CheckGyroShaking();
}

// One moving result among the last two is enough for 1. Empty slots don't count as motion, so the
// answer is 2 before the first sample.
int Front_CheckGyroShaking() { return front_g_gyroBuffer[0] == 1 || front_g_gyroBuffer[1] == 1 ? 1 : 2; }

int Front_CheckTripodFlag() {
  const FrontGyroRecord* g = GyroRecord();
  const float now[3] = {g ? g->x : 0.0f, g ? g->y : 0.0f, g ? g->z : 0.0f};
  int still = 1;
  // Every call shifts a sample in, so an extra call within a frame shortens the time the history
  // covers. One reading above 0.005 holds the result at 0 for 20 calls. A missing record enters as
  // zeros.
  for (int a = 0; a < 3; ++a) {
    std::memmove(&g_tripod[a][0], &g_tripod[a][1], (kTripodSamples - 1) * sizeof(float));
    g_tripod[a][kTripodSamples - 1] = now[a];
    for (float v : g_tripod[a])
      if (v > 0.005f) still = 0;
  }
  return still;
}

// ---- per-frame intake --------------------------------------------------------------

void Front_UpdateReferenceData() {
  _FrontAfCommonVariable& c = C();
  c.ref_word21 = AfModeChangeFlag();
  c.ref_word22 = HostWord22();
  // Must precede the frame limits, which use its fps, and Front_UpdateGyroData, which uses its bv.
  UpdateApexData();
  const int32_t fps = c.apex_data.fps;
  // Frame counts for 1.5 and 2 seconds, capped at 30 and 80. At 10 fps they are 15 and 20, at 30
  // fps 30 and 60, and at 60 fps 30 and 80. A zero count also becomes the cap.
  uint32_t a = afshared::SaturateToInt<uint32_t>(fps * 1.5), b = afshared::SaturateToInt<uint32_t>(fps * 2.0);
  if (a == 0 || a > 29) a = 30;
  if (b == 0 || b > 79) b = 80;
  c.min_frame_count[0] = a;
  c.min_frame_count[1] = b;
  Front_UpdateFaceData();
  c.flag_tripod = static_cast<uint32_t>(Front_CheckTripodFlag());
  Front_UpdateGyroData();
  c.flag_multi_window_mode = 0;
  // Shifts the older positions down before the newest is stored. Reversing the two copies would
  // lose one of them.
  c.lens_position[0] = c.lens_position[1];
  c.lens_position[1] = c.lens_position[2];
  const uint32_t chip = Front_GetChipType();
  // Positions are kept here in undoubled codes: a host value of 400 on Wrn is stored as 200. On
  // another chip the newest entry keeps its last value.
  if (chip == FRONT_CHIP_QC) c.lens_position[2] = LensPosition();
  else if (chip == FRONT_CHIP_WRN) c.lens_position[2] = static_cast<int16_t>(LensPosition()) / 2;
  const uint32_t w = CropWidth(), zw = ZoomCropWidth();
  // A zero width would make the ratio zero or infinite, so 100 is stored in that case. A crop of
  // 3648 with a zoom crop of 1824 gives 2.
  c.zoom_ratio = w == 0 || zw == 0 ? 100 : afshared::SaturateToInt<uint32_t>(static_cast<float>(w) / static_cast<float>(zw));
}

// ---- debug ring and EXIF block ---------------------------------------------------

void Front_UpdateDebugData(short code, unsigned long fv, int third, int fourth, unsigned char stage,
                           unsigned int phase_value) {
  const _FrontAfCommonVariable& c = C();
  // The entry carries the phase value instead of the FV when the stage is nonzero and the phase
  // method is active.
  const uint64_t value = stage != 0 && c.af_method == AF_METHOD_PHASE ? phase_value : fv;
  const FrontGyroRecord* g = GyroRecord();
  const float gyro[3] = {g ? g->x : 0.0f, g ? g->y : 0.0f, g ? g->z : 0.0f};
  const _FrontAfDebugInfo e = afshared::MakeDebugEntry(code, c.face_data.count, gyro, value, fourth, stage, third);
  // The ring takes the entry even without an EXIF block, so that Front_ResetDebugData can fill the
  // block from it later.
  afshared::PushDebugEntry(front_g_debug_queue, front_g_debug_queue_tail, e);
  _FrontAfExifInfo* x = ExifBlock();
  if (!x) return;
  x->debug_count = afshared::AppendDebugEntry(x->debug, x->debug_count, e, c.apex_data.tv, c.apex_data.sv);
  if (StatusLogged(AfStatus()) && c.flag_exif_log) {
    long long v[20];
    // Lays out the first ten block entries as pairs, the lens word in the even slots and the
    // packed word in the odd ones, to match the format string.
    for (int i = 0; i < 10; ++i) {
      v[2 * i] = x->debug[i].lens_and_faces;
      v[2 * i + 1] = static_cast<long long>(x->debug[i].packed);
    }
    FRONT_AF_LOG(
        "[FA_EXIF] : %d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%lld\t%d\t%"
        "lld\t\n",
        (int)v[0], v[1], (int)v[2], v[3], (int)v[4], v[5], (int)v[6], v[7], (int)v[8], v[9], (int)v[10], v[11],
        (int)v[12], v[13], (int)v[14], v[15], (int)v[16], v[17], (int)v[18], v[19]);
    C().flag_exif_log = 0;
  }
}

void Front_ResetDebugData() {
  // Refills the block from the ring and takes over the resulting count. On Wrn the two ready calls
  // below follow this, so they come after the block is filled.
  if (_FrontAfExifInfo* x = ExifBlock())
    x->debug_count = afshared::RingToBlock(front_g_debug_queue, front_g_debug_queue_tail, x->debug);
  if (Front_GetChipType() == FRONT_CHIP_WRN) {
    WrnDebugReadyFirst();
    WrnDebugReadySecond();
  }
}

namespace {
// The calibration word holds the bits of a float. Copying the bytes reads them without breaking
// the aliasing rules; halves round away from zero, so 2.5 gives 3.
int16_t RoundedCalFloat(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return afshared::SaturateToInt<int16_t>(std::round(f));
}
}  // namespace

void Front_UpdateExifInfo(unsigned int version) {
  _FrontAfExifInfo* x = ExifBlock();
  if (!x) return;
  const _FrontAfCommonVariable& c = C();
  const _FrontCalData& cal = c.cal_data;
  x->magic0[0] = x->magic0[1] = kFrontExifMagic;
  x->af_mode = static_cast<uint16_t>(c.af_mode);
  x->far_code = PlatformCode(cal.far_code);
  x->near_code = PlatformCode(cal.near_code);
  x->version = static_cast<uint16_t>(version);
  x->af_status = AfStatus();
  // Converts the halved position back to platform units. An odd host value loses one on Wrn: 401
  // is kept as 200 and reported as 400.
  x->lens_position = PlatformCode(static_cast<uint32_t>(c.lens_position[2]));
  x->debug_count_copy = x->debug_count;
  x->shooting_mode = static_cast<uint16_t>(ShootingMode());
  x->paf_cal_data_info = cal.paf_cal_data_info;
  x->paf_cal_errcheck = cal.paf_cal_errcheck;
  x->magic1[0] = x->magic1[1] = kFrontExifMagic;
  // Read directly from the host, not from the stored exposure. A negative value is kept as its
  // 16-bit pattern, so -700 is stored as 64836.
  x->bv = static_cast<uint16_t>(ApexBv());
  x->add_50 = PlatformCode(cal.add_50);
  x->marker = kFrontExifMarker;
  x->zoom_ratio_x10 = afshared::SaturateToInt<uint16_t>(static_cast<double>(c.zoom_ratio) * 10.0);
  x->chip_type = static_cast<uint16_t>(Front_GetChipType());
  // The phase method reports its own window, other methods the AP window. In Lumora mode a valid
  // face with face ROI replaces either with the face box.
  _FrontAfRoiCoordinatesData roi = c.af_method == AF_METHOD_PHASE ? c.af_roi : c.af_roi_ap;
  if (CheckLumoraMode() && c.face_data.flag && c.roi_type == ROI_TYPE_FACE)
    roi = {static_cast<uint16_t>(c.face_data.left), static_cast<uint16_t>(c.face_data.top),
           static_cast<uint16_t>(c.face_data.right), static_cast<uint16_t>(c.face_data.bottom)};
  x->roi[0] = roi.x;
  x->roi[1] = roi.y;
  x->roi[2] = roi.x_end;
  x->roi[3] = roi.y_end;
  x->zero854 = 0;
  x->shooting_mode2 = static_cast<uint16_t>(ShootingMode());
  x->object_distance_cm = afshared::SaturateToInt<uint16_t>(ObjectDistance());
  x->cal_float[0] = RoundedCalFloat(cal.reserved[4]);
  x->cal_float[1] = RoundedCalFloat(cal.reserved[5]);
  PutFace(x->face0, c.face_debug[0]);
  PutFace(x->face1, c.face_debug[1]);
  x->zero884 = 0;
  x->single_win_idx = c.paf_single_win_idx;
  x->zero888[0] = x->zero888[1] = x->zero888[2] = 0;
  x->magic2[0] = x->magic2[1] = kFrontExifMagic;
  // Placed after the status and lens position are filled in, because both are read back from the
  // block.
  if (StatusLogged(x->af_status) && c.flag_status_log) {
    FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : cur_position %d, bv %d, af_method %d, fd_cnt %d \n", 0,
                 "Front_UpdateExifInfo", __LINE__, x->lens_position, ApexBv(), c.af_method, c.face_data.count);
    C().flag_status_log = 0;
  }
}

// ---- CAF helpers -------------------------------------------------------------

int Front_CheckInitialCafSkip() {
  const _FrontAfLastCafInfo& l = front_g_common_last_caf_info;
  const _FrontAfCommonVariable& c = C();
  // The snapshot is comparable only if mode, method and face flag are still the same.
  if (l.af_mode != static_cast<uint32_t>(c.af_mode) || l.af_method != static_cast<uint32_t>(c.af_method) ||
      l.face_flag != c.face_data.flag)
    return 0;
  if (l.af_status != 48 && l.af_status != 3) return 0;
  // Contrast within about 10 percent allows the skip: 1000 against 1050 gives 0.95 and returns 1,
  // against 1200 gives 0.83 and returns 0. A current value of 0 with a nonzero last one gives
  // infinity and returns 0.
  const float ratio = static_cast<float>(g_last_cdaf_fv[0]) / static_cast<float>(g_curr_cdaf_fv[0]);
  // 0 / 0 leaves the ratio undefined; the comparison then does not reject it.
  return ratio < 0.9f || ratio > 1.1f ? 0 : 1;
}

void front_set_g_common_last_caf_info(_FrontAfRoiCoordinatesData roi, uint64_t fv_main, uint64_t fv_sub,
                                      int32_t pd_goal, int32_t pd_reliability) {
  const uint16_t status = AfStatus();
  // For other statuses the earlier snapshot stays, so Front_CheckInitialCafSkip compares with the
  // last one taken at 48 or 3.
  if (status != 48 && status != 3) return;
  const _FrontAfCommonVariable& c = C();
  front_g_common_last_caf_info = {static_cast<uint32_t>(c.af_mode), static_cast<uint32_t>(c.af_method), status,
                                  c.face_data.flag, roi, fv_main, fv_sub, pd_goal, pd_reliability};
}

int Front_Change_FV_Check(unsigned long a, unsigned long b) {
  // The smaller is subtracted from the larger because unsigned values would wrap. The change is
  // relative to b: 100 against 102 is 0.0196 and returns 0, 103 against 100 is 0.03 and returns 1.
  // If b is 0, a nonzero a returns 1 and two zeros return 0.
  const float d = a > b ? static_cast<float>(a - b) : static_cast<float>(b - a);
  return d / static_cast<float>(b) >= 0.02f ? 1 : 0;
}

// ---- routines nothing in the library calls ------------------------------------

void Front_InitKalmanFilter(int) { afshared::InitKalmanBank(C().kalman, false); }

void front_set_g_flag_contrast_only_mode() {
  afshared::ContrastOnlyModeFlags(GetPafStatsValidity(), CropWidth(), C().flag_contrast_only_mode, C().binning_mode);
}

int Front_GetTransitionValidByCropinfo() { return 0; }

namespace {
// Last counted aperture state, shared by both aperture checks.
uint16_t g_last_aperture_state = 0;

int ApertureChangeLogged(const char* fn) {
  // The earlier state is copied before the helper receives the shared variable, so the log can
  // show both values.
  const uint16_t old = g_last_aperture_state, v = static_cast<uint16_t>(ApertureValue());
  if (!afshared::ApertureStateChanged(v, g_last_aperture_state)) return 0;
  FRONT_AF_LOG("[VRL_EFL] %s (line %d) : Aperture State changed!(%d -> %d)\n", fn, __LINE__, old, v);
  return 1;
}
}  // namespace

int Front_CheckApertureChange() { return ApertureChangeLogged("Front_CheckApertureChange"); }
int Front_CheckApertureChangeForSceneChange() { return ApertureChangeLogged("Front_CheckApertureChangeForSceneChange"); }

_FrontAfRoiCoordinatesData Front_GetRoi() { return C().af_roi; }
