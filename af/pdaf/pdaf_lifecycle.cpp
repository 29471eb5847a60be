// PDAF module lifecycle: the per-camera working blocks (calibration, lens
// range, main- and multi-window data, tuning copies), allocated zero-filled
// at the module's initialisation and freed at its end.
//
// The per-frame entries run only on a camera whose blocks exist: after
// ProcessPafEnd, or after a failed allocation, they answer "not initialised".
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_module.h"

namespace {

PdafBlocks g_blocks[kAfCameraCount];
_sAfDataMultiWin* g_multi_extension;

constexpr uint32_t kPafModuleVersion = 2017112801;

template <class T>
bool Allocate(T*& p) {
  if (!p) p = static_cast<T*>(std::calloc(1, sizeof(T)));
  return p != nullptr;
}
template <class T>
void Free(T*& p) {
  std::free(p);
  p = nullptr;
}

void FreeBlocks(PdafBlocks& b) {
  Free(b.cal);
  Free(b.lens);
  Free(b.main);
  Free(b.multi);
  Free(b.tune_module);
  Free(b.tune_main);
  Free(b.tune_multi);
}

uint32_t InitializeModule(int cam, const void* blob, const void* blob_small, uint32_t far_code, uint32_t near_code,
                          const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                          const _sPafTuneRoi* tune_multi) {
  PdafBlocks& b = g_blocks[cam];
  const bool allocated = Allocate(b.cal) && Allocate(b.lens) && Allocate(b.main) && Allocate(b.multi) &&
                         Allocate(b.tune_module) && Allocate(b.tune_main) && Allocate(b.tune_multi) &&
                         (cam != 0 || MultiExtensionMemoryAllocation());
  if (!allocated || !tune_common || !tune_main || !tune_multi) {
    AF_LOG("[_pdaf_] PDAF module of camera %d cannot be initialised\n", cam);
    ProcessPafEnd(cam);
    return 0;
  }
  *b.tune_module = *tune_common;
  *b.tune_main = *tune_main;
  *b.tune_multi = *tune_multi;
  // The calibration takes its module id and limits from the source record.
  LoadCal(blob, blob_small, b.cal, tune_common);
  UpdateLensInfo(b.cal->header.SensorModel, far_code, near_code, b.lens, tune_common);
  b.main->TuneRoi = b.tune_main;
  b.multi->TuneRoi = b.tune_multi;
  b.multi->CalVer = b.cal->header.CalVerMain;
  return b.cal->header.CalDataLoadState != 0 ? 1 : 0;
}

}  // namespace

const PdafBlocks* PdafCameraBlocks(int cam) {
  if (cam < 0 || cam >= kAfCameraCount) return nullptr;
  const PdafBlocks& b = g_blocks[cam];
  return b.cal && b.lens && b.main && b.multi && b.tune_module && b.tune_main && b.tune_multi ? &b : nullptr;
}

bool MultiExtensionMemoryAllocation() { return Allocate(g_multi_extension); }
void MultiExtensionMemoryFree() { Free(g_multi_extension); }
_sAfDataMultiWin* PdafMultiExtension() { return g_multi_extension; }

uint32_t InitializePdafModuleMain(const void* blob, const void* blob_small, uint32_t far_code, uint32_t near_code,
                                  const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                  const _sPafTuneRoi* tune_multi) {
  return InitializeModule(0, blob, blob_small, far_code, near_code, tune_common, tune_main, tune_multi);
}

uint32_t InitializePdafModuleSub(const void* blob, const void* blob_small, uint32_t far_code, uint32_t near_code,
                                 const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                 const _sPafTuneRoi* tune_multi) {
  return InitializeModule(1, blob, blob_small, far_code, near_code, tune_common, tune_main, tune_multi);
}

// The end also withdraws the camera's phase library, so frames after it do
// not run on freed blocks until a new boot initialises the module again.
void ProcessPafEnd(int cam) {
  const int c = cam == 0 ? 0 : 1;
  FreeBlocks(g_blocks[c]);
  if (c == 0) MultiExtensionMemoryFree();
  g_flag_phase_lib[c] = 0;
}

// Lens-code range from thin-lens optics; `sensor_model` only labels the trace.
void UpdateLensInfo(uint32_t, uint32_t far_code, uint32_t near_code, _sLensInfo* lens, const _sPafTuneModule* t) {
  pdafcore::UpdateLensInfo(far_code, near_code, *lens, *t);
}

void GetPafRoiModeOffset(int ratio_mode, const _sPafTuneModule* t, uint32_t* offset_x, uint32_t* offset_y) {
  *offset_x = *offset_y = 0;
  switch (ratio_mode) {
    case 1: *offset_y = (t->FullSizeY - t->Mode1SizeY) >> 1; break;
    case 2: *offset_x = (t->FullSizeX - t->Mode2SizeX) >> 1; break;
    case 3: *offset_y = (t->FullSizeY - t->Mode3SizeY) >> 1; break;
    case 5: *offset_y = (t->FullSizeY - t->Mode5SizeY) >> 1; break;
    default: break;
  }
}

void GetPafVerInfo(_sPafVer* ver) {
  const _sCalDataPdaf* cal = g_blocks[0].cal;
  ver->Version[0] = ver->Version[1] = kPafModuleVersion;
  ver->CalVerMain = cal ? cal->header.CalVerMain : 0;
  ver->CalVerSub = cal ? cal->header.CalVerSub : 0;
}
