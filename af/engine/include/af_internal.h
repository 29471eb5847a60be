// Internal interfaces of the rear AF library.
#pragma once

#include <cstdint>

#include "af_host.h"
#include "af_types.h"

// ---- globals of the API layer --------------------------------------------
extern uint8_t current_cam;
extern uint32_t g_af_version;
// Per-camera state sits in arrays of kAfCameraCount entries, where index 0 is the wide camera and
// 1 the tele, the same order EngineRecord and FactoryRecord use. An index must pass
// rear_host::ValidCam first, because cam = 2 already lies past the end.
extern uint8_t g_factory_af_validity[kAfCameraCount];
extern uint32_t g_flag_phase_lib[kAfCameraCount];
// A single value with no camera index, so a change made while serving one camera is seen by the
// other as well.
extern uint32_t WA_big_pan_gap;
// The filter request is spread over three parallel arrays: a flag, a delay flag and a delay count.
// Use the same camera index in the three, or one camera's delay is paired with the other's
// request.
extern uint32_t FilterSetFlag[kAfCameraCount];
extern uint32_t FilterSetDelayFlag[kAfCameraCount];
extern uint32_t FilterSetDelayCnt[kAfCameraCount];
extern int32_t g_flag_aperture_value[kAfCameraCount];
extern int32_t g_flag_aperture_count[kAfCameraCount];
extern _AfLibVariable AfLibVarWide, AfLibVarTele;
extern FactoryAfVariable FactoryAfLibVarWide, FactoryAfLibVarTele;

using PdafLogFn = int (*)(const char* fmt, ...);
// Function pointers with the same signature as rear_host::PrintfFn, so the result of
// WrnPdafLogHook can be stored without a cast. That hook is null when the host left slot 2 empty
// or the camera has no function table.
extern PdafLogFn Pdaf_Lib_Log;
extern PdafLogFn Pdaf_Emp_Log;
// These four are kept as untyped pointers. The allocation hooks arrive from rear_host as void*
// too, so a caller has to cast to the exact function type before calling, and the compiler cannot
// check that cast.
extern void* Pdaf_alloc;
extern void* Pdaf_free;
extern void* Pdaf_MS;
extern void* Pdaf_ME;
// Both have the PdafLogFn signature, so either can be stored in a log pointer where a callable
// target is wanted instead of null.
int PdafEmptyPrintf(const char* fmt, ...);
int PdafEmptyPrintf_(const char* fmt, ...);

// Returns a reference to the global record, so writes through it are shared with other users of
// that camera. There is no range check: 0 gives the wide record, and 1, 2 or -1 all give the tele
// one, so a bad index silently changes tele state.
inline _AfLibVariable& EngineRecord(int cam) { return cam == 0 ? AfLibVarWide : AfLibVarTele; }
// Follows the same rule as EngineRecord: whatever is not 0 selects the tele record.
inline FactoryAfVariable& FactoryRecord(int cam) { return cam == 0 ? FactoryAfLibVarWide : FactoryAfLibVarTele; }

// Learning-data file (its directory is a build setting).
const char* LearningDataPath();
void ReadLearningDataFile();
void WriteLearningDataFile();
void UpdateLearningData(int cam, int value);

// ---- shared state and host intake ----------------------------------------
extern _AfCommonVariable g_common_variable[kAfCameraCount];
extern _AfLastCafInfo g_common_last_caf_info[kAfCameraCount];
extern uint32_t g_flag_tripod[kAfCameraCount];
extern uint32_t g_gyro_state[kAfCameraCount];
// Ten words per camera, so valid positions are 0 to 9.
extern uint32_t g_gyroBuffer[kAfCameraCount][10];
extern int32_t g_fd_num_count[kAfCameraCount];
extern uint32_t g_af_stage[kAfCameraCount];
extern uint32_t g_bv_fv_stable_check_result[kAfCameraCount];

// One face sample of the history. The box edges are 32 bits wide here, while the host entries
// FaceLeft to FaceBottom are uint16_t, so widening them loses nothing; going back the other way
// can cut the value.
struct _AfFdNumInfo {
  uint8_t reserved0;
  uint8_t count;
  // Fills bytes 2 and 3, so that left starts at offset 4, the alignment a uint32_t needs, with no
  // hidden padding.
  uint8_t reserved2[2];
  uint32_t left, top, right, bottom;
};
// 1 + 1 + 2 + 4 * 4 = 20 bytes. The assert stops the build if a new or resized field changes that
// layout.
static_assert(sizeof(_AfFdNumInfo) == 20);
inline constexpr int kFdHistory = 60;
// Sixty samples per camera, so one camera's history takes 60 * 20 = 1200 bytes and a position must
// stay within 0 to 59.
extern _AfFdNumInfo g_fd_num_info[kAfCameraCount][kFdHistory];

_AfMode get_g_af_mode(int cam);
void set_g_af_mode(int cam, _AfMode mode);
_AfMethod get_g_af_method(int cam);
void set_g_af_method(int cam, _AfMethod method, int line);
_RoiType get_g_roi_type(int cam);
void set_g_roi_type(int cam, _RoiType type);
uint32_t get_g_af_stage(int cam);
// The getter hands out a copy, so editing the result leaves the shared record alone; a change has
// to go back through the setter, which takes a pointer.
_CalData get_g_cal_data(int cam);
void set_g_cal_data(int cam, const _CalData* cal);
_ApexData get_g_apex_data(int cam);
_FaceData get_g_face_data(int cam);
_FaceData get_g_face_debug_data(int cam, int index);
void set_g_face_debug_data(int cam, int index, _FaceData face);
_AfRoiCoordinatesData get_g_af_roi_coordi(int cam);
void set_g_af_roi_coordi(int cam, _AfRoiCoordinatesData roi);
_AfRoiCoordinatesData get_g_af_roi_coordi_ap(int cam);
void set_g_af_roi_coordi_ap(int cam, _AfRoiCoordinatesData roi);
uint8_t get_g_flag_block_restart_caf_by_hybrid_goal(int cam);
void set_g_flag_block_restart_caf_by_hybrid_goal(int cam, uint8_t flag);
uint8_t get_g_flag_caf_init(int cam);
void set_g_flag_caf_init(int cam, uint8_t flag);
uint8_t get_g_flag_caf_init_for_FD(int cam);
void set_g_flag_caf_init_for_FD(int cam, uint8_t flag);
uint8_t get_g_flag_multi_window_mode(int cam);
void set_g_flag_multi_window_mode(int cam, uint8_t flag);
uint8_t get_g_flag_gyro_reliability(int cam);
// Takes no flag, unlike the neighbouring setters, so a caller cannot choose the value that is
// stored.
void set_g_flag_gyro_reliability(int cam);
uint32_t get_g_flag_tripod(int cam);
uint8_t get_g_enforce_af_gyro_stable_after_move(int cam);
void set_g_enforce_af_gyro_stable_after_move(int cam, uint8_t flag);
uint8_t get_g_binning_mode(int cam);
uint32_t get_g_hybrid_total_frame_count_for_fps(int cam);
// The argument is a frame rate while the getter returns a frame count, so do not expect to read
// back the number passed in.
void set_g_hybrid_total_frame_count_for_fps(int cam, int fps);
uint32_t get_g_contrast_total_frame_count_for_fps(int cam);
void set_g_contrast_total_frame_count_for_fps(int cam, int fps);
float GetFvNormalizeValue(int cam);
uint8_t get_g_paf_single_win_idx(int cam);
void set_g_paf_single_win_idx(int cam, uint8_t idx);
uint64_t get_g_last_cdaf_fv(int cam, int window);
// Main and sub focus values are passed together, while the getter picks one by window. To change
// one of them, pass the current value of the other too.
void set_g_last_cdaf_fv(int cam, uint64_t main_fv, uint64_t sub_fv);
uint64_t get_g_curr_cdaf_fv(int cam, int window);
void set_g_curr_cdaf_fv(int cam, uint64_t main_fv, uint64_t sub_fv);
_AfLastCafInfo get_g_common_last_caf_info(int cam);
void reset_g_common_last_caf_info(int cam);
void set_g_common_last_caf_info(int cam, uint16_t status, _AfRoiCoordinatesData roi, uint64_t fv_main,
                                uint64_t fv_sub, uint32_t extra1, uint32_t extra2);
int32_t get_g_lens_position(int cam, uint16_t index);
uint16_t GetAfStatus(int cam);
// The chip type decides how several host entries are read. ChipTypeValue answers 0 for a missing
// entry, and 0 is CHIP_WRN, so an unregistered entry cannot be told apart from a real Wrn host by
// that value alone.
uint32_t GetChipType(int cam);
_FaceData GetFaceData(int cam);
_AfRoiCoordinatesData GetRoi(int cam);

void UpdateReferenceData(int cam);
void UpdateAfMode(int cam);
void UpdateAfStatus(int cam, uint16_t status);
void UpdateAfMethod(int cam);
// PD statistics validity (0 none, 1, 2): the low 16 bits of the host's word,
// the only reading of the PD validity the engine makes.
uint16_t GetPafStatsValidity(int cam);
// The factory flag sits in a different place on each chip: entry 84 on QC and entry 76 on Wrn.
// Entry 76 on QC is the contrast statistics block, so the chip has to be known before either one
// is read.
uint32_t IsFactoryBinary(int cam);
void UpdateApexData(int cam);
uint8_t GetBvLevel(int32_t bv);
void UpdateFaceData(int cam);
uint8_t CheckFaceValidity(int cam, const _FaceData* face);
uint8_t GetFdOnOffValidity(int cam);
int GetFaceEstimatedDistanceFromSize(int cam);
void UpdateGyroData(int cam);
int CheckGyroStable(int cam, int n);
uint32_t CheckTripodFlag(int cam);
double GetZoomRate(int cam);
int GetButtonZoomRatio(int cam);
int CheckInitialCafSkip(int cam);
void SetFvNormalizeValue(int cam);
// Flash status also depends on the chip: QcFlashStatus is entry 26 and WrnFlashStatus is entry 92.
// Entry 92 is read under the name FlashAfFlag as well, so a change to that entry affects both
// readers.
int GetFlashStatus(int cam);
int CheckLumoraMode(int cam);
int32_t get_g_paf_cal_sensor_type(int cam);
int CheckTeleAfValidity(int cam);
int checkApertureChangeForSceneChange(int cam);
int GetCompensatedOffsetPosition(int cam);
void PrintAfRoiToMetaInfo(int cam);
void SetTrackingCafRoi(int cam);
void GetTrackingCafRoi(int cam);

uint8_t get_g_exif_update_flag(int cam);
void set_g_exif_update_flag(int cam, uint8_t flag);
uint8_t get_g_debug_update_flag(int cam);
void set_g_debug_update_flag(int cam, uint8_t flag);
float get_g_zoom_ratio(int cam);

// ---- lens position model ---------------------------------------------------
void set_g_lens_position(int cam, int position, int line);

// The two conversions run in opposite directions and both take and return plain int, so the
// compiler will not notice a main-camera position passed where a sub-camera one is expected.
int GetSubCameraLensPositionByMainCamera(int cam, int main_position);
int GetMainCameraLensPositionBySubCamera(int cam, int sub_position);
int get_g_main_cam_current_lens_position();
int16_t GetCurrentLensPos9Bit(int cam);
int GetSensorRatio(int cam);
int IsValidSubCamAf2UsingMainCamPos(int cam, uint8_t window, int bv_limit);

// ---- debug ring and EXIF AF block ------------------------------------------
extern _AfDebugInfo g_debug_queue[kAfCameraCount][10];
extern int32_t g_debug_queue_tail[kAfCameraCount];
void ResetDebugQueue(int cam);
void ResetDebugData(int cam);
void UpdateDebugData(int cam, int16_t lens, uint64_t fv, int32_t goal, int32_t reliability, uint8_t stage,
                     uint32_t window);
// The entry is taken by value, so the caller may reuse or change its own copy after the call.
int push_debug_queue(int cam, _AfDebugInfo entry);
int32_t get_push_debug_queue_tail_count(int cam);
void UpdateExifInfo(int cam, uint32_t version);
void PrintContrastAfLog(_AfLibVariable* e, bool live);
void PrintAfLog(_AfLibVariable* e, bool live);
void PrintPhaseAfLog(_AfLibVariable* e, bool live);
void PrintHybridAfLog(_AfLibVariable* e, bool live);
// Contrast table of the bench sweep: header lines and one row per frame.
void PrintCdafLog(_AfLibVariable* e, int enable);
void LogPrintAfResult(_AfLibVariable* e);

// ---- engine core -------------------------------------------------------------
extern uint32_t bAfComplete[kAfCameraCount];
extern int32_t g_af_refocusing_from_gyro[kAfCameraCount];
extern int32_t g_af_set_direction_for_pseudo_phase_af[kAfCameraCount];
void AfInit(_AfLibVariable* e);
void AfExecute(_AfLibVariable* e);
void SetAfStage(_AfLibVariable* e, _AfStage stage, int line);
// Keeps the engine's stage for the rest of a stage handler's frame when
// `hold` is set: the scan-range choice of stages 5, 6 and 7 may have sent the
// engine to the gyro wait (stage 11), and the frame's remaining steps run
// without moving it elsewhere.
class AfStageHold {
 public:
  // Works by scope: create it as a named local variable at the point where the hold should begin.
  // An unnamed temporary is destroyed at the end of its own statement, which would end the hold
  // before the remaining steps run.
  AfStageHold(_AfLibVariable* e, bool hold);
  ~AfStageHold();
  // Copying is forbidden because a second object with the same state would run the destructor
  // again and end the hold twice.
  AfStageHold(const AfStageHold&) = delete;
  AfStageHold& operator=(const AfStageHold&) = delete;

 private:
  // The camera index is kept rather than the engine pointer, so the destructor works on per-camera
  // state.
  int cam_;
  // Remembers the constructor's choice, so that the destructor can tell a real hold from one
  // created with hold set to false.
  bool hold_;
};
void InitUserAfVariable(_AfLibVariable* e);
void InitMethodChangeFlag(_AfLibVariable* e);
void InitRoiSettingDelay(_AfLibVariable* e);
bool SetAfRoi(_AfLibVariable* e);
void SetSlowMotionFlag(_AfLibVariable* e);
void SetLumoraFlag(_AfLibVariable* e);
void SetSuperNightFlag(_AfLibVariable* e);
bool MaintenanceAfMethod(_AfLibVariable* e);
bool MaintenancePhaseAf(_AfLibVariable* e);
bool MaintenanceHybridAf(_AfLibVariable* e);
bool MaintenanceContrastAf(_AfLibVariable* e);
void RunAfStage(_AfLibVariable* e);
bool CheckMovieAf(_AfLibVariable* e);
bool CheckSingleAf(_AfLibVariable* e);
bool CheckAfFocusingState(_AfLibVariable* e);
bool CheckAfFocusingStage(_AfLibVariable* e);
bool CheckFdChangeIgnoreCondition(_AfLibVariable* e);
bool CheckFaceStable(_AfLibVariable* e);
bool CheckTrackingRoiStable(_AfLibVariable* e);
bool CheckGyroShaking(_AfLibVariable* e);
bool CheckDnpVideoTestCondition(_AfLibVariable* e);
bool WaitScanDirectionChange(_AfLibVariable* e);

// ---- stage handlers, scan, statistics, lens moves and windows -----------------
void AfStageContrastCoarseScan(_AfLibVariable* e);
void AfStageContrastWobbling(_AfLibVariable* e);
void AfStageHybridFindTentativeGoal(_AfLibVariable* e);
void AfStageHybridScan(_AfLibVariable* e);
void AfStagePhaseFindGoal(_AfLibVariable* e);
void AfStagePhaseReadyToCapture(_AfLibVariable* e);
void AfStageGyroStableWait(_AfLibVariable* e);
void AfStageSceneChangeWait(_AfLibVariable* e);
void AfStageSceneStableWait(_AfLibVariable* e);
void AfStageComplete(_AfLibVariable* e);
void AfStageErrorEnd(_AfLibVariable* e);
void AfStageReadyToAf(_AfLibVariable* e);
void SetAfStageForFdRoiChange(_AfLibVariable* e);
// Returns int8_t rather than bool, so compare the result with a specific value; a plain truth test
// would also accept a negative one.
int8_t CheckFdRoiChange(_AfLibVariable* e);
bool CheckSawToothPafGoal(_AfLibVariable* e);
bool WaitBvStableForQcTouchZeroZeroPoint(_AfLibVariable* e);
int GetContrastGoalPosition(_AfLibVariable* e);
// The last argument names the stage to enter on arrival, so the caller settles the follow-up stage
// together with the goal.
int MoveToGoalPositionSmoothly(_AfLibVariable* e, int32_t goal, int32_t current, _AfStage arrival);
void SaveContrastStatsValueToBuffer(_AfLibVariable* e);
void UpdateRoiType(_AfLibVariable* e);
// AF windows (AP and K8) and the AP setters.
bool CalculateApRoi(_AfLibVariable* e);
void CalculateK8Roi(_AfLibVariable* e);
// Results come back through four pointers, a normal and a large half size for each axis. They are
// half sizes: a window centred at 1000 with a half width of 200 spans 800 to 1200.
void DetermineNormalRoiSize(_AfLibVariable* e, int W, int H, int* half_width, int* half_height, int* large_half_width,
                            int* large_half_height);
void DetermineTouchRoiSize(_AfLibVariable* e, _TouchAfRoiData* touch, int W, int H);
void ExpandFdRoiFromOrient(_AfLibVariable* e, _FaceData* face);
void CalculateApRoiForNormalAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b);
void CalculateApRoiForTouchAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b);
void CalculateApRoiForFdAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b);
// The tracking variant returns an int where the normal, touch and face variants return nothing, so
// its result can steer the caller.
int CalculateApRoiForTrackingAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b);
// The K8 variants take the AP arguments plus div_x and div_y, one divisor per axis.
void CalculateK8RoiForNormalAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b,
                               int div_x, int div_y);
void CalculateK8RoiForTouchAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b,
                              int div_x, int div_y);
void CalculateK8RoiForFdAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a, float ratio_b,
                           int div_x, int div_y);
void CalculateK8RoiForTrackingAf(_AfLibVariable* e, int W, int H, int zoom_w, int zoom_h, float ratio_a,
                                 float ratio_b, int div_x, int div_y);
void CalculateK8MultiSubWindow(_AfLibVariable* e, int div_x, int div_y);
// The window set is passed by non-const pointer and may be corrected in place, so run this before
// the windows are handed to the host.
void CheckAndModifyApRoiValidity(int cam, _ApRoiData* roi);
void CheckAndModifyK8RoiValidity(int cam, _CompanionRoiData* roi);
void SetApRoi(int cam, _ApRoiData* roi);
int SetRoiQcAp(int cam, _ApRoiData* roi);
void SetFilter(int cam);
void SetFilterWrnAp(int cam);
void SetFilterQcAp(int cam);
// Locus tables (table numbers: 1 CDAF, 2 HCAF, 3 RICH).
inline constexpr int kCdafLocusSlots = 47;
// The rich table is longer than the other two, so a slot is meaningful only together with its
// table number. Slot 50 exists in table 3, which ends at 58, but lies past the end of tables 1 and
// 2, which end at 46.
inline constexpr int kRichLocusSlots = 59;
extern int32_t g_cdaf_locus_table[kAfCameraCount][kCdafLocusSlots];
extern int32_t g_hcaf_locus_table[kAfCameraCount][kCdafLocusSlots];
extern int32_t g_rich_locus_table[kAfCameraCount][kRichLocusSlots];
extern int32_t g_cdaf_tele_efl_max, g_hcaf_tele_efl_max, g_rich_tele_efl_max;
// Has the same number of slots as one camera's HCAF row but no camera index, so both cameras share
// these distances.
extern const int32_t g_hcaf_real_distance_table[kCdafLocusSlots];
int MakeLocusTable(int cam);
int MakeCdafLocusTable(int cam);
int MakeHcafLocusTable(int cam);
int MakeRichLocusTable(int cam);
int GetEflIndex(int cam, int lens_code, int table);
// Goes from slot to lens position, the reverse of GetEflIndex. Pass the same table number to both,
// since an index from one table does not carry over to another.
int GetLensPosFromEflIndex(int cam, int slot, int table);
int GetEflIndexOfRealDistance(int cam, int distance_cm, int table);
// Factory AF works on its own record type. Pass the address of FactoryRecord(cam); a pointer to an
// engine record will not compile here.
void FactoryAfInit(FactoryAfVariable* f);
void FactoryAfExecute(FactoryAfVariable* f);


// ---- focus-value curve analysis and fitting -------------------------------
#include "af_fv_curve.h"

// ---- PDAF module ---------------------------------------------------------
int CheckSwPafEnable(int cam);
int AllocateCompanionMemoryWrn(int cam);
int AllocateCompanionMemoryQc(int cam);
// Release has to match the platform variant that allocated, so choose both by the same chip test.
void DeallocateCompanionMemoryWrn(int cam);
void DeallocateCompanionMemoryQc(int cam);
void SetK8PafReg(int cam);
void SetFilterK8(int cam);
void SetK8PafWdr(int cam);
int GenerateTuningBinFile(int cam, const char* path);
void LoadPhaseLibTuningParam();
void LoadPhaseLibTuningParamTele();
// Declared by name alone, so code that sees just this header can pass pointers to these types but
// cannot read their fields or take their size.
struct _sPafTuneModule;
struct _sPafTuneRoi;
_sPafTuneModule* get_address_g_pdaf_tune_common();
_sPafTuneRoi* get_address_g_pdaf_tune_main();
_sPafTuneRoi* get_address_g_pdaf_tune_multi();
_sPafTuneModule* get_address_g_pdaf_tele_tune_common();
_sPafTuneRoi* get_address_g_pdaf_tele_tune_main();
_sPafTuneRoi* get_address_g_pdaf_tele_tune_multi();
uint32_t InitializePdafModuleMain(const void* blob, const void* blob_small, uint32_t far_code, uint32_t near_code,
                                  const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                  const _sPafTuneRoi* tune_multi);
uint32_t InitializePdafModuleSub(const void* blob, const void* blob_small, uint32_t far_code, uint32_t near_code,
                                 const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                 const _sPafTuneRoi* tune_multi);
void ProcessPafEnd(int cam);
void GetPdafSingleRoiResult(int cam, _RoiType roi_type);
void RecontstructPdafData(int cam);
void GetPdafMultiRoiResult(int cam);
void UpdatePhaseResultToHal(int cam);
extern uint32_t pdaf_stats_null_frame_cnt;

// Multi-window grid size per camera (rows, columns).
extern const int32_t g_max_multi_row[kAfCameraCount];
extern const int32_t g_max_multi_col[kAfCameraCount];
// 2PD parameter record: the selected PD window (118 = the main window) and
// the flags of the companion window hand-over.
struct _AfPdaf2PdParam {
  // One byte wide, while its setter takes an int. Window 118 fits, but a plain conversion of -1
  // would read back as 255, so do not use a negative number to mean no window.
  uint8_t selected_window_num_pdaf;
  uint8_t reserved1;
  uint8_t flag_spi_window_changed_pdaf;
  uint8_t reserved3;
  uint8_t flag_Y_size_margin_over_pdaf;
  uint8_t reserved[11];
};
static_assert(offsetof(_AfPdaf2PdParam, flag_spi_window_changed_pdaf) == 2);
static_assert(offsetof(_AfPdaf2PdParam, flag_Y_size_margin_over_pdaf) == 4);
// Returns a copy of the 16 bytes; changing the copy does not select another window, which is what
// the setter below is for.
_AfPdaf2PdParam get_g_common_pdaf_2pd_param(int cam);
void set_g_common_pdaf_2pd_param_selected_window_num_pdaf(int cam, int window);
extern int32_t g_common_pdaf_FromMFtoAF[kAfCameraCount];
_AfPdafMainGoalInfoInAf get_g_pdaf_main_goal_info(int cam);
// Takes no camera index, so a reset requested for one camera is visible to the other.
void set_g_kalman_reset(int32_t value);
int32_t get_g_kalman_reset();
int GetPhaseRoiRegion(int cam, int window);
// Pixel rectangle of a PD grid window: 1 inside the crop, negative for none.
int GetPhaseRoiCoordinatesWithIndex(int cam, int index, _AfRoiCoordinatesData* rect, int mode);
struct _RoiTelePhase;
void CalculateTelePhaseRoi(int cam, const _ApRoiData* ap_roi, _RoiTelePhase* phase_roi);
void SetRoiWrnPdpTele(int cam, const _RoiTelePhase* phase_roi, _CompanionRoiData* k8_roi);
void SetCompanionRoi(int cam, _CompanionRoiData* k8_roi, _ApRoiData* ap_roi);

// ---- software phase correlation engine -----------------------------------
struct sPAFConfigData;
struct _sTeleMWCorrSTAT;
struct _RoiTelePhase {
  int32_t cx, cy, start_x, start_y, end_x, end_y;
};
// References rather than objects: they are bound once to their storage and cannot be pointed at
// another record later, so assigning to them overwrites the shared data.
extern sPAFConfigData& tele_config_data;
extern _sTeleMWCorrSTAT& g_tele_corr_result;
int InitTelePafCorrelation();
void LoadCalTele(const void* blob, uint8_t dual_flag, uint8_t dual_number);
// The pointer types match the fields of rear_host::TelePdStreamRecord in order, so their addresses
// can be passed directly. TelePdStream returns null when entry 44 is missing, so test it before
// taking those addresses.
int ChageModeStreamONTeleConfigData(const uint16_t* enable, const int16_t* width, const int16_t* height,
                                    const int16_t* element_size, const uint32_t* shift,
                                    sPAFConfigData* config);
// The stream parameter has the type TeleRawPdStream returns, and that is null when entry 52 is
// missing. The output goes to the caller's result record.
int OperationTelePafCorrelation(sPAFConfigData* config, const void* stream, _sTeleMWCorrSTAT* result);
void DeinitTelePafCorrelation();
int SetRoiTelePhase(sPAFConfigData* config, _RoiTelePhase* roi);

// ---- contrast search ------------------------------------------------------
#include "af_contrast.h"

// ---- scene-change tests and monitoring stages --------------------------------
#include "af_monitor.h"
