// Front factory AF: the run start, the per-frame step (the low-light end on
// factory builds, the ROI-setting delay, the face tracker that restarts the
// scan on a settled face, the gyro rule over both stored gyro results, the
// frame's statistics, the stage dispatch) and the calibration scan with its
// end stages. The steps shared with the rear are the rear's templates.
#include <algorithm>
#include <cstring>

#include "front_factory_layout.h"

using front_factory::FrontLayout;

_FrontFactoryAfVariable front_g_factory_var;
int32_t front_g_factory_delay_count_for_roi_setting = 0;
int16_t front_factory_delay_for_lls = 0;
int16_t front_factory_delay_for_fusion = 0;

namespace {

// Low-light end of a single AF on a factory build: at or below this Bv the
// run reports 4 and does nothing else.
constexpr int32_t kFactoryBinaryDarkBv = -2000;

// The scan parks the lens at code 50 for ten frames, then steps 10 codes a
// frame while the newest FV stays above 70 % of the peak FV, up to code 510.
constexpr int32_t kScanStartCode = 50;
constexpr uint16_t kScanParkFrames = 10;
constexpr int32_t kScanStep = 10;
constexpr int32_t kLastTarget = 510;
constexpr double kFvDropRatio = 0.7;
constexpr int kPeakSearchFrom = 3;  // first scan frame the peak search considers

constexpr uint8_t kLlsDelayValue = 131;  // low-light shot: completion waits

// Load-long statics: the park counter of the scan and the face tracker.
uint16_t g_scan_park_count = 0;
af_factory::FaceTracker<_FrontFaceData> g_face_tracker{};

_FrontFactoryAfVariable& F() { return front_g_factory_var; }
int32_t Lens() { return front_get_g_lens_position(2); }
bool Qc() { return Front_GetChipType() == FRONT_CHIP_QC; }

// Companion-chip windows and the common state's AF ROI (the PAF main window
// x 8, 16 bits each) for PD statistics of validity 1.
void SendFactoryK8Roi() {
  _FrontFactoryAfVariable& f = F();
  if (GetPafStatsValidity() != 1) return;
  Front_CalculateFactoryAfK8Roi();
  Front_SetCompanionRoi(&f.k8_roi_data, &f.ap_roi_data);
  auto x8 = [](uint16_t v) { return static_cast<uint16_t>(v << 3); };
  const _MultiMainWindowsP5K8& p = f.k8_roi_data.paf_main;
  front_set_g_af_roi_coordi({x8(p.start_x), x8(p.start_y), x8(p.end_x), x8(p.end_y)}, 0);
}

// Debug entries of the run's ROI, the ROI type in the entry: the touch point,
// the face rectangle or the tracking rectangle, two entries each.
void AddRoiDebugEntry(uint64_t a, int32_t b, int32_t roi_type) {
  Front_UpdateDebugData(static_cast<short>(Lens()), a, b, roi_type, 0,
                        front_g_common_pdaf_2pd_param.selected_window_num_pdaf);
}

void RecordRoiInDebugRing() {
  const int32_t type = front_get_g_roi_type();
  switch (type) {
    case ROI_TYPE_TOUCH:
      AddRoiDebugEntry(front_host::TouchX(), front_host::TouchY(), type);
      AddRoiDebugEntry(front_host::TouchY(), front_host::TouchX(), type);
      break;
    case ROI_TYPE_FACE: {
      const _FrontFaceData face = front_get_g_face_data();
      AddRoiDebugEntry(face.left, static_cast<int32_t>(face.top), type);
      AddRoiDebugEntry(face.right, static_cast<int32_t>(face.bottom), type);
      break;
    }
    case ROI_TYPE_TRACKING:
      if (const auto* box = static_cast<const uint8_t*>(front_host::TrackingRoi())) {
        int32_t w[5];
        std::memcpy(w, box, sizeof w);  // the host's record need not be 4-byte aligned
        AddRoiDebugEntry(static_cast<uint64_t>(static_cast<int64_t>(w[2])), w[1], type);
        AddRoiDebugEntry(static_cast<uint64_t>(static_cast<int64_t>(w[4])), w[3], type);
      }
      break;
    default: break;
  }
}

_AfFactoryStage EndStage() {
  return af_factory::SingleShotMode(front_get_g_af_mode()) ? FACTORY_STAGE_IDLE : FACTORY_STAGE_SCENE_CHANGE_CHECK;
}

// The peak frame of the scan for the estimate: 1 with fewer than four stored
// frames, else the frame after the largest FV of frames 3 to count - 1 (a
// later equal value wins). It may name the newest frame.
uint16_t PeakIndex(const _FrontFactoryAfVariable& f) {
  const int n = std::min<int>(f.frame_cnt, kFrontFactoryFrames);
  if (n < 4) return 1;
  int best = kPeakSearchFrom;
  for (int i = kPeakSearchFrom; i < n; ++i)
    if (f.contrast.fv_main[i] >= f.contrast.fv_main[best]) best = i;
  return static_cast<uint16_t>(best + 1);
}

// Low-light-shot delay of the end stages on QC; true when the frame ends here.
bool WaitEndDelays() {
  if (front_host::LlsFlag() == kLlsDelayValue && front_factory_delay_for_lls <= 1 && Qc()) {
    ++front_factory_delay_for_lls;
    ++front_factory_delay_for_fusion;
    return true;
  }
  if (Qc())
    Front_EmptyPrintf("[VRL_AF_FUNC][cam_id_%d] %s (line %d) fusion delay : %d\n", 0, "Front_FactoryAfCompleted",
                      __LINE__, front_factory_delay_for_fusion);
  return false;
}

void LogFinalLens() {
  FRONT_AF_LOG("[VRL_AF_META][cam_id_%d] Final Lens Position = %d. roi_type(%d) \n", 0, Lens(),
               front_get_g_roi_type());
}

void ClearCafInit() {
  if (front_get_g_flag_caf_init()) set_g_flag_caf_init(0);
}

}  // namespace

// ---- run start -------------------------------------------------------------------

void Front_FactoryAfInit() {
  FRONT_AF_LOG("[VRL_AF_FUNC] %s (line %d)\n", "Front_FactoryAfInit", __LINE__);
  Front_UpdateAfStatus(AF_STATE_CAF_SCANNING);
  af_factory::VariableInit<FrontLayout>(F());
  front_set_g_flag_af_method_contrast_to_phase_changed(0);
  front_set_g_flag_af_method_phase_to_contrast_changed(0);
  if (!Front_CalculateFactoryAfApRoi()) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Single AP ROI Calculation Error!!\n", "Front_FactoryAfInit", __LINE__);
    return;
  }
  Front_SetApRoi(&F().ap_roi_data);
  SendFactoryK8Roi();
  Front_UpdateFactoryRoiType();
  RecordRoiInDebugRing();
  SetFilter();
}

// ---- per frame ---------------------------------------------------------------------

void Front_FactoryAfExecute() {
  _FrontFactoryAfVariable& f = F();
  const int32_t mode = front_get_g_af_mode();
  if ((mode == 0 || mode == 1) && IsFactoryBinary() == 1 && front_get_g_apex_data().bv <= kFactoryBinaryDarkBv) {
    Front_UpdateAfStatus(AF_STATE_CAF_FAILED);
    return;
  }
  // The counter rests at 0: only "1 or more" after the decrement is tested.
  int32_t& delay = front_g_factory_delay_count_for_roi_setting;
  if (delay > 0) --delay;
  if (delay >= 1) {
    FRONT_AF_LOG("[cam_id_%d] Front_FactoryAfExecute. delay_count_for_roi_setting[%d](%d)\n", 0, 0, delay);
    return;
  }
  if (f.stage == FACTORY_STAGE_IDLE) {
    Front_EmptyPrintf("[VRL_AF] %s (line %d) factory stage idle\n", "Front_FactoryAfExecute", __LINE__);
    return;
  }
  if (af_factory::HandleFace<FrontLayout>(f)) return;

  if ((f.stage == FACTORY_STAGE_SCENE_CHANGE_CHECK || f.stage == FACTORY_STAGE_SCENE_STABLE_WAIT) &&
      get_g_flag_gyro_reliability() == 1 && Front_CheckGyroShaking() == 1)
    f.stage = FACTORY_STAGE_GYRO_STABLE_WAIT;

  if (!Front_MaintenanceFactoryFrontAfMethod()) return;
  Front_UpdateDebugData(static_cast<short>(Lens()), f.contrast.fv_main[afshared::FrameSlot(f.frame_cnt, kFrontFactoryFrames)],
                        0, 0, static_cast<unsigned char>(f.stage),
                        front_g_common_pdaf_2pd_param.selected_window_num_pdaf);
  switch (f.stage) {
    case FACTORY_STAGE_CONTRAST_COARSE_SCAN: Front_FactoryAfContrastCoarseScan(); break;
    case FACTORY_STAGE_GYRO_STABLE_WAIT: Front_FactoryAfGyroStableWait(); break;
    case FACTORY_STAGE_SCENE_CHANGE_CHECK: Front_FactoryAfCheckSceneChange(); break;
    case FACTORY_STAGE_SCENE_STABLE_WAIT: Front_FactoryAfSceneStableWait(); break;
    case FACTORY_STAGE_COMPLETED: Front_FactoryAfCompleted(); break;
    case FACTORY_STAGE_ERROR_END: Front_FactoryAfErrorEnd(); break;
    default: break;
  }
}

int Front_MaintenanceFactoryFrontAfMethod() { return af_factory::MaintenanceMethod<FrontLayout>(F()); }

void Front_FactoryAfSaveContrastStatsValueToBuffer() { af_factory::SaveContrastStats<FrontLayout>(F()); }

uint8_t Front_FactoryAfSceneStabilityCheck() { return af_factory::SceneStabilityCheck<FrontLayout>(F()); }

int8_t Front_CheckFactoryAfFdRoiChange() { return af_factory::CheckFdRoiChange<FrontLayout>(F(), g_face_tracker); }

// New windows for a settled face: the AP windows and, with companion-chip
// phase statistics, the K8 windows. The filter stays; there is no tele phase
// window and so no Kalman reset.
void Front_FactoryAfSettingForFdRoiChange() {
  _FrontFactoryAfVariable& f = F();
  if (front_get_g_face_data().flag == 1) f.face_roi_flag = 1;
  if (!Front_CalculateFactoryAfApRoi()) return;
  Front_SetApRoi(&f.ap_roi_data);
  SendFactoryK8Roi();
}

_AfFactoryStage front_get_g_af_factory_stage() { return F().stage; }
void front_set_g_af_factory_stage(_AfFactoryStage stage) { F().stage = stage; }

// ---- stage handlers ----------------------------------------------------------------

void Front_FactoryAfContrastCoarseScan() {
  _FrontFactoryAfVariable& f = F();
  _FrontFactoryContrast& c = f.contrast;
  front_set_g_flag_af_method_phase_to_contrast_changed(0);
  if (g_scan_park_count < kScanParkFrames) {
    ++g_scan_park_count;
    c.max_fv = 0;
    front_set_g_lens_position(kScanStartCode);
    return;
  }
  const int32_t next = Lens() + kScanStep;
  const uint64_t fv = c.fv_main[afshared::FrameSlot(f.frame_cnt, kFrontFactoryFrames)];
  const uint64_t floor = afshared::SaturateToInt<uint64_t>(kFvDropRatio * static_cast<double>(c.max_fv));
  if (next <= kLastTarget && fv > floor) {
    front_set_g_lens_position(next);
    return;
  }
  _FrontPeakInfo peak{};
  Front_EstimatePeakPositionByEquiangular(c.comp_lens_pos, c.fv_main, kFrontFactoryFrames, PeakIndex(f), &peak);
  if (peak.position <= 0) {
    FRONT_AF_LOG("[VRL_AF_CAL][VRL_AF_LIB][cam_id_%d] AF CAL is Failed !!! Peak Position = %d \n", 0, c.max_pos);
    front_set_g_lens_position(c.max_pos);
    f.stage = FACTORY_STAGE_ERROR_END;
  } else {
    FRONT_AF_LOG("[VRL_AF_CAL][VRL_AF_LIB][cam_id_%d] AF CAL Succeeded !!! Peak Position = %d \n", 0, peak.position);
    front_set_g_lens_position(peak.position);
    f.stage = FACTORY_STAGE_COMPLETED;
  }
  g_scan_park_count = 0;
}

void Front_FactoryAfGyroStableWait() { af_factory::GyroStableWait<FrontLayout>(F()); }

// The camera-0 form of the rear's stage 12: no first-frame skip.
void Front_FactoryAfCheckSceneChange() { af_factory::CheckSceneChange<FrontLayout>(F()); }

void Front_FactoryAfSceneStableWait() { af_factory::SceneStableWait<FrontLayout>(F()); }

void Front_FactoryAfCompleted() {
  if (WaitEndDelays()) return;
  front_factory_delay_for_lls = 0;
  front_factory_delay_for_fusion = 0;
  ClearCafInit();
  Front_UpdateAfStatus(AF_STATE_SAF_FOCUSED);
  front_set_g_flag_af_method_contrast_to_phase_changed(0);
  LogFinalLens();
  F().stage = EndStage();
}

void Front_FactoryAfErrorEnd() {
  if (WaitEndDelays()) return;
  front_factory_delay_for_lls = 0;
  ClearCafInit();
  F().stage = EndStage();
  LogFinalLens();
  Front_UpdateAfStatus(AF_STATE_SAF_FAILED);
  front_set_g_flag_af_method_contrast_to_phase_changed(0);
  front_factory_delay_for_fusion = 0;
}

// ---- copies of the inline steps -------------------------------------------------------

void Front_FactoryAfVariableInit() { af_factory::VariableInit<FrontLayout>(F()); }

void FactoryAfSaveFvMinMax(_FrontFactoryAfVariable* f) {
  if (f) af_factory::SaveFvMinMax(*f);
}

void GetFactoryAfFrontMovingLensCompParam(_FrontFactoryAfVariable* f, _FrontMovingLensCompParam* p) {
  if (f && p) af_factory::MovingLensCompParam<FrontLayout>(*f, p);
}

void Front_FactoryAfSceneChangeLogPrint() { af_factory::SceneChangeLogPrint<FrontLayout>(F()); }
