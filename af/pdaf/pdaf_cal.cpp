// PDAF calibration record of the rear cameras: the normal- and the
// small-aperture factory blob cooked into one record per camera (the shared
// steps on the rear blob layout), with the built-in defaults when a blob is
// out of its date range or does not describe a usable table set.
#include "af_log.h"
#include "pdaf_cal_state.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_module.h"
#include "tuning/pdaf_tuning.h"

pdafcore::Band2LimitValues g_pdaf_band2_limit[kPdafModuleCount];

namespace {

constexpr pdafcore::CalBlobLayout kRearBlob = RearPdafLayout::kBlob;

}  // namespace

void SetCalDataInitialValue(_sCalDataPdaf* cal) { pdafcore::SetCalDataInitialValue(*cal, pdafcore::kDefaultCoefTables); }

void LoadCal(const void* main_blob, const void* small_blob, _sCalDataPdaf* cal, const _sPafTuneModule* tune) {
  if (!cal || !tune) return;
  _sCalDataPdafHeader& h = cal->header;
  h.ModuleId = tune->ModuleId;
  if (tune->ModuleId < kPdafModuleCount)
    g_pdaf_band2_limit[tune->ModuleId] = {tune->Band2Limit0, tune->Band2Limit1, tune->Band2Limit2};
  // The blob's grid word, for the refusal line (the record then holds the defaults).
  const uint32_t grid = main_blob ? pdafcore::Blob{static_cast<const uint8_t*>(main_blob), kPdafCalBlobBytes}.U32(12) : 0;
  switch (pdafcore::LoadCalRecord(main_blob, small_blob, kRearBlob, pdafcore::kDefaultCoefTables, *cal)) {
    case pdafcore::CalVerdict::kBadGrid:
      AF_LOG("[_pdaf_] PAF calibration grid %u x %u cannot be used, defaults are loaded\n", grid & 0xffffu,
             grid >> 16);
      break;
    case pdafcore::CalVerdict::kPastBlob:
      AF_LOG("[_pdaf_] PAF calibration tables reach past the %u-byte blob, defaults are loaded\n", kPdafCalBlobBytes);
      break;
    default:
      break;
  }
}

void SetCoef(uint32_t small_aperture, uint32_t x, uint32_t y, double* sad_blend, double* hf_blend,
             double* low_freq_coef, double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap,
             double* band2_limit, double* band1_limit, const _sCalDataPdaf* cal, uint32_t centre_cell) {
  pdafcore::SetCoef(small_aperture, x, y, sad_blend, hf_blend, low_freq_coef, sad_coef, hf_coef, sad_gap, hf_gap,
                    band2_limit, band1_limit, *cal, centre_cell, Band2LimitValuesOf(cal->header.ModuleId));
}

void SetUnitCoef(_sPafUnitRoi& u, uint32_t small_aperture, uint32_t x, uint32_t y, const _sCalDataPdaf* cal,
                 uint32_t centre_cell) {
  pdafcore::SetUnitCoef(u, small_aperture, x, y, *cal, centre_cell, Band2LimitValuesOf(cal->header.ModuleId));
}
