// Binding of the metering to the current records, and the ring map of the
// statistics cells, as both AE libraries run them: each library compiles
// this file against its own layouts.
#include "ae_framework.h"
#include "metering_binding.h"

namespace QvAe {

namespace Algorithm {

// These pointers stay null until CAlgorithm::UpdateParameter runs, and each may be null afterwards
// too, so readers have to check them first.
const SAlgorithmConfig* m_psAlgorithmConfig = nullptr;
const SS16Table* m_psMeteringPatchConfig = nullptr;
SMeteringProperty* m_psMeteringProperty = nullptr;
SControlProperty* m_psControlProperty = nullptr;
SExposureProperty* m_psExposureProperty = nullptr;
SAeDebugInfo* m_psDebugInfo = nullptr;
SInternalStats* m_psInternalStats = nullptr;
CState* m_psState = nullptr;

}  // namespace Algorithm

namespace Metering {

SAeEntry* s_psAeEntry = nullptr;

}  // namespace Metering

using namespace Algorithm;

// Maps each of the 16x16 cells to a ring number, from 0 in the central 2x2 block to 9 along the
// border. The table is symmetric in both directions, so mirroring the grid does not change a
// cell's ring.
const int8_t SMeteringGrid::m_meteringPatchConfigFoodMatrixTable[16][16] = {
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
    {9, 9, 8, 7, 7, 6, 6, 6, 6, 6, 6, 7, 7, 8, 9, 9},
    {9, 8, 7, 7, 6, 6, 5, 5, 5, 5, 6, 6, 7, 7, 8, 9},
    {9, 7, 7, 6, 5, 5, 4, 4, 4, 4, 5, 5, 6, 7, 7, 9},
    {9, 7, 6, 5, 5, 4, 3, 3, 3, 3, 4, 5, 5, 6, 7, 9},
    {9, 6, 5, 5, 4, 3, 2, 2, 2, 2, 3, 4, 5, 5, 6, 9},
    {9, 6, 5, 4, 3, 2, 1, 1, 1, 1, 2, 3, 4, 5, 6, 9},
    {9, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 9},
    {9, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 9},
    {9, 6, 5, 4, 3, 2, 1, 1, 1, 1, 2, 3, 4, 5, 6, 9},
    {9, 6, 5, 5, 4, 3, 2, 2, 2, 2, 3, 4, 5, 5, 6, 9},
    {9, 7, 6, 5, 5, 4, 3, 3, 3, 3, 4, 5, 5, 6, 7, 9},
    {9, 7, 7, 6, 5, 5, 4, 4, 4, 4, 5, 5, 6, 7, 7, 9},
    {9, 8, 7, 7, 6, 6, 5, 5, 5, 5, 6, 6, 7, 7, 8, 9},
    {9, 9, 8, 7, 7, 6, 6, 6, 6, 6, 6, 7, 7, 8, 9, 9},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
};

// Rebinds every pointer on each call. A missing keeper, context or scene area yields null instead
// of leaving the pointer of a previous sensor in place. It has to run again after the current
// sensor or scene area changes.
void CAlgorithm::UpdateParameter() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const CSceneKeeper* sk = CSceneKeeper::GetInstance();
  const CContext* ctx = CContext::GetInstance();
  SAeSceneArea* scene = sk ? sk->CurrentArea() : nullptr;
  m_psAlgorithmConfig = scene ? &scene->algorithm : nullptr;
  m_psMeteringPatchConfig = scene ? scene->meteringPatch : nullptr;
  m_psMeteringProperty = pk ? pk->GetMeteringProperty() : nullptr;
  m_psControlProperty = pk ? pk->GetControlProperty() : nullptr;
  m_psExposureProperty = pk ? pk->GetExposureProperty() : nullptr;
  m_psDebugInfo = ctx ? ctx->CurrentDebugInfo() : nullptr;
  m_psInternalStats = pk ? pk->GetInternalStats() : nullptr;
  m_psState = ctx ? ctx->Current() : nullptr;
}

// One call binds the entry, the metering algorithm and the flash algorithm, which keeps all three
// on the same current records. Without a parameter keeper the entry becomes null, and
// GetDeltaEvStopState then returns 0 without doing anything.
void CMetering::UpdateParameter() {
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  Metering::s_psAeEntry = pk ? pk->GetAeEntry() : nullptr;
  m_algorithm.UpdateParameter();
  m_flash.UpdateParameter();
}

}  // namespace QvAe
