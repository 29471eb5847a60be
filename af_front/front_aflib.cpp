// The exported front AF API: table link, boot with the calibration, camera
// start, per-frame steps, deinit and the lens moves. Entries that need the host
// tables refuse to run before the link, and frames before boot and camera
// start, with an error line.
#include <cstring>

#include "front_af.h"
#include "front_pd_result.h"

// C linkage keeps each entry's name unmangled, and default visibility exports it even in a build
// that hides symbols.
#define FRONT_AF_API extern "C" __attribute__((visibility("default")))

using namespace front_host;

// The tables are held by address, not copied, so the host must keep both alive while entries are
// being called.
_FrontAfFuncTable* front_g_af_func_table = nullptr;
_FrontAfRefTable* front_g_af_ref_table = nullptr;
// Deinit leaves this set, so a later camera start passes the boot check without another boot call.
uint8_t front_g_is_booting_init_done = 0;
// Reads inverted: 1 means the far code was out of range, and it switches both camera start and
// frames to the factory AF path.
uint8_t front_g_factory_af_validity = 0;
uint32_t front_g_flag_phase_lib = 0;
uint32_t front_g_af_version = kFrontAfVersion;
// The first flag latches the one-time filter setup, the second opens the frame wait and the
// counter ends it at 3. None is reset by a camera start or deinit, so later starts do not wait
// again.
uint32_t FrontFilterSetFlag = 0, FrontFilterSetDelayFlag = 0, FrontFilterSetDelayCnt = 0;
uint32_t front_pdaf_stats_null_frame_cnt = 0;
int (*Front_Pdaf_Lib_Log)(const char*, ...) = nullptr;
int (*Front_Pdaf_Emp_Log)(const char*, ...) = nullptr;
void (*Front_Pdaf_MS)() = nullptr;
void (*Front_Pdaf_ME)() = nullptr;
void* (*Front_Pdaf_alloc)(uint32_t) = nullptr;
void (*Front_Pdaf_free)(void*) = nullptr;

int Front_PdafEmptyPrintf(const char*, ...) { return 0; }
int FrontPdafEmptyPrintf_(const char*, ...) { return 0; }

namespace {

// Dates are decimal year, month and day in one integer, so a plain comparison orders them. Both
// limits are inclusive.
constexpr int32_t kPafDateFirstPdaf = 20170718;
constexpr int32_t kPafDateHwpd = 20181024;

// Set by a camera start that passed the boot check, cleared by deinit.
uint8_t g_algorithm_init_done = 0;

// The logged line number is the one in this helper, so the entry name is what identifies the
// refused call.
bool AcceptLinked(const char* entry) {
  if (Linked()) return true;
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : AF table is not linked!!\n", entry, __LINE__);
  return false;
}

// The link is tested first, so an unlinked call logs one error and not two. Both the boot and the
// camera-start flags must be set.
bool AcceptFrame(const char* entry) {
  if (!AcceptLinked(entry)) return false;
  if (front_g_is_booting_init_done && g_algorithm_init_done) return true;
  FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Booting Init or Algorithm Init is not done!!\n", entry, __LINE__);
  return false;
}

// Internal AF modes the engine runs: 0 to 4 and 7.
bool IsFrontEngineMode(int32_t m) { return (m >= 0 && m <= 4) || m == 7; }

// Codes of the host record in library units (halved on Wrn).
uint32_t Cooked(uint32_t code, uint32_t chip) { return chip == FRONT_CHIP_WRN ? code >> 1 : code; }

}  // namespace

// A null in either argument returns 0 and keeps any earlier link whole; a repeated call with valid
// pointers replaces both.
FRONT_AF_API int FrontAfLib_AfTableLink(_FrontAfFuncTable* func_table, _FrontAfRefTable* ref_table) {
  if (!func_table || !ref_table) return 0;
  front_g_af_func_table = func_table;
  front_g_af_ref_table = ref_table;
  return 1;
}

// Sets the host hooks for the chip, allocates companion memory, then turns the calibration record
// into the cooked set used afterwards. Returns 1 when every step succeeds and 0 at the first
// failure, leaving what was already set in place.
FRONT_AF_API int FrontAfLib_BootingInit() {
  if (!AcceptLinked("FrontAfLib_BootingInit")) return 0;
  const uint32_t chip = Front_GetChipType();
  FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : Front Version = 0x%x Chip Type = %d (0:WRN, 1:QC) \n", 0,
               "FrontAfLib_BootingInit", __LINE__, front_g_af_version, chip);
  // Set ahead of the allocation and calibration checks, so a boot that returns 0 still lets camera
  // start and frames through. The frame entries therefore test the companion buffers themselves.
  front_g_is_booting_init_done = 1;
  int allocated;
  if (chip == FRONT_CHIP_QC) {
    Front_Pdaf_Lib_Log = FrontPdafEmptyPrintf_;
    Front_Pdaf_alloc = nullptr;
    Front_Pdaf_free = nullptr;
    Front_Pdaf_MS = nullptr;
    Front_Pdaf_ME = nullptr;
    Front_Pdaf_Emp_Log = Front_PdafEmptyPrintf;
    allocated = Front_AllocateCompanionMemoryQc();
  } else if (chip == FRONT_CHIP_WRN) {
    Front_Pdaf_Lib_Log = WrnPdafLog();
    Front_Pdaf_alloc = WrnPdafAlloc();
    Front_Pdaf_free = WrnPdafFree();
    Front_Pdaf_MS = WrnPdafMs();
    Front_Pdaf_ME = WrnPdafMe();
    Front_Pdaf_Emp_Log = Front_PdafEmptyPrintf;
    allocated = Front_AllocateCompanionMemoryWrn();
  } else {
    // An unknown chip gets only the empty log hook; the other hooks keep their previous values and
    // no calibration is read.
    Front_Pdaf_Emp_Log = Front_PdafEmptyPrintf;
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : CHIP TYPE ERROR!\n", "FrontAfLib_BootingInit", __LINE__);
    return 0;
  }
  if (allocated != 1) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Memory Allocation ERROR!\n", "FrontAfLib_BootingInit", __LINE__);
    return 0;
  }
  const _AfVrlCal* cal = CalRecord();
  if (!cal) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : AF Cal pointer is NULL!!", "FrontAfLib_BootingInit", __LINE__);
    return 0;
  }
  // Must come before the blob is read below, since its date and check words are fetched through
  // this pointer.
  if (!cal->paf_cal) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : PAF Cal pointer is NULL!!", "FrontAfLib_BootingInit", __LINE__);
    return 0;
  }
  // All codes are converted before any range check, so the limits below apply in library units on
  // both chips. A raw 241 on Wrn becomes 120, the odd bit being dropped.
  uint32_t far_code = Cooked(cal->far_code, chip);
  // The front host keeps its 50 cm code at +8 and its middle code at +12.
  const uint32_t middle = Cooked(cal->middle2, chip);
  uint32_t near_code = Cooked(cal->near_code, chip);
  const uint32_t add_80 = Cooked(cal->add_80, chip);
  const uint32_t add_50 = Cooked(cal->middle, chip);
  const uint32_t plus = Cooked(cal->plus_offset, chip);
  const uint32_t minus = Cooked(cal->minus_offset, chip);
  Front_LoadPhaseLibTuningParam();
  FRONT_AF_LOG(
      "[cam_id_%d][VRL_EFL] %s (line %d) : af cal data far: %d, middle: %d, near: %d, add_80: %d, add_50: %d, "
      "plus_offset: %d, minus_offset: %d\n",
      0, "FrontAfLib_BootingInit", __LINE__, far_code, middle, near_code, add_80, add_50, plus, minus);

  // The blob is indexed in 32-bit words. The check word is logged and stored but not compared
  // here, so its value does not stop the boot.
  const int32_t* blob = static_cast<const int32_t*>(cal->paf_cal);
  const int32_t paf_date = blob[kPafBlobDateWord];
  const uint32_t paf_errcheck = static_cast<uint32_t>(blob[kPafBlobErrCheckWord]);
  FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : paf_cal_data_info = %d paf_cal_errcheck 0x%08x\n", 0,
               "FrontAfLib_BootingInit", __LINE__, paf_date, paf_errcheck);
  if (paf_date >= kPafDateHwpd)
    FRONT_AF_LOG("[VRL_EFL] %s (line %d)  QCHWPD enabled: paf_cal_data_info = %d \n", "FrontAfLib_BootingInit",
                 __LINE__, paf_date);
  else
    FRONT_AF_LOG("[VRL_EFL] %s (line %d)  QCSWPD enabled: paf_cal_data_info = %d \n", "FrontAfLib_BootingInit",
                 __LINE__, paf_date);

  // Starts all zero, so exactly one of the PAF valid and invalid marks ends up set, depending on
  // the date.
  _FrontCalData cooked{};
  if (paf_date >= kPafDateFirstPdaf) {
    Front_SetK8PafReg();
    Front_SetFilterK8();
    // Only the QC sensor orientation is passed on; Wrn uses 0.
    const int orientation = chip == FRONT_CHIP_QC ? static_cast<int>(PdOrientation()) : 0;
    // The module takes the codes as read, before the checks below.
    front_g_flag_phase_lib = Front_InitializePdafModuleMain(
        blob, static_cast<int>(far_code), static_cast<int>(near_code), orientation,
        front_get_addressg_pdaf_tune_common(), front_get_addressg_pdaf_tune_main(),
        front_get_addressg_pdaf_tune_multi());
    cooked.paf_cal_valid = 1;
  } else {
    cooked.paf_cal_invalid = 1;
  }

  // Valid far codes are 1 to 510. A far code of 0 or 600 becomes 120 and selects factory AF, while
  // a near code of 600 becomes 320 without raising a flag. A near code of 0 passes unchanged.
  const bool far_invalid = far_code < 1 || far_code > 510;
  front_g_factory_af_validity = far_invalid ? 1 : 0;
  if (far_invalid) far_code = 120;
  if (near_code > 511) near_code = 320;
  const uint8_t module_version = CalModuleVersion(cal);
  Front_EmptyPrintf("[VRL_AF_META] %s (line %d) : module_version= %d \n", "FrontAfLib_BootingInit", __LINE__,
                    module_version);
  cooked.factory_af_flag = far_invalid ? 1 : 0;
  cooked.module_version_flag = module_version == 77 ? 1 : 0;
  // Offsets above 50 count as no offset, and smaller ones are capped at 3 for plus and 2 for
  // minus. A plus of 2 stays 2, 10 becomes 3 and 60 becomes 0; a minus of 10 becomes 2.
  cooked.plus_offset = static_cast<uint16_t>(plus > 50 ? 0 : (plus > 3 ? 3 : plus));
  cooked.minus_offset = static_cast<uint16_t>(minus > 50 ? 0 : (minus > 2 ? 2 : minus));
  cooked.far_code = far_code;
  cooked.middle = middle;
  cooked.near_code = near_code;
  cooked.add_80 = add_80;
  cooked.add_50 = add_50;
  cooked.paf_cal_data_info = static_cast<uint32_t>(paf_date);
  cooked.paf_cal_errcheck = paf_errcheck;
  set_g_cal_data(&cooked);
  Front_MakeLocusTable();
  set_g_flag_caf_init(1);
  return 1;
}

// Run at each camera start, after boot. It refreshes the reference data, method and mode before
// choosing which AF path to initialise from the mode.
FRONT_AF_API void FrontAfLib_AlgorithmInit() {
  if (!AcceptLinked("FrontAfLib_AlgorithmInit")) return;
  (void)Front_GetChipType();
  // Cleared before the boot check, so even a refused start resets the count.
  front_pdaf_stats_null_frame_cnt = 0;
  if (!front_g_is_booting_init_done) {
    FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) : Booting Init is not done!!", 0, "FrontAfLib_AlgorithmInit",
                 __LINE__);
    return;
  }
  g_algorithm_init_done = 1;
  Front_UpdateReferenceData();
  Front_UpdateAfMethod();
  Front_UpdateAfMode();
  SetFvNormalizeValue();
  const uint16_t validity = GetPafStatsValidity();
  if (validity == 1) {
    Front_SetK8PafReg();
    Front_SetFilterK8();
  }
  set_g_flag_gyro_reliability();
  ResetDebugQueue();
  Front_ResetDebugData();
  FRONT_AF_LOG("[cam_id_%d][VRL_EFL] %s (line %d) focus mode = %d paf_stats_valid : %d \n", 0,
               "FrontAfLib_AlgorithmInit", __LINE__, front_get_g_af_mode(), validity);
  // The factory path takes precedence over the mode. With a valid far code, a mode outside 0 to 4
  // and 7 initialises neither path.
  if (front_g_factory_af_validity == 1) Front_FactoryAfInit();
  else if (IsFrontEngineMode(front_get_g_af_mode())) Front_AfInit();
  Front_UpdateExifInfo(front_g_af_version);
  // The AP filter is programmed once per load; the next three frames wait for it.
  if (FrontFilterSetFlag == 0) {
    FrontFilterSetFlag = 1;
    FrontFilterSetDelayFlag = 1;
    SetFilter();
  }
}

// One frame: refresh inputs, sit out the filter wait, compute the phase result, then run the AF
// path. The phase step comes before the AF step within the same frame.
FRONT_AF_API void FrontAfLib_ExecuteMain() {
  if (!AcceptFrame("FrontAfLib_ExecuteMain")) return;
  // Sampled before the refresh, so the engine check at the end uses the mode held at the start of
  // the frame.
  const int32_t mode = front_get_g_af_mode();
  Front_UpdateReferenceData();
  (void)Front_GetChipType();
  // Placed ahead of the filter wait, so the registers are also written on the frames that return
  // early.
  if (GetPafStatsValidity() == 1) {
    Front_SetK8PafReg();
    SetK8PafWdr();
  }
  // The first three frames raise the count from 0 to 1, 2 and 3 and return, the third with a log
  // line. The fourth finds 3 and goes on, although the delay flag stays 1.
  if (FrontFilterSetDelayFlag == 1 && FrontFilterSetDelayCnt <= 2) {
    if (++FrontFilterSetDelayCnt == 3)
      FRONT_AF_LOG("[VRL_AF] %s (line %d) - FilterSettingDelayCnt return %d times \n", "FrontAfLib_ExecuteMain",
                   __LINE__, FrontFilterSetDelayCnt);
    return;
  }
  if (get_g_flag_gyro_reliability() == 2) set_g_flag_gyro_reliability();
  // After a failed boot the companion buffers may be missing: no PD step then.
  if (Front_CompanionBuffersReady()) {
    // The ROI result is fetched whatever the stats validity. Reconstruction accepts any nonzero
    // validity, unlike the register writes above, which need exactly 1.
    Front_GetPdafSingleRoiResult(front_get_g_roi_type());
    if (GetPafStatsValidity() != 0) {
      Front_RecontstructPdafData();
      if (Front_GetChipType() == FRONT_CHIP_WRN) Front_UpdatePhaseResultToHal();
    }
  }
  SetFvNormalizeValue();
  // Keep this choice in step with the one at camera start, or a path could execute without having
  // been initialised.
  if (front_g_factory_af_validity == 1) Front_FactoryAfExecute();
  else if (IsFrontEngineMode(mode)) Front_AfExecute();
  Front_UpdateExifInfo(front_g_af_version);
}

// Does not take part in the filter wait: it neither checks nor advances the frame count.
FRONT_AF_API void FrontAfLib_ExecuteMainMipi() {
  if (!AcceptFrame("FrontAfLib_ExecuteMainMipi")) return;
  if (Front_CompanionBuffersReady()) Front_GetPdafMultiRoiResult();
}

// Does nothing and needs no link or boot, but the symbol stays available to callers.
FRONT_AF_API void FrontAfLib_ExecuteMainCorr() {}

// Releases the companion memory of the current chip and ends PAF processing. Clearing the flag
// makes both frame entries refuse until the next camera start.
FRONT_AF_API void FrontAfLib_AlgorithmDeinit() {
  if (!AcceptLinked("FrontAfLib_AlgorithmDeinit")) return;
  const uint32_t chip = Front_GetChipType();
  if (chip == FRONT_CHIP_QC) Front_DeallocateCompanionMemoryQc();
  else if (chip == FRONT_CHIP_WRN) Front_DeallocateCompanionMemoryWrn();
  Front_ProcessPafEnd();
  g_algorithm_init_done = 0;
}

// Needs no linked table, so the host can ask for the version first.
FRONT_AF_API uint32_t FrontAfLib_GetAfVersion() { return front_g_af_version; }

namespace {
// The front's tables under the shared lens-move rules.
struct FrontLensLayout {
  // Boot has already converted this code to library units and replaced an out-of-range value.
  uint32_t FarCode() const { return front_get_g_cal_data().far_code; }
  uint32_t Chip() const { return Front_GetChipType(); }
  void WrnMove(int code) const { WrnMoveLens(code); }
  void QcMove(int code) const { QcMoveLens(code); }
  // The namespace qualifier is required: the bare name would find this member and call itself
  // without end.
  void SetLensPosition(uint16_t code) const { front_host::SetLensPosition(code); }
  void FarError(uint32_t far_code) const {
    Front_EmptyPrintf("[VRL_AF_META] %s (line %d) : SetDefaultPosition Far Cal. Error = %d\n",
                      "FrontAfLib_MoveDefaultPosition", __LINE__, far_code);
  }
};
}  // namespace

// The layout holds no state, so a temporary is enough for the shared rules to work through.
FRONT_AF_API void FrontAfLib_MoveDefaultPosition() {
  if (!AcceptLinked("FrontAfLib_MoveDefaultPosition")) return;
  afshared::MoveToDefaultPosition(FrontLensLayout{});
}

// The code goes to the host as given on both platforms (no doubling on Wrn);
// unlike the rear, an unknown chip type still gets the lens position written.
FRONT_AF_API void FrontAfLib_ManualMove(int code) {
  if (!AcceptLinked("FrontAfLib_ManualMove")) return;
  afshared::ManualMove(FrontLensLayout{}, code, true);
}

// Works without a linked table and reduces any nonzero result to 1.
FRONT_AF_API int FrontAfLib_GenerateTuningBinFile(const char* path) {
  return Front_GenerateTuningBinFile(path) ? 1 : 0;
}
