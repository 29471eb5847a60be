// Rear AF library entry points: table registration, boot, AF run start and
// end, per-frame drivers and direct lens moves.
#include "aflib/aflib.h"

#include <cstdio>
#include <cstring>

#include "af_internal.h"
#include "af_rules.h"
#include "af_log.h"
#include "af_shared_logic.h"

using namespace rear_host;

// Provides the host's entry points to the rear AF library and holds its per-camera state. The host
// links its function and reference tables, boots a camera to load and check calibration, starts a
// run with AfLib_AlgorithmInit, drives frames through the AfLib_ExecuteMain entries and ends with
// AfLib_AlgorithmDeinit. Entries that check the tables record their camera in current_cam, which
// helpers without a camera argument then use. A bad far calibration found at boot sets
// g_factory_af_validity, which later sends both start and frame calls to factory AF instead of the
// normal engine.
_AfFuncTable* g_af_func_table[kAfCameraCount];
_AfRefTable* g_af_ref_table[kAfCameraCount];
// Holds the camera of the latest entry that set it. Functions such as CheckAfCalValidity and
// ResetFilterSettingDelay act on this camera, so their result depends on which entry ran before.
uint8_t current_cam;
uint32_t g_af_version = 0x9903;
// A value of 1 sends AfLib_AlgorithmInit and AfLib_ExecuteMain to the factory AF code. Set from
// the far code check at boot or by SettingForFactoryAfTest.
uint8_t g_factory_af_validity[kAfCameraCount];
uint32_t g_flag_phase_lib[kAfCameraCount];
uint32_t WA_big_pan_gap;
uint32_t FilterSetFlag[kAfCameraCount];
uint32_t FilterSetDelayFlag[kAfCameraCount];
// Counts the frames skipped by AfLib_ExecuteMain while the delay flag is 1.
uint32_t FilterSetDelayCnt[kAfCameraCount];
int32_t g_flag_aperture_value[kAfCameraCount] = {-1, -1};
int32_t g_flag_aperture_count[kAfCameraCount] = {-1, -1};
_AfLibVariable AfLibVarWide, AfLibVarTele;
FactoryAfVariable FactoryAfLibVarWide, FactoryAfLibVarTele;

// One set of hooks serves both cameras, so the camera linked last decides what they point to.
PdafLogFn Pdaf_Lib_Log;
PdafLogFn Pdaf_Emp_Log;
void* Pdaf_alloc;
void* Pdaf_free;
void* Pdaf_MS;
void* Pdaf_ME;

// Returns 0 and ignores its arguments, so log hooks can be called without a null test.
int PdafEmptyPrintf(const char*, ...) { return 0; }
int PdafEmptyPrintf_(const char*, ...) { return 0; }

#ifndef QV_AF_LEARNING_DIR
// A build may define another directory; it must be a string literal, because the path is formed by
// joining adjacent literals.
#define QV_AF_LEARNING_DIR "/data/vendor/camera"
#endif

const char* LearningDataPath() { return QV_AF_LEARNING_DIR "/AfLearningdata.txt"; }

void ReadLearningDataFile() {
  if (FILE* f = std::fopen(LearningDataPath(), "r")) std::fclose(f);
}

// Replaces the file's contents with a fixed note, written without the terminating zero. A file
// that cannot be opened is skipped silently.
void WriteLearningDataFile() {
  static const char kText[] = "AF LearningData was not enabled";
  if (FILE* f = std::fopen(LearningDataPath(), "w")) {
    std::fwrite(kText, 1, sizeof kText - 1, f);
    std::fclose(f);
  }
}

void UpdateLearningData(int, int) {}

namespace {

// Entries for a camera the host never linked, or for an index other than 0
// and 1, are refused before any table is touched.
bool Accept(int cam, const char* entry) {
  // Has to come first, since the next test uses cam as an array index.
  if (!ValidCam(cam)) {
    AF_LOG("[VRL_AF_ERR] %s : invalid camera index %d\n", entry, cam);
    return false;
  }
  if (!g_af_func_table[cam] || !g_af_ref_table[cam]) {
    AF_LOG("[VRL_AF_ERR] %s : camera %d is not linked\n", entry, cam);
    return false;
  }
  return true;
}

void SetCurrentCam(int cam) { current_cam = cam != 0 ? 1 : 0; }

// WRN hooks come from the host and QC gets none besides the empty log. An unknown chip leaves the
// earlier hooks in place and sets just Pdaf_Emp_Log.
void LinkPdafHooks(int cam, uint32_t chip) {
  if (chip == CHIP_WRN) {
    Pdaf_Lib_Log = WrnPdafLogHook(cam);
    if (!Pdaf_Lib_Log) Pdaf_Lib_Log = PdafEmptyPrintf_;
    Pdaf_alloc = WrnAllocHook(cam);
    Pdaf_free = WrnFreeHook(cam);
    Pdaf_MS = reinterpret_cast<void*>(WrnMsHook(cam));
    Pdaf_ME = reinterpret_cast<void*>(WrnMeHook(cam));
  } else if (chip == CHIP_QC) {
    Pdaf_Lib_Log = PdafEmptyPrintf_;
    Pdaf_alloc = Pdaf_free = Pdaf_MS = Pdaf_ME = nullptr;
  }
  Pdaf_Emp_Log = PdafEmptyPrintf;
}

// A return of 1 from the chip's allocator is the one success value; an unknown chip counts as
// failure and stops the boot.
bool AllocateCompanionMemory(int cam, uint32_t chip) {
  if (chip == CHIP_WRN) {
    if (AllocateCompanionMemoryWrn(cam) == 1) return true;
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Memory Allocation ERROR!\n", "AllocateCompanionMemory", 151);
    return false;
  }
  if (chip == CHIP_QC) {
    if (AllocateCompanionMemoryQc(cam) == 1) return true;
    AF_LOG("[VRL_AF_ERR] %s (line %d) : Memory Allocation ERROR!\n", "AllocateCompanionMemory", 159);
    return false;
  }
  AF_LOG("[VRL_AF_ERR] %s (line %d) : CHIP TYPE ERROR!\n", "AllocateCompanionMemory", 165);
  return false;
}

bool AllocateTeleCorrelation() {
  // With software PAF off there is nothing to allocate, which counts as success.
  if (CheckSwPafEnable(1) != 1) return true;
  if (InitTelePafCorrelation() == 1) return true;
  AF_LOG("[VRL_AF_ERR] %s (line %d) : tele Memory Allocation ERROR!\n", "AllocateCompanionMemoryForTele", 191);
  return false;
}

// The copy is shallow: its pointers still refer to the host's calibration blobs, which must stay
// valid while LoadPafCal reads them. A null record leaves the copy zeroed.
bool CopyCalRecord(int cam, _AfVrlCal* copy) {
  std::memset(copy, 0, sizeof *copy);
  const _AfVrlCal* raw = CalRecord(cam);
  if (!raw) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : AF Cal pointer is NULL!!", "LinkAfCalData", 216);
    return false;
  }
  std::memcpy(copy, raw, sizeof *copy);
  // LoadPafCal reads the main blob without a null test and relies on this check.
  if (!copy->paf_cal) {
    AF_LOG("[VRL_AF_ERR] %s (line %d) : PAF Cal pointer is NULL!!", "LinkAfCalData", 222);
    return false;
  }
  return true;
}

// A missing Wrn calibration value reads as 1.0, the value QC uses.
float ReadCalFloat(const float* p) { return p ? *p : 1.0f; }

// Turns the host's raw record into the library's form. WRN lens codes are halved, so a raw far
// code of 340 becomes 170; QC codes are taken as they are.
void CookCalData(int cam, const _AfVrlCal& raw, _CalData* cal) {
  const bool wrn = afrule::IsWrn(cam);
  auto code = [wrn](uint32_t v) { return wrn ? v >> 1 : v; };
  cal->far_code = code(raw.far_code);
  cal->add_80 = code(raw.add_80);
  if (cam == 0) {
    cal->near_code = code(raw.near_code);
    cal->add_50 = code(raw.middle);
  } else {
    // Camera 1 has no near code of its own here; ApplyCalValidity later turns this 0 into 400. The
    // raw near code serves as add_50 on QC instead.
    cal->near_code = 0;
    cal->add_50 = wrn ? code(raw.middle) : code(raw.near_code);
  }
  cal->middle = cal->add_50;
  cal->plus_offset = raw.plus_offset;
  cal->minus_offset = raw.minus_offset;
  // Tuning values are loaded now because LoadPafCal, which runs next at boot, passes their
  // addresses to the PDAF module.
  if (cam == 0) LoadPhaseLibTuningParam();
  else LoadPhaseLibTuningParamTele();
  std::memcpy(cal->module_info, raw.module_info, sizeof cal->module_info);
  if (wrn) {
    cal->zoom_rate = ReadCalFloat(raw.zoom_rate);
    cal->shift_cal[0] = ReadCalFloat(raw.shift_cal0);
    cal->shift_cal[1] = ReadCalFloat(raw.shift_cal1);
  } else {
    cal->zoom_rate = cal->shift_cal[0] = cal->shift_cal[1] = 1.0f;
  }
  // A cooked far code of 170 sets the flag and 169 clears it; camera 1 leaves it alone.
  if (cam == 0) WA_big_pan_gap = cal->far_code > 169 ? 1 : 0;
}

void PrintCalData(const _CalData* cal) {
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : af cal data far: %d, middle: %d, near: %d, add_80: %d, add_50: %d, "
         "plus_offset: %d, minus_offset: %d *af_cal->zoom_rate(x1000) %d\n",
         current_cam, "PrintAfCalData", 393, cal->far_code, cal->middle, cal->near_code, cal->add_80, cal->add_50,
         cal->plus_offset, cal->minus_offset, afshared::SaturateToInt<int32_t>(cal->zoom_rate * 1000.0));
}

// Records the PAF blob details, decides whether the data is recent enough and, if so, sets up the
// registers, the filter and the PDAF module. Needs the lens codes from CookCalData.
void LoadPafCal(int cam, const _AfVrlCal& raw, _CalData* cal) {
  const int32_t* main_blob = static_cast<const int32_t*>(raw.paf_cal);
  const int32_t* small_blob = static_cast<const int32_t*>(raw.paf_cal_small);
  if (small_blob && small_blob[kPafBlobDateWord] > 20170717) {
    cal->flag_small_aperire = 1;
  } else {
    cal->flag_small_aperire = 0;
    // The main blob stands in for a missing or too old small one, so the reads below and the
    // module setup always have a blob to use.
    small_blob = main_blob;
  }
  cal->paf_cal_data_info = static_cast<uint32_t>(main_blob[kPafBlobDateWord]);
  cal->paf_cal_data_info_s = static_cast<uint32_t>(small_blob[kPafBlobDateWord]);
  cal->paf_cal_errcheck = static_cast<uint32_t>(main_blob[kPafBlobErrCheckWord]);
  cal->paf_cal_errcheck_s = static_cast<uint32_t>(small_blob[kPafBlobErrCheckWord]);
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : paf_cal_data_info = %d paf_cal_errcheck 0x%08x paf_cal_data_info_s = "
         "%d paf_cal_errcheck_s 0x%08x flag_small_aperire = %d\n",
         current_cam, "LoadPafCalData", 448, cal->paf_cal_data_info, cal->paf_cal_errcheck, cal->paf_cal_data_info_s,
         cal->paf_cal_errcheck_s, cal->flag_small_aperire);
  // The hardware/software PD line and the tele gate test the stored
  // (unsigned) date word; the wide gate tests the blob's word as signed.
  const int32_t date = main_blob[kPafBlobDateWord];
  // The two gates differ at their limits: camera 0 needs a word above 20170717, while camera 1
  // accepts 20170608 itself. A word with its top bit set is negative for camera 0 and fails, but
  // passes as a large number for camera 1.
  bool accept;
  if (cam == 0) {
    if (cal->paf_cal_data_info >= 20181101u)
      AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) QCHWPD enabled: paf_cal_data_info = %d paf_cal_data_info_s = %d\n", 0,
             "LoadPafCalData", 454, cal->paf_cal_data_info, cal->paf_cal_data_info_s);
    else
      AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) QCSWPD enabled: paf_cal_data_info = %d paf_cal_data_info_s = %d\n", 0,
             "LoadPafCalData", 458, cal->paf_cal_data_info, cal->paf_cal_data_info_s);
    accept = date > 20170717;
  } else {
    accept = cal->paf_cal_data_info >= 20170608u;
  }
  // Rejected data ends the step before any register or module setup, and g_flag_phase_lib keeps
  // its earlier value. The boot itself goes on.
  if (!accept) {
    cal->paf_cal_invalid = 1;
    cal->paf_cal_valid = 0;
    return;
  }
  cal->paf_cal_invalid = 0;
  cal->paf_cal_valid = 1;
  SetK8PafReg(cam);
  SetFilterK8(cam);
  if (cam == 0) {
    g_flag_phase_lib[0] =
        InitializePdafModuleMain(main_blob, small_blob, cal->far_code, cal->near_code, get_address_g_pdaf_tune_common(),
                                 get_address_g_pdaf_tune_main(), get_address_g_pdaf_tune_multi());
  } else {
    if (CheckSwPafEnable(current_cam) == 1) LoadCalTele(main_blob, raw.tele_dual_flag, raw.tele_dual_number);
    // Camera 1 passes add_50 where camera 0 passes its near code, because near_code is still 0 for
    // this camera at this point.
    g_flag_phase_lib[1] =
        InitializePdafModuleSub(main_blob, small_blob, cal->far_code, cal->add_50, get_address_g_pdaf_tele_tune_common(),
                                get_address_g_pdaf_tele_tune_main(), get_address_g_pdaf_tele_tune_multi());
    AF_LOG("[cam_id_%d][VRL_AF_META] %s (line %d) : g_flag_phase_lib = %d\n", 1, "LoadPafCalData", 513,
           g_flag_phase_lib[1]);
  }
}

// Replaces lens codes of 0 or above 510 with defaults. Only a bad far code marks the camera for
// factory AF: far 600 becomes 120 and sets the flag, while a bad middle or near code is just
// replaced.
void ApplyCalValidity(int cam, _CalData* cal) {
  const bool tele = cam != 0;
  cal->factory_af_flag = 0;
  if (cal->far_code == 0 || cal->far_code > 510) {
    cal->far_code = 120;
    cal->factory_af_flag = 1;
  }
  if (cal->middle == 0 || cal->middle > 510) cal->middle = tele ? 400 : 250;
  if (cal->near_code == 0 || cal->near_code > 510) cal->near_code = tele ? 400 : 320;
  g_factory_af_validity[cam] = cal->factory_af_flag;
  AF_LOG("[cam_id_%d][factory_af_booting_init] %s (line %d) factory_af_flag = %d\n", current_cam,
         "AfLib_BootingInit", 739, cal->factory_af_flag);
}

// Must follow ApplyCalValidity, since the fitting uses the far and middle codes after they were
// corrected.
void ApplyModuleRules(int cam, _CalData* cal) {
  cal->module_version_flag = cal->module_info[10] == 'M' ? 1 : 0;
  // Values of 51 and up are dropped to 0 before the caps below; in the reverse order they would
  // end up at the cap. A plus offset of 60 gives 0 and 10 gives 3; a minus offset of 10 gives 2.
  if (cal->plus_offset >= 51) cal->plus_offset = 0;
  if (cal->minus_offset >= 51) cal->minus_offset = 0;
  if (cal->plus_offset >= 4) cal->plus_offset = 3;
  if (cal->minus_offset >= 3) cal->minus_offset = 2;
  cal->fitting[0] = static_cast<int32_t>(cal->add_50 > 511 ? cal->middle : cal->add_50);
  cal->fitting[1] = static_cast<int32_t>(cal->far_code);
  Get1stFitting(cam, 2, cal->fitting);
}

// Gives camera 0's table a starting lens position derived for camera 1. It does nothing unless the
// chip is WRN, the camera is 1, camera 0 is linked and a place for the hint exists.
void SaveTeleHint(int cam, uint32_t chip, const _CalData* cal) {
  if (chip != CHIP_WRN || cam != 1 || !g_af_ref_table[0] || !PeerLensHintPtr(0)) return;
  int t = 2 * GetSubCameraLensPositionByMainCamera(1, get_g_main_cam_current_lens_position());
  // The position is doubled, the reverse of the halving WRN codes get in CookCalData. Narrowing to
  // 16 bits first turns a negative value into a large one, so the range test below catches it too.
  uint16_t hint = static_cast<uint16_t>(t);
  // A position of 300 is stored as 600; 511 gives 1022, which is out of range, so twice the far
  // code is used.
  if (hint == 0 || hint > 1021) hint = static_cast<uint16_t>(2 * cal->far_code);
  *PeerLensHintPtr(0) = hint;
}

void LogBootNotDone(int cam) {
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : Booting Init is not done!!", cam, "CheckBootingInitDone", 792);
}

}  // namespace

// ---- entries -----------------------------------------------------------------

int AfLib_AfTableLink(_AfFuncTable* func_table, _AfRefTable* ref_table, int cam) {
  if (!ValidCam(cam)) {
    AF_LOG("[VRL_AF_ERR] %s : invalid camera index %d\n", "AfLib_AfTableLink", cam);
    return 0;
  }
  // Runs before the null test, so a refused link with a valid index still changes current_cam.
  SetCurrentCam(cam);
  if (!func_table || !ref_table) return 0;
  g_af_func_table[cam] = func_table;
  g_af_ref_table[cam] = ref_table;
  return 1;
}

// Returns 0 as soon as allocation or calibration copying fails. booting_init_done is then not set,
// and AfLib_AlgorithmInit refuses a camera that has never booted.
int AfLib_BootingInit(int cam) {
  if (!Accept(cam, "AfLib_BootingInit")) return 0;
  const uint32_t chip = GetChipType(cam);
  SetCurrentCam(cam);
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : Rear Version = 0x%04x Chip Type = %d (0:WRN, 1:QC) \n", cam,
         "AfLib_BootingInit", 682, g_af_version, chip);
  _AfLibVariable& e = EngineRecord(current_cam);
  LinkPdafHooks(cam, chip);
  if (!AllocateCompanionMemory(cam, chip)) return 0;
  if (current_cam == 1 && !AllocateTeleCorrelation()) return 0;

  _AfVrlCal raw;
  _CalData cal{};
  if (!CopyCalRecord(current_cam, &raw)) return 0;
  // The order of these steps matters: codes are cooked before the PAF modules use them, and
  // corrected before the module rules compute the fitting.
  CookCalData(current_cam, raw, &cal);
  PrintCalData(&cal);
  LoadPafCal(current_cam, raw, &cal);
  ApplyCalValidity(current_cam, &cal);
  ApplyModuleRules(current_cam, &cal);
  // The finished record is stored before MakeLocusTable, which is given nothing but the camera
  // index.
  set_g_cal_data(current_cam, &cal);
  MakeLocusTable(current_cam);
  // Logged on a first boot as well, because the flag is set only at the end of this function.
  if (e.booting_init_done == 0) LogBootNotDone(current_cam);
  set_g_flag_caf_init(current_cam, 1);
  set_g_flag_caf_init_for_FD(current_cam, 1);
  SaveTeleHint(current_cam, chip, &cal);
  reset_g_common_last_caf_info(current_cam);
  ReadLearningDataFile();
  // Set once everything above has succeeded, since this flag is what lets AfLib_AlgorithmInit run.
  e.booting_init_done = 1;
  e.g_first_pcaf_after_booting = 1;
  return 1;
}

int CheckBootingInitDone() {
  if (EngineRecord(current_cam).booting_init_done) return 1;
  LogBootNotDone(current_cam);
  return 0;
}

// Starts a run on a booted camera: refreshes the host data, caches the mode, prepares the PAF
// setup and debug data, then starts either factory AF or the engine.
void AfLib_AlgorithmInit(int cam) {
  if (!Accept(cam, "AfLib_AlgorithmInit")) return;
  pdaf_stats_null_frame_cnt = 0;
  SetCurrentCam(cam);
  _AfLibVariable& e = EngineRecord(cam);
  if (e.booting_init_done == 0) {
    LogBootNotDone(cam);
    return;
  }
  UpdateReferenceData(cam);
  UpdateAfMode(cam);
  UpdateAfMethod(cam);
  // AfLib_ExecuteMain tests this stored mode and does not read it again itself.
  e.af_mode = get_g_af_mode(cam);
  if (GetPafStatsValidity(cam) == 1) {
    SetK8PafReg(cam);
    SetFilterK8(cam);
  }
  set_g_flag_gyro_reliability(cam);
  ResetDebugQueue(cam);
  ResetDebugData(cam);
  if (cam == 1 && CheckSwPafEnable(1) == 1) {
    // Without a stream record, tele_config_data keeps its earlier contents; AfLib_ExecuteMainCorr
    // uses it for the correlation.
    if (const TelePdStreamRecord* s = TelePdStream(cam)) {
      AF_LOG("[VRL_AF_META] %s (line %d) : tele_paf_enable %d width %d heitght %d element_size %d "
             "sensor_shifted_num %d use_ap %d\n",
             "AfLib_AlgorithmInit", 887, s->tele_paf_enable, s->width, s->height, s->element_size, s->shift,
             GetChipType(cam));
      ChageModeStreamONTeleConfigData(&s->tele_paf_enable, &s->width, &s->height, &s->element_size, &s->shift,
                                      &tele_config_data);
    }
  }
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) focus mode = %d paf_stats_valid : %d \n", cam, "AfLib_AlgorithmInit", 898,
         e.af_mode, GetPafStatsValidity(cam));
  // Factory AF runs on its own record, so the camera index is set in whichever record is going to
  // be used.
  if (g_factory_af_validity[cam] == 1) {
    FactoryAfVariable& f = FactoryRecord(cam);
    f.cam_id = cam;
    FactoryAfInit(&f);
  } else {
    // Set before AfInit, since the window code looks up its camera through e->cam_id.
    e.cam_id = cam;
    if (IsEngineMode(e.af_mode)) {
      AfInit(&e);
      if (IsFactoryBinary(cam) == 1 && afrule::IsQc(cam)) {
        AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) Set lens position to PAN @ factory binary.\n", cam,
               "AfLib_AlgorithmInit", 924);
        AfLib_MoveDefaultPosition(cam);
      }
    }
  }
  // Puts back the -1 these values hold at load, so no aperture state carries over from the
  // previous run.
  g_flag_aperture_value[cam] = -1;
  g_flag_aperture_count[cam] = -1;
  UpdateExifInfo(cam, g_af_version);
}

// Handles one frame: host data is refreshed first, then the PDAF results are read, and the focus
// algorithm runs last on top of them.
void AfLib_ExecuteMain(int cam) {
  if (!Accept(cam, "AfLib_ExecuteMain")) return;
  SetCurrentCam(cam);
  _AfLibVariable& e = EngineRecord(cam);
  UpdateReferenceData(cam);
  if (cam == 0 && GetPafStatsValidity(0) == 1) {
    SetK8PafReg(0);
    SetK8PafWdr(0);
  }
  // With the count starting at 0, three frames (counts 0, 1 and 2) are skipped and the fourth goes
  // on. A skipped frame has its reference data refreshed but no PDAF, focus or EXIF update.
  if (FilterSetDelayFlag[cam] == 1 && FilterSetDelayCnt[cam] <= 2) {
    AF_LOG("[VRL_AF] %s (line %d) - FilterSettingDelayCnt%d\n", "AfLib_ExecuteMain", 1002, FilterSetDelayCnt[cam]);
    ++FilterSetDelayCnt[cam];
    return;
  }
  if (get_g_flag_gyro_reliability(cam) == 2) set_g_flag_gyro_reliability(cam);
  GetPdafSingleRoiResult(cam, get_g_roi_type(cam));
  if (GetPafStatsValidity(cam) != 0) {
    RecontstructPdafData(cam);
    UpdatePhaseResultToHal(cam);
  }
  SetFvNormalizeValue(cam);
  // In a mode the engine does not handle, neither branch runs, yet the EXIF data is still updated.
  if (g_factory_af_validity[cam] == 1) {
    FactoryAfExecute(&FactoryRecord(cam));
  } else if (IsEngineMode(e.af_mode)) {
    AfExecute(&e);
  }
  UpdateExifInfo(cam, g_af_version);
}

void AfLib_ExecuteMainMipi(int cam) {
  if (!Accept(cam, "AfLib_ExecuteMainMipi")) return;
  SetCurrentCam(cam);
  // Camera 1 on WRN has no multi-ROI result fetched here.
  if (cam == 0 || afrule::IsQc(cam)) GetPdafMultiRoiResult(cam);
}

// Ignores its argument and works on the tele stream whenever software PAF is on for current_cam.
// AfLib_AlgorithmInit must have filled tele_config_data before.
void AfLib_ExecuteMainCorr(int /*cam*/) {
  if (CheckSwPafEnable(current_cam) != 1) return;
  const void* stream = TeleRawPdStream(1);
  if (!stream) {
    EmptyPrintf("[cam_id_%d] %s (line %d) [VRL_AF_ERR] tele_stats_data is NULL!\n", 1, "AfLib_ExecuteMainCorr", 0);
    return;
  }
  OperationTelePafCorrelation(&tele_config_data, stream, &g_tele_corr_result);
}

void AfLib_AlgorithmDeinit(int cam) {
  if (!Accept(cam, "AfLib_AlgorithmDeinit")) return;
  SetCurrentCam(cam);
  switch (GetChipType(cam)) {
    case CHIP_QC: DeallocateCompanionMemoryQc(cam); break;
    case CHIP_WRN: DeallocateCompanionMemoryWrn(cam); break;
    default: break;
  }
  // Mirrors the boot: the correlation buffers belong to camera 1 and are released under the same
  // software PAF condition that allocated them.
  if (cam == 1) {
    if (CheckSwPafEnable(current_cam) == 1) DeinitTelePafCorrelation();
    ProcessPafEnd(1);
  } else {
    ProcessPafEnd(0);
  }
  WriteLearningDataFile();
}

namespace {
// The rear's tables of one camera under the shared lens-move rules.
struct RearLensLayout {
  int cam;
  uint32_t FarCode() const { return get_g_cal_data(cam).far_code; }
  uint32_t Chip() const { return GetChipType(cam); }
  void WrnMove(int code) const { WrnMoveLens(cam, code); }
  void QcMove(int code) const { QcMoveLens(cam, code); }
  // The namespace is needed because the member of the same name hides the two-argument function.
  void SetLensPosition(uint16_t code) const { rear_host::SetLensPosition(cam, code); }
  void FarError(uint32_t far_code) const {
    EmptyPrintf("[VRL_AF] %s : far %d out of range, lens not moved\n", "AfLib_MoveDefaultPosition", far_code);
  }
};
}  // namespace

void AfLib_MoveDefaultPosition(int cam) {
  if (!Accept(cam, "AfLib_MoveDefaultPosition")) return;
  SetCurrentCam(cam);
  afshared::MoveToDefaultPosition(RearLensLayout{current_cam});
}

// Takes the position before the camera index; both are int, so swapped arguments would still
// compile.
void AfLib_ManualMove(int position, int cam) {
  if (!Accept(cam, "AfLib_ManualMove")) return;
  SetCurrentCam(cam);
  afshared::ManualMove(RearLensLayout{cam}, position, false);
}

uint32_t AfLib_GetAfVersion() { return g_af_version; }

int AfLib_GenerateTuningBinFile(const char* path, int cam) {
  // Only the low byte of the result reaches the caller, so 256 would come back as 0.
  return static_cast<uint8_t>(GenerateTuningBinFile(cam, path));
}

// ---- exported copies of the inline steps ----------------------------------------

void LinkPdafPrintFuncForWrn(int cam) {
  if (!Accept(cam, "LinkPdafPrintFuncForWrn")) return;
  LinkPdafHooks(cam, GetChipType(cam));
}

// Returns 0 for a null copy, a refused camera or missing calibration. On success the copy still
// points to the host's blobs.
int LinkAfCalData(int cam, _AfVrlCal* copy) {
  if (!copy || !Accept(cam, "LinkAfCalData")) return 0;
  return CopyCalRecord(cam, copy) ? 1 : 0;
}

void LoadAfCalData(int cam, const _AfVrlCal* raw, _CalData* cal) {
  if (!raw || !cal || !Accept(cam, "LoadAfCalData")) return;
  CookCalData(cam, *raw, cal);
}

// Besides correcting cal, this updates g_factory_af_validity for current_cam and so can change
// which algorithm the next frame runs.
void CheckAfCalValidity(_CalData* cal) {
  if (cal) ApplyCalValidity(current_cam, cal);
}

void CheckModuleVersion(_CalData* cal) {
  if (cal) ApplyModuleRules(current_cam, cal);
}

// Expects a far code already checked by CheckAfCalValidity, as that code is the fallback for the
// hint.
void SaveTelePositionFromWideForWrn(_CalData* cal) {
  if (cal) SaveTeleHint(current_cam, GetChipType(current_cam), cal);
}

void PrintAfCalData(const _CalData* cal) {
  if (cal) PrintCalData(cal);
}

int AllocateCompanionMemoryForTele() { return AllocateTeleCorrelation() ? 1 : 0; }

void ResetApertureChangeDelay(int cam) {
  // The index check is enough here: the host's tables are not used, so the camera need not be
  // linked.
  if (!ValidCam(cam)) return;
  g_flag_aperture_value[cam] = -1;
  g_flag_aperture_count[cam] = -1;
}

void ResetFilterSettingDelay() {
  FilterSetFlag[current_cam] = 1;
  // Makes AfLib_ExecuteMain skip frames for current_cam while its count is 2 or less.
  FilterSetDelayFlag[current_cam] = 1;
}

// Forces factory AF with default lens codes, whatever the calibration says. It changes just the
// record passed in and the validity flag, and does not call set_g_cal_data.
void SettingForFactoryAfTest(_CalData* cal) {
  if (!cal) return;
  AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) CONTRAST_FULL_SCAN_TEST~!! \n", current_cam, "SettingForFactoryAfTest", 0);
  cal->factory_af_flag = 1;
  cal->far_code = 120;
  // The middle code is 250 for both cameras here, while ApplyCalValidity uses 400 for camera 1.
  cal->middle = 250;
  cal->near_code = current_cam == 1 ? 400 : 320;
  g_factory_af_validity[current_cam] = 1;
}
