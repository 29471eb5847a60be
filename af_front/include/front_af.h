// Internal interface of the front AF library: globals, the common-state
// accessors, intake, lens, debug, EXIF and locus services, and the log helper.
#pragma once

#include <android/log.h>

#include <cstdint>

#include "af_shared_logic.h"
#include "front_host.h"

#define QV_FRONT_AF_TAG "FRONT_AF_DEBUG"
#define FRONT_AF_LOG(...) __android_log_print(ANDROID_LOG_ERROR, QV_FRONT_AF_TAG, __VA_ARGS__)

// Verbose trace sink: accepts a printf-like list, prints nothing.
inline void Front_EmptyPrintf(const char*, ...) {}
int Front_PdafEmptyPrintf(const char*, ...);
int FrontPdafEmptyPrintf_(const char*, ...);

inline constexpr uint32_t kFrontAfVersion = 0xF827;

// ---- library globals ------------------------------------------------------
extern uint8_t front_g_is_booting_init_done;
extern uint8_t front_g_factory_af_validity;
extern uint32_t front_g_flag_phase_lib;
extern uint32_t front_g_af_version;
extern uint32_t FrontFilterSetFlag, FrontFilterSetDelayFlag, FrontFilterSetDelayCnt;
extern uint32_t front_pdaf_stats_null_frame_cnt;
extern int (*Front_Pdaf_Lib_Log)(const char*, ...);
extern int (*Front_Pdaf_Emp_Log)(const char*, ...);
extern void (*Front_Pdaf_MS)();
extern void (*Front_Pdaf_ME)();
extern void* (*Front_Pdaf_alloc)(uint32_t);
extern void (*Front_Pdaf_free)(void*);

extern _FrontAfCommonVariable front_g_common_variable;
extern _FrontAfLastCafInfo front_g_common_last_caf_info;
extern uint64_t g_last_cdaf_fv[2];
extern uint64_t g_curr_cdaf_fv[2];
extern int32_t front_g_gyroBuffer[2];
extern uint32_t front_g_flag_fd_tracking;
extern _FrontAfDebugInfo front_g_debug_queue[kFrontDebugRing];
extern int32_t front_g_debug_queue_tail;

// ---- common-state accessors ------------------------------------------------
int32_t front_get_g_af_mode();
int32_t front_get_g_af_method();
void front_set_g_af_method(int32_t method);
int32_t front_get_g_roi_type();
void front_set_g_roi_type(int32_t type);
_FrontCalData front_get_g_cal_data();
void set_g_cal_data(const _FrontCalData* cal);
uint8_t front_get_g_flag_caf_init();
void set_g_flag_caf_init(uint8_t flag);
uint8_t get_g_flag_gyro_reliability();
void set_g_flag_gyro_reliability();
_ApexData front_get_g_apex_data();
_FrontFaceData front_get_g_face_data();
void front_set_g_face_debug_data(int index, const _FrontFaceData& face);
_FrontFaceData front_get_g_face_debug_data(int index);  // 0: the face at AF start, 1: at its end
int32_t front_get_g_lens_position(uint16_t index);
uint8_t front_get_g_paf_single_win_idx();
void front_set_g_paf_single_win_idx(uint8_t idx);
_FrontAfRoiCoordinatesData front_get_g_af_roi_coordi();
_FrontAfRoiCoordinatesData front_get_g_af_roi_coordi_ap();
void front_set_g_af_roi_coordi(_FrontAfRoiCoordinatesData rect, int ap);  // ap 0: the AF ROI
uint8_t front_get_g_flag_af_method_contrast_to_phase_changed();
void front_set_g_flag_af_method_contrast_to_phase_changed(uint8_t flag);
uint8_t front_get_g_flag_af_method_phase_to_contrast_changed();
void front_set_g_flag_af_method_phase_to_contrast_changed(uint8_t flag);
uint32_t Front_get_g_flag_fd_tracking();
float Front_GetFvNormalizeValue();

// ---- rear engine services under the front names --------------------------------
uint32_t Front_GetChipType();
void UpdateApexData();
void SetFvNormalizeValue();
uint16_t GetPafStatsValidity();
uint32_t IsFactoryBinary();
int CheckLumoraMode();
int GetFlashStatus();
void ResetDebugQueue();
void SetFilter();

// ---- intake, lens, debug and EXIF ---------------------------------------------
void Front_UpdateAfMode();
void Front_UpdateAfStatus(uint16_t status);
void Front_UpdateAfMethod();
void front_set_g_lens_position(int code);
float Front_LensObjectDistance(int code, const _FrontCalData& cal);
float Front_GetObjectDistanceByLensCode(int code);
int Front_GetSensorRatio();
void Front_UpdateFaceData();
int Front_CheckFaceValidity(_FrontFaceData face);
int Front_CheckFdTrackingFlag();
void Front_UpdateGyroData();
int Front_CheckGyroStable(int mode);
int Front_CheckGyroShaking();
int Front_CheckTripodFlag();
void Front_UpdateReferenceData();
void Front_ResetDebugData();
void Front_UpdateDebugData(short code, unsigned long fv, int third, int fourth, unsigned char stage,
                           unsigned int phase_value);
void Front_UpdateExifInfo(unsigned int version);
int Front_CheckInitialCafSkip();
// Records the finished CAF (with the host's AF status 48 or 3 only).
void front_set_g_common_last_caf_info(_FrontAfRoiCoordinatesData roi, uint64_t fv_main, uint64_t fv_sub,
                                      int32_t pd_goal, int32_t pd_reliability);
int Front_Change_FV_Check(unsigned long a, unsigned long b);

// Routines that exist for the host's tools; nothing in the library calls them.
void Front_InitKalmanFilter(int mode);
void front_set_g_flag_contrast_only_mode();
int Front_GetTransitionValidByCropinfo();
int Front_CheckApertureChange();
int Front_CheckApertureChangeForSceneChange();
_FrontAfRoiCoordinatesData Front_GetRoi();
void Front_ResetIntakeState();  // load-time state of the intake statics (tests)

// ---- locus tables ---------------------------------------------------------
inline constexpr int kFrontCdafLocus = 24;
inline constexpr int kFrontRichLocus = 39;
extern int32_t front_g_cdaf_locus_table[kFrontCdafLocus];
extern int32_t front_g_rich_locus_table[kFrontRichLocus];
int Front_MakeLocusTable();
int Front_MakeCdafLocusTable();
int Front_MakeRichLocusTable();
int Front_GetEflIndex(int code, int kind);
// Index of the entry nearest to `code` among the first `size` entries of a
// locus table (the higher index when between two); 0 below the first entry
// or above the last.
int Front_NearestLocusIndex(const int32_t* table, int size, int code);
int Front_GetLensPosFromEflIndex(int index, int kind);

// ---- companion buffers, PDAF module and the later front components ----------
int Front_AllocateCompanionMemoryQc();
int Front_AllocateCompanionMemoryWrn();
void Front_DeallocateCompanionMemoryQc();
void Front_DeallocateCompanionMemoryWrn();
void Front_ProcessPafEnd();
void Front_LoadPhaseLibTuningParam();
void Front_SetK8PafReg();
void Front_SetFilterK8();
void SetK8PafWdr();
uint32_t Front_InitializePdafModuleMain(const void* blob, int far_code, int near_code, int orientation,
                                        void* tune_common, void* tune_main, void* tune_multi);
void* front_get_addressg_pdaf_tune_common();
void* front_get_addressg_pdaf_tune_main();
void* front_get_addressg_pdaf_tune_multi();
void Front_FactoryAfInit();
void Front_FactoryAfExecute();
struct _FrontAfLibVariable;
void Front_AfInit(_FrontAfLibVariable* p);
void Front_AfExecute(_FrontAfLibVariable* p);
extern _FrontAfLibVariable* Front_pAfLibVar;
void Front_GetPdafSingleRoiResult(int32_t roi_type);
void Front_GetPdafMultiRoiResult();
void Front_RecontstructPdafData();
void Front_UpdatePhaseResultToHal();
void Front_SetFilterQcAp();
void Front_SetFilterWrnAp();
int Front_GenerateTuningBinFile(const char* path);
