// PDAF module lifecycle: the per-camera working blocks, allocated zero-filled
// at the module's initialisation and freed at its end; the calibration is
// cooked into its block at every initialisation.
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "pdaf_module.h"

namespace {

struct PdafBlocks {
  _sCalDataPdaf* cal;
  _sLensInfo* lens;
  _sPafTuneModule* tune_module;
  _sPafTuneRoi* tune_main;
  _sPafTuneRoi* tune_multi;
};
PdafBlocks g_blocks[kAfCameraCount];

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
  Free(b.tune_module);
  Free(b.tune_main);
  Free(b.tune_multi);
}

// Pending: main-window and multi-window working data and the lens-code range;
// the camera's blocks hold the calibration and the tuning copies only.
uint32_t InitializeModule(int cam, const void* blob, const void* blob_small, const _sPafTuneModule* tune_common,
                          const _sPafTuneRoi* tune_main, const _sPafTuneRoi* tune_multi) {
  PdafBlocks& b = g_blocks[cam];
  if (!Allocate(b.cal) || !Allocate(b.lens) || !Allocate(b.tune_module) || !Allocate(b.tune_main) ||
      !Allocate(b.tune_multi)) {
    FreeBlocks(b);
    return 0;
  }
  if (tune_common) *b.tune_module = *tune_common;
  if (tune_main) *b.tune_main = *tune_main;
  if (tune_multi) *b.tune_multi = *tune_multi;
  // The calibration takes its module id and limits from the source record.
  LoadCal(blob, blob_small, b.cal, tune_common ? tune_common : b.tune_module);
  return b.cal->header.CalDataLoadState != 0 ? 1 : 0;
}

}  // namespace

uint32_t InitializePdafModuleMain(const void* blob, const void* blob_small, uint32_t, uint32_t,
                                  const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                  const _sPafTuneRoi* tune_multi) {
  return InitializeModule(0, blob, blob_small, tune_common, tune_main, tune_multi);
}

uint32_t InitializePdafModuleSub(const void* blob, const void* blob_small, uint32_t, uint32_t,
                                 const _sPafTuneModule* tune_common, const _sPafTuneRoi* tune_main,
                                 const _sPafTuneRoi* tune_multi) {
  return InitializeModule(1, blob, blob_small, tune_common, tune_main, tune_multi);
}

void ProcessPafEnd(int cam) { FreeBlocks(g_blocks[cam == 0 ? 0 : 1]); }

const _sCalDataPdaf* PdafCalibration(int cam) {
  return cam >= 0 && cam < kAfCameraCount ? g_blocks[cam].cal : nullptr;
}
