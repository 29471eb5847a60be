// Companion buffers of the front camera: five heap blocks the library
// allocates at boot (through the host's hooks on Wrn, the C allocator on QC)
// and frees at deinit, and the PD records the engine and the phase-change
// decision read.
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "front_engine.h"
#include "front_pd_result.h"

using namespace front_host;

_FrontSingleMainContrastStats* front_g_contrast_stats_single_main_iir = nullptr;
_FrontMultiWinContrastStats* front_g_contrast_stats_multi_win_iir = nullptr;
_FrontAfPdafSingleResultFromPdaf* front_g_pdaf_single_win_result = nullptr;
_FrontAfPdafMultiResultFromPdaf* front_g_pdaf_multi_win_result = nullptr;
uint8_t* front_g_multi_af_result_backup = nullptr;
_FrontAfPdafMainGoalInfoInAf front_g_pdaf_main_goal_info;
_FrontAfPdafMainGoalInfoInAf front_g_pdaf_mainbackup_goal_info;
_FrontAfPdaf2PdParam front_g_common_pdaf_2pd_param;
_PafFinalResultK8 front_g_paf_final_result_k8;
// Written by the focus-map search, which nothing calls: the host's flags stay 0.
uint8_t front_promode_ui_result[kFrontMultiCells];
uint32_t front_g_keep_phase_roi = 0;      // set by the stage handlers
_FrontMultiMainWindowsP5K8 front_g_multi_main_roi;  // set by the companion ROI setting

namespace {

template <class F>
void ForEachBlock(F f) {
  f(front_g_contrast_stats_single_main_iir, kFrontCompanionBytes[0]);
  f(front_g_contrast_stats_multi_win_iir, kFrontCompanionBytes[1]);
  f(front_g_pdaf_single_win_result, kFrontCompanionBytes[2]);
  f(front_g_pdaf_multi_win_result, kFrontCompanionBytes[3]);
  f(front_g_multi_af_result_backup, kFrontCompanionBytes[4]);
}

template <class Free>
void Release(Free release) {
  ForEachBlock([&](auto*& p, uint32_t) {
    if (p) release(p);
    p = nullptr;
  });
}

// Any blocks left from an earlier boot are released first. New blocks are
// cleared: the results are read before the first step fills them.
template <class Alloc, class Free>
int Allocate(Alloc alloc, Free release, const char* entry, const char* message) {
  Release(release);
  bool all = true;
  ForEachBlock([&](auto*& p, uint32_t bytes) {
    void* block = alloc(bytes);
    if (block) std::memset(block, 0, bytes);
    else all = false;
    p = static_cast<std::remove_reference_t<decltype(p)>>(block);
  });
  if (all) return 1;
  FRONT_AF_LOG(message, 0, entry, __LINE__);
  return 0;
}

void* HostAlloc(uint32_t size) {
  const AllocFn f = WrnPdafAlloc();
  return f ? f(size) : nullptr;
}
void HostFree(void* p) {
  if (const FreeFn f = WrnPdafFree()) f(p);
}
void* CAlloc(uint32_t size) { return std::malloc(size); }

}  // namespace

int Front_AllocateCompanionMemoryWrn() {
  return Allocate(HostAlloc, HostFree, "Front_AllocateCompanionMemoryWrn",
                  "[cam_id_%d][VRL_AF_ERR] %s (line %d) : WRN Memory Allocation Fail!!\n");
}
int Front_AllocateCompanionMemoryQc() {
  return Allocate(CAlloc, std::free, "Front_AllocateCompanionMemoryQc",
                  "[cam_id_%d][VRL_AF_ERR] %s (line %d) : QC Memory Allocation Fail!!\n");
}
void Front_DeallocateCompanionMemoryWrn() { Release(HostFree); }
void Front_DeallocateCompanionMemoryQc() { Release(std::free); }

bool Front_CompanionBuffersReady() {
  bool all = true;
  ForEachBlock([&](auto* p, uint32_t) { all = all && p; });
  return all;
}

_FrontAfPdafMainGoalInfoInAf Front_get_g_pdaf_main_goal_info() { return front_g_pdaf_main_goal_info; }
_FrontAfPdaf2PdParam front_get_g_common_pdaf_2pd_param() { return front_g_common_pdaf_2pd_param; }
uint16_t Front_GetAfStatus() { return AfStatus(); }

// ---- phase records the phase-change decision reads ------------------------------
uint8_t Front_GetSelectedPdWindow() { return front_g_common_pdaf_2pd_param.selected_window_num_pdaf; }
void Front_GetMainBackupGoal(int32_t* goal, int32_t* reliability) {
  *goal = front_g_pdaf_mainbackup_goal_info.goal;
  *reliability = front_g_pdaf_mainbackup_goal_info.reliability;
}
void Front_GetMultiWindowResult(int32_t window, int32_t* goal, int32_t* reliability) {
  const _FrontAfPdafMultiResultFromPdaf* m = front_g_pdaf_multi_win_result;
  if (!m || window < 0 || window >= kFrontMultiCells) {
    *goal = *reliability = 0;
    return;
  }
  *goal = m->Goal[window];
  *reliability = m->Reli[window];
}

void Front_ResetPdResultState() {
  Front_ResetSingleIntakeState();
  Front_ResetWindowState();
  Front_ResetMultiResultState();
  front_pdaf_stats_null_frame_cnt = 0;
  front_g_pdaf_main_goal_info = {};
  front_g_pdaf_mainbackup_goal_info = {};
  front_g_common_pdaf_2pd_param = {};
}
