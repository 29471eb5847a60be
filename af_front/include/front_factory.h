// Front factory AF: the calibration-mode contrast scan that runs in place of
// the engine when the calibration carried no usable far code. The record, the
// stages and the steps it shares with the rear (af_factory_shared.h) are the
// rear's for one camera; the scan, the end stages and the windows are the
// front's own.
#pragma once

#include <cstdint>

#include "front_engine.h"
#include "front_roi.h"

inline constexpr int kFrontFactoryFrames = 80;

// The contrast bookkeeping of a factory run: the sweep's main and sub
// extremes (lens code at the maximum is the run's peak lens position), the
// frame FVs, the lens code and the code the AF rows saw at each frame.
struct _FrontFactoryContrast {
  int32_t max_pos, min_pos;
  uint64_t max_fv, min_fv;
  int32_t sub_max_pos, sub_min_pos;
  uint64_t sub_max_fv, sub_min_fv;
  uint64_t fv_main[kFrontFactoryFrames];
  uint64_t fv_sub[kFrontFactoryFrames];
  int32_t lens_pos[kFrontFactoryFrames];
  int32_t comp_lens_pos[kFrontFactoryFrames];  // the lens position of the exposure
  uint16_t buffer_length;                      // 80
  int32_t err_pos;
};

// The one factory record (54,488 bytes): the rear record's fields without the
// camera id and without the three delays, which are globals here.
struct _FrontFactoryAfVariable {
  uint8_t scene_change_cnt;  // frames of the monitoring stages; after 104 it continues at 5
  uint8_t face_roi_flag;     // 1 once the factory ROI was set for a face
  uint16_t frame_cnt;        // frames of the current coarse scan (index into the per-frame arrays)
  int32_t ref_bv;
  int32_t ref_pd_goal;
  int32_t ref_pd_reliability;
  uint64_t ref_fv_main;
  uint64_t ref_fv_sub;
  _AfFactoryStage stage;
  _FrontApRoiData ap_roi_data;
  _FrontCompanionRoiData k8_roi_data;
  _FrontFactoryContrast contrast;
  int32_t scene_state;
  _FrontCheckSceneChangeBuffer scene_change_buffer;
  // The rest of the record's footprint; nothing reads it.
  uint8_t reserved[52104];
};
static_assert(sizeof(_FrontFactoryAfVariable) == 54488);

extern _FrontFactoryAfVariable front_g_factory_var;
extern int32_t front_g_factory_delay_count_for_roi_setting;
extern int16_t front_factory_delay_for_lls;
extern int16_t front_factory_delay_for_fusion;

inline constexpr double kFrontFactoryLineTimeMs = 0.002756;

// ---- run start, per-frame step and stage handlers -------------------------------
// `Front_FactoryAfInit` and `Front_FactoryAfExecute` are declared in front_af.h.
void Front_FactoryAfContrastCoarseScan();
void Front_FactoryAfGyroStableWait();
void Front_FactoryAfCheckSceneChange();
void Front_FactoryAfSceneStableWait();
void Front_FactoryAfCompleted();
void Front_FactoryAfErrorEnd();
int Front_MaintenanceFactoryFrontAfMethod();
void Front_FactoryAfSaveContrastStatsValueToBuffer();
uint8_t Front_FactoryAfSceneStabilityCheck();
int8_t Front_CheckFactoryAfFdRoiChange();
void Front_FactoryAfSettingForFdRoiChange();
_AfFactoryStage front_get_g_af_factory_stage();
void front_set_g_af_factory_stage(_AfFactoryStage stage);

// ---- factory windows -------------------------------------------------------------
uint8_t Front_CalculateFactoryAfApRoi();
void Front_CalculateFactoryAfK8Roi();
void Front_UpdateFactoryRoiType();

// ---- copies of inline steps; nothing in the library calls them ------------------
void Front_FactoryAfVariableInit();
void FactoryAfSaveFvMinMax(_FrontFactoryAfVariable* f);
void GetFactoryAfFrontMovingLensCompParam(_FrontFactoryAfVariable* f, _FrontMovingLensCompParam* p);
void Front_FactoryAfSceneChangeLogPrint();
