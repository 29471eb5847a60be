// PDAF calibration record: the factory blobs of the normal and the small
// aperture cooked into one record per camera, with built-in defaults when a
// blob is out of its date range or does not describe a usable table set.
//
// The blobs come from the camera module's factory data, so the header's
// counts and offsets are checked before any table is read: the record holds
// at most 13 x 9 cells, and every table must lie inside the blob buffer the
// host contract guarantees (kPdafCalBlobBytes).
#include <algorithm>

#include "af_log.h"
#include "pdaf_cal_state.h"
#include "pdaf_module.h"
#include "tuning/pdaf_tuning.h"

using pdafcore::kCalCells;
using pdafcore::kCalCols;
using pdafcore::kCalRows;

pdafcore::Band2LimitValues g_pdaf_band2_limit[kPdafModuleCount];

namespace {

constexpr uint32_t kCalVersionFirst = 20151031;
constexpr uint32_t kCalVersionLast = 20201230;
constexpr uint32_t kPanCalBit = 1u << 24;

uint32_t Hi16(uint32_t w) { return w >> 16; }
uint32_t Lo16(uint32_t w) { return w & 0xffffu; }

void LoadHeader(const pdafcore::Blob& b, _sCalDataPdafHeader& h) {
  h.SensorModel = Lo16(b.U32(2));
  h.Company = b.U32(3);
  h.CalVerMain = b.U32(0);
  h.CalVerSub = Lo16(b.U32(1));
  h.CalFlagPanCal = (b.U32(1) & kPanCalBit) ? 1 : 0;
  h.Bin1Number = b.U32(6);
  h.LensCodeRatio = b.U32(7);
  h.CalErrorValue = b.U32(5);
  h.OffsetPanCalGap = Hi16(b.U32(8));
  h.OffsetPanCalGapSad = kPdafBlobSadGapOffset;
  h.OffsetFittingLowFreq = Lo16(b.U32(8));
  h.OffsetFittingSad = kPdafBlobSadCoefOffset;
  h.OffsetBlendingSad = kPdafBlobSadBlendOffset;
  h.OffsetFittingHighFreq = Hi16(b.U32(9));
  h.OffsetBlendingHighFreq = Lo16(b.U32(9));
  h.CalRoiStartX = Hi16(b.U32(10));
  h.CalRoiStartY = Lo16(b.U32(10));
  h.CalRoiSizeX = Hi16(b.U32(11));
  h.CalRoiSizeY = Lo16(b.U32(11));
  h.CalRoiNoX = Lo16(b.U32(12));
  h.CalRoiNoY = Hi16(b.U32(12));
  h.CalMaxSizeX = Hi16(b.U32(14));
  h.CalMaxSizeY = Lo16(b.U32(14));
  h.CalAperture = b.U32(15);
}

void SetHeaderInitialValue(_sCalDataPdafHeader& h) {
  h.Bin1Number = 4096;
  h.LensCodeRatio = 100;
  h.CalRoiStartX = 32;
  h.CalRoiStartY = 8;
  h.CalRoiSizeX = 34;
  h.CalRoiSizeY = 40;
  h.CalRoiNoX = kCalCols;
  h.CalRoiNoY = kCalRows;
  h.CalMaxSizeX = 504;
  h.CalMaxSizeY = 378;
}

// The five coefficient tables and, with pan calibration, the two gap tables
// lie inside the blob for the header's counts.
bool TablesInside(const pdafcore::Blob& b, const _sCalDataPdafHeader& h) {
  const uint32_t cells = h.CalRoiNoX * h.CalRoiNoY;
  bool inside = b.Holds(h.OffsetBlendingHighFreq, cells, 1) && b.Holds(h.OffsetBlendingSad, cells, 1) &&
                b.Holds(h.OffsetFittingLowFreq, 2 * cells, 2) && b.Holds(h.OffsetFittingSad, 4 * cells, 2) &&
                b.Holds(h.OffsetFittingHighFreq, 4 * cells, 2);
  if (h.CalFlagPanCal)
    inside = inside && b.Holds(h.OffsetPanCalGap, cells, 2) && b.Holds(h.OffsetPanCalGapSad, cells, 2);
  return inside;
}

void LoadTables(const pdafcore::Blob& b, const _sCalDataPdafHeader& h, double divisor, _sCalTablesPdaf& t) {
  const uint32_t nx = h.CalRoiNoX, ny = h.CalRoiNoY;
  pdafcore::ReadBlendTable(b, h.OffsetBlendingHighFreq, nx, ny, t.BlendHighFreq);
  pdafcore::ReadBlendTable(b, h.OffsetBlendingSad, nx, ny, t.BlendSad);
  pdafcore::ReadCoefTable(b, h.OffsetFittingLowFreq, nx, ny, 2, divisor, &t.LowFreq[0][0]);
  pdafcore::ReadCoefTable(b, h.OffsetFittingSad, nx, ny, 4, divisor, &t.Sad[0][0]);
  pdafcore::ReadCoefTable(b, h.OffsetFittingHighFreq, nx, ny, 4, divisor, &t.HighFreq[0][0]);
}

void LoadGapTables(const pdafcore::Blob& b, const _sCalDataPdafHeader& h, double divisor, _sCalTablesPdaf& t) {
  pdafcore::ReadCoefTable(b, h.OffsetPanCalGap, h.CalRoiNoX, h.CalRoiNoY, 1, divisor, t.PanCalGap);
  pdafcore::ReadCoefTable(b, h.OffsetPanCalGapSad, h.CalRoiNoX, h.CalRoiNoY, 1, divisor, t.PanCalGapSad);
}

// Without pan calibration the gap of every cell is its first normal
// high-frequency coefficient, for both apertures.
void SetPanCalGapInitialValue(_sCalDataPdaf& cal) {
  const uint32_t nx = std::min(cal.header.CalRoiNoX, kCalCols);
  const uint32_t ny = std::min(cal.header.CalRoiNoY, kCalRows);
  for (uint32_t r = 0; r < ny; ++r)
    for (uint32_t c = 0; c < nx; ++c) {
      const uint32_t i = r * kCalCols + c;
      cal.normal.PanCalGap[i] = cal.normal.HighFreq[i][0];
      cal.small.PanCalGap[i] = cal.normal.HighFreq[i][0];
    }
}

}  // namespace

void SetCalDataInitialValue(_sCalDataPdaf* cal) {
  for (_sCalTablesPdaf* t : {&cal->normal, &cal->small}) {
    for (uint32_t i = 0; i < kCalCells; ++i) {
      t->LowFreq[i][0] = InitialLowFreqCoef0[i];
      t->LowFreq[i][1] = InitialLowFreqCoef1[i];
      const double hf[4] = {InitialHighFreqCoef0[i], InitialHighFreqCoef1[i], InitialHighFreqCoef2[i],
                            InitialHighFreqCoef3[i]};
      std::copy(hf, hf + 4, t->Sad[i]);
      std::copy(hf, hf + 4, t->HighFreq[i]);
      t->BlendHighFreq[i] = InitialBlendingHighFreq[i];
      t->BlendSad[i] = InitialBlendingHighFreq[i];
    }
  }
}

void LoadCal(const void* main_blob, const void* small_blob, _sCalDataPdaf* cal, const _sPafTuneModule* tune) {
  if (!cal || !tune) return;
  _sCalDataPdafHeader& h = cal->header;
  h.ModuleId = tune->ModuleId;
  if (tune->ModuleId < kPdafModuleCount)
    g_pdaf_band2_limit[tune->ModuleId] = {tune->Band2Limit0, tune->Band2Limit1, tune->Band2Limit2};

  bool usable = false;
  if (main_blob) {
    const pdafcore::Blob m{static_cast<const uint8_t*>(main_blob), kPdafCalBlobBytes};
    const pdafcore::Blob s{static_cast<const uint8_t*>(small_blob ? small_blob : main_blob), kPdafCalBlobBytes};
    LoadHeader(m, h);
    const bool dated = h.CalVerMain >= kCalVersionFirst && h.CalVerMain <= kCalVersionLast;
    const bool counts = h.CalRoiNoX >= 1 && h.CalRoiNoX <= kCalCols && h.CalRoiNoY >= 1 && h.CalRoiNoY <= kCalRows;
    if (dated && !counts)
      AF_LOG("[_pdaf_] PAF calibration grid %u x %u cannot be used, defaults are loaded\n", h.CalRoiNoX, h.CalRoiNoY);
    else if (dated && !TablesInside(m, h))
      AF_LOG("[_pdaf_] PAF calibration tables reach past the %u-byte blob, defaults are loaded\n", kPdafCalBlobBytes);
    usable = dated && counts && TablesInside(m, h);
    if (usable) {
      const double divisor = h.Bin1Number == 0 ? 4096.0 : h.Bin1Number;
      LoadTables(m, h, divisor, cal->normal);
      LoadTables(s, h, divisor, cal->small);
      if (h.CalFlagPanCal) {
        LoadGapTables(m, h, divisor, cal->normal);
        LoadGapTables(s, h, divisor, cal->small);
      }
    }
  }
  if (!usable) {
    SetHeaderInitialValue(h);
    SetCalDataInitialValue(cal);
  }
  h.CalDataLoadState = usable ? 3 : 0;
  // A blob that is not used gives no gap tables either.
  if (!usable || !h.CalFlagPanCal) SetPanCalGapInitialValue(*cal);
}

void SetCoef(uint32_t small_aperture, uint32_t x, uint32_t y, double* sad_blend, double* hf_blend,
             double* low_freq_coef, double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap,
             double* band2_limit, double* band1_limit, const _sCalDataPdaf* cal, uint32_t centre_cell) {
  const _sCalDataPdafHeader& h = cal->header;
  uint32_t col = pdafcore::CalCellIndex(x, h.CalRoiStartX, h.CalRoiSizeX, 50, h.CalRoiNoX, kCalCols);
  uint32_t row = pdafcore::CalCellIndex(y, h.CalRoiStartY, h.CalRoiSizeY, 30, h.CalRoiNoY, kCalRows);
  if (centre_cell == 1) {
    col = std::min(h.CalRoiNoX / 2, kCalCols - 1);
    row = std::min(h.CalRoiNoY / 2, kCalRows - 1);
  }
  const uint32_t i = row * kCalCols + col;
  const _sCalTablesPdaf& t = small_aperture ? cal->small : cal->normal;
  *hf_blend = t.BlendHighFreq[i];
  *sad_blend = t.BlendSad[i];
  low_freq_coef[0] = t.LowFreq[i][0];
  low_freq_coef[1] = t.LowFreq[i][1];
  low_freq_coef[2] = low_freq_coef[3] = 0.0;
  std::copy(t.Sad[i], t.Sad[i] + 4, sad_coef);
  std::copy(t.HighFreq[i], t.HighFreq[i] + 4, hf_coef);
  *sad_gap = t.PanCalGapSad[i];
  *hf_gap = t.PanCalGap[i];
  CalcBand2DefocusLimit(h.ModuleId, hf_coef, band2_limit);
  CalcBand2DefocusLimit_QCHW(h.ModuleId, sad_coef, band1_limit);
}

void SetUnitCoef(_sPafUnitRoi& u, uint32_t small_aperture, uint32_t x, uint32_t y, const _sCalDataPdaf* cal,
                 uint32_t centre_cell) {
  SetCoef(small_aperture, x, y, &u.Band[1].Blend, &u.Band[2].Blend, u.Band[0].Coef, u.Band[1].Coef, u.Band[2].Coef,
          &u.Band[1].PanCalGap, &u.Band[2].PanCalGap, u.Band2Limit, u.Band1Limit, cal, centre_cell);
}
