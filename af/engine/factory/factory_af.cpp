// Factory AF run start and per-frame step: the ROI-setting delay, the dark-
// scene end on Qualcomm, the face tracker that restarts the scan on a settled
// face, the gyro test, the frame's statistics and the stage dispatch.
#include "af_engine_parts.h"
#include "factory_layout.h"

using namespace rear_host;
using af_factory::RearLayout;

namespace {

constexpr int16_t kQcDarkBv = -1201;      // host Bv at or below which a QC scan fails

// Face tracker per camera; it survives restarts and later runs.
af_factory::FaceTracker<_FaceData> g_face_tracker[kAfCameraCount];

// Debug-ring entry of the run's ROI: its two points, the ROI type in the entry.
void AddRoiDebugEntry(int cam, uint64_t a, int32_t b, int32_t roi_type) {
  UpdateDebugData(cam, static_cast<int16_t>(get_g_lens_position(cam, 2)), a, b, roi_type, 0,
                  get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf);
}

void RecordRoiInDebugRing(int cam) {
  const _RoiType type = get_g_roi_type(cam);
  switch (type) {
    case ROI_TYPE_TOUCH:
      AddRoiDebugEntry(cam, TouchX(cam), TouchY(cam), type);
      AddRoiDebugEntry(cam, TouchY(cam), TouchX(cam), type);
      break;
    case ROI_TYPE_TRACKING:
      if (const int32_t* box = TrackingRoi(cam)) {
        AddRoiDebugEntry(cam, static_cast<uint64_t>(static_cast<int64_t>(box[2])), box[1], type);
        AddRoiDebugEntry(cam, static_cast<uint64_t>(static_cast<int64_t>(box[4])), box[3], type);
      }
      break;
    default: break;
  }
}

}  // namespace

namespace af_factory {

void SendFactoryK8Roi(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  CalculateFactoryAfK8Roi(f);
  SetCompanionRoi(cam, &f->k8_roi_data, &f->ap_roi_data);
  set_g_af_roi_coordi(cam, af_k8::AfRoiOfPafMain(f->k8_roi_data.paf_main));
}

}  // namespace af_factory

// ---- run start -------------------------------------------------------------------

void FactoryAfInit(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  AF_LOG("[VRL_AF_FUNC] %s (line %d)\n", "FactoryAfInit", __LINE__);
  UpdateAfStatus(cam, AF_STATE_SAF_SCANNING);
  FactoryAfVariableInit(f);
  if (!CalculateFactoryAfApRoi(f)) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Single AP ROI Calculation Error!!\n", "FactoryAfInit", __LINE__);
    return;
  }
  SetApRoi(cam, &f->ap_roi_data);
  if (af_factory::PdValidity(cam) == 1) af_factory::SendFactoryK8Roi(f);
  UpdateFactoryRoiType(f);
  RecordRoiInDebugRing(cam);
  SetFilter(cam);
}

// ---- per frame ---------------------------------------------------------------------

void FactoryAfExecute(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  if (f->delay_count_for_roi_setting >= 2) {
    --f->delay_count_for_roi_setting;
    AF_LOG("[cam_id_%d] FactoryAfExecute. delay_count_for_roi_setting[%d](%d)\n", cam, cam,
           f->delay_count_for_roi_setting);
    return;
  }
  // Only "2 or more" is ever tested: the count rests at 0 instead of running down.
  if (f->delay_count_for_roi_setting > 0) --f->delay_count_for_roi_setting;
  if (f->stage == FACTORY_STAGE_IDLE) return;

  if (af_factory::Qc(cam) && ApexBv(cam) <= kQcDarkBv) {
    AF_LOG("AF Fail operation by BV under 1200. Current bv = %d \n", ApexBv(cam));
    f->stage = FACTORY_STAGE_ERROR_END;
    f->frame_cnt = 0;
  }
  if (af_factory::HandleFace<RearLayout>(*f)) return;

  if (get_g_af_mode(cam) != 0 &&
      (f->stage == FACTORY_STAGE_SCENE_CHANGE_CHECK || f->stage == FACTORY_STAGE_SCENE_STABLE_WAIT) &&
      get_g_flag_gyro_reliability(cam) == 1 && CheckGyroStable(cam, 0) == 1)
    f->stage = FACTORY_STAGE_GYRO_STABLE_WAIT;

  if (!MaintenanceFactoryAfMethod(f)) return;
  UpdateDebugData(cam, static_cast<int16_t>(af_factory::CurrentLens(*f)),
                  f->contrast.fv_main[afshared::FrameSlot(f->frame_cnt, af_factory::kFrames)], 0, 0,
                  static_cast<uint8_t>(f->stage), get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf);

  switch (f->stage) {
    case FACTORY_STAGE_CONTRAST_COARSE_SCAN: FactoryAfContrastCoarseScan(f); break;
    case FACTORY_STAGE_GYRO_STABLE_WAIT: FactoryAfGyroStableWait(f); break;
    case FACTORY_STAGE_SCENE_CHANGE_CHECK: FactoryAfCheckSceneChange(f); break;
    case FACTORY_STAGE_SCENE_STABLE_WAIT: FactoryAfSceneStableWait(f); break;
    case FACTORY_STAGE_COMPLETED: FactoryAfCompleted(f); break;
    case FACTORY_STAGE_ERROR_END: FactoryAfErrorEnd(f); break;
    default: break;
  }
}

int MaintenanceFactoryAfMethod(FactoryAfVariable* f) { return af_factory::MaintenanceMethod<RearLayout>(*f); }

void FactoryAfSaveContrastStatsValueToBuffer(FactoryAfVariable* f) { af_factory::SaveContrastStats<RearLayout>(*f); }

int8_t CheckFactoryAfFdRoiChange(FactoryAfVariable* f) {
  return af_factory::CheckFdRoiChange<RearLayout>(*f, g_face_tracker[f->cam_id]);
}

// New windows for a settled face: the AP windows, on the tele camera with
// tele phase statistics the tele phase ROI, and with companion-chip phase
// statistics the K8 windows. The filter stays.
void FactoryAfSettingForFdRoiChange(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  if (get_g_face_data(cam).flag == 1) f->face_roi_flag = 1;
  if (!CalculateFactoryAfApRoi(f)) return;
  SetApRoi(cam, &f->ap_roi_data);
  if (cam == 1 && af_factory::PdValidity(1) == 2) {
    _RoiTelePhase phase{};
    CalculateTelePhaseRoi(1, &f->ap_roi_data, &phase);
    if (GetChipType(1) == CHIP_WRN) SetRoiWrnPdpTele(1, &phase, &f->k8_roi_data);
    else if (CheckSwPafEnable(1) == 1) SetRoiTelePhase(&tele_config_data, &phase);
    set_g_kalman_reset(1);
  }
  if (af_factory::PdValidity(cam) == 1) af_factory::SendFactoryK8Roi(f);
}

// ---- exported copies of the inline steps --------------------------------------------

void FactoryAfVariableInit(FactoryAfVariable* f) {
  if (f) af_factory::VariableInit<RearLayout>(*f);
}

void FactoryAfSceneChangeVariableInit(FactoryAfVariable* f) {
  if (!f) return;
  f->scene_change_cnt = 0;
  f->scene_state = 0;
  f->scene_change_buffer = {};
}

void FactoryAfContrastVariableInit(FactoryAfVariable* f) {
  if (!f) return;
  InitContrastParam(f->contrast);
  RearLayout::ResetRoiDelay(*f);
}

void FactoryAfSaveFvMinMax(FactoryAfVariable* f) {
  if (f) af_factory::SaveFvMinMax(*f);
}

void GetFactoryAfMovingLensCompParam(FactoryAfVariable* f, _MovingLensCompParam* p) {
  if (f && p) af_factory::MovingLensCompParam<RearLayout>(*f, p);
}

void set_g_af_factory_stage(FactoryAfVariable* f, _AfFactoryStage stage) {
  if (f) f->stage = stage;
}

_AfFactoryStage get_g_af_factory_stage(FactoryAfVariable* f) { return f ? f->stage : FACTORY_STAGE_IDLE; }

void FactoryAfContrastLogPrint(FactoryAfVariable*) {}

void FactoryAfSceneChangeLogPrint(FactoryAfVariable* f) {
  if (f) af_factory::SceneChangeLogPrint<RearLayout>(*f);
}

uint8_t FactoryAfSceneStabilityCheck(FactoryAfVariable* f) {
  return af_factory::SceneStabilityCheck<RearLayout>(*f);
}
