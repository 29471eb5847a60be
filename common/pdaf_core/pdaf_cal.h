// Calibration record of the PDAF module: a factory blob's header and
// coefficient tables cooked into a record of 13 x 9 cells, the built-in
// defaults, and the look-up of the cell under a window.
//
// Templates over the record: `header` with the named words (CalVerMain,
// CalRoiNoX, ...) and the aperture tables `normal` and `small` with LowFreq,
// Sad, HighFreq (per-cell arrays), BlendHighFreq, BlendSad, PanCalGap and
// PanCalGapSad. The blob layout's fixed table positions are parameters, so
// both AF libraries cook their own blobs with the same steps.
//
// The blobs come from the camera module's factory data: the header's counts
// and offsets are checked before any table is read, against the buffer size
// the host contract guarantees.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pdaf_core/pdaf_core.h"

namespace pdafcore {

// Fixed table positions of a blob layout, the buffer size behind a blob and
// whether the layout has a small-aperture blob (a layout without one keeps
// the small-aperture tables at their defaults).
struct CalBlobLayout {
  uint32_t sad_coef, sad_blend, sad_gap;
  uint32_t bytes;
  bool small_blob = true;
};

// Built-in default coefficients, one value per cell (row x 13 + column).
struct CalDefaults {
  const double *low0, *low1, *hf0, *hf1, *hf2, *hf3, *blend;
};

// What became of a blob.
enum class CalVerdict { kLoaded, kOutOfDate, kBadGrid, kPastBlob, kNoBlob };

inline constexpr uint32_t kCalVersionFirst = 20151031;
inline constexpr uint32_t kCalVersionLast = 20201230;
inline constexpr uint32_t kCalPanCalBit = 1u << 24;

namespace detail {

inline uint32_t Hi16(uint32_t w) { return w >> 16; }
inline uint32_t Lo16(uint32_t w) { return w & 0xffffu; }

template <class Array>
constexpr uint32_t PerCell(const Array& a) {
  return static_cast<uint32_t>(sizeof a[0] / sizeof a[0][0]);
}

}  // namespace detail

// Header words 2-25 from the blob's header (the SAD offsets are fixed).
template <class Header>
void LoadCalHeader(const Blob& b, const CalBlobLayout& l, Header& h) {
  using detail::Hi16;
  using detail::Lo16;
  h.SensorModel = Lo16(b.U32(2));
  h.Company = b.U32(3);
  h.CalVerMain = b.U32(0);
  h.CalVerSub = Lo16(b.U32(1));
  h.CalFlagPanCal = (b.U32(1) & kCalPanCalBit) ? 1 : 0;
  h.Bin1Number = b.U32(6);
  h.LensCodeRatio = b.U32(7);
  h.CalErrorValue = b.U32(5);
  h.OffsetPanCalGap = Hi16(b.U32(8));
  h.OffsetPanCalGapSad = l.sad_gap;
  h.OffsetFittingLowFreq = Lo16(b.U32(8));
  h.OffsetFittingSad = l.sad_coef;
  h.OffsetBlendingSad = l.sad_blend;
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

// Default grid and divisor; the other header words are kept.
template <class Header>
void SetHeaderInitialValue(Header& h) {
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

// Whether the header's tables (with pan calibration also the two gap tables)
// lie inside the blob for its counts.
template <class Header>
bool CalTablesInside(const Blob& b, const Header& h) {
  const uint32_t cells = h.CalRoiNoX * h.CalRoiNoY;
  bool inside = b.Holds(h.OffsetBlendingHighFreq, cells, 1) && b.Holds(h.OffsetBlendingSad, cells, 1) &&
                b.Holds(h.OffsetFittingLowFreq, 2 * cells, 2) && b.Holds(h.OffsetFittingSad, 4 * cells, 2) &&
                b.Holds(h.OffsetFittingHighFreq, 4 * cells, 2);
  if (h.CalFlagPanCal)
    inside = inside && b.Holds(h.OffsetPanCalGap, cells, 2) && b.Holds(h.OffsetPanCalGapSad, cells, 2);
  return inside;
}

// The five coefficient and blending tables of one aperture.
template <class Header, class Tables>
void LoadCalTables(const Blob& b, const Header& h, double divisor, Tables& t, int32_t orientation = 0) {
  const uint32_t nx = h.CalRoiNoX, ny = h.CalRoiNoY;
  const int32_t o = orientation;
  ReadBlendTable(b, h.OffsetBlendingHighFreq, nx, ny, t.BlendHighFreq, o);
  ReadBlendTable(b, h.OffsetBlendingSad, nx, ny, t.BlendSad, o);
  ReadCoefTable(b, h.OffsetFittingLowFreq, nx, ny, detail::PerCell(t.LowFreq), divisor, &t.LowFreq[0][0], o);
  ReadCoefTable(b, h.OffsetFittingSad, nx, ny, detail::PerCell(t.Sad), divisor, &t.Sad[0][0], o);
  ReadCoefTable(b, h.OffsetFittingHighFreq, nx, ny, detail::PerCell(t.HighFreq), divisor, &t.HighFreq[0][0], o);
}

// Both gap tables into the tables the coefficient look-up reads, each cell
// where the orientation puts the coefficients of the same blob cell.
template <class Header, class Tables>
void LoadCalGapTables(const Blob& b, const Header& h, double divisor, Tables& t, int32_t orientation = 0) {
  ReadCoefTable(b, h.OffsetPanCalGap, h.CalRoiNoX, h.CalRoiNoY, 1, divisor, t.PanCalGap, orientation);
  ReadCoefTable(b, h.OffsetPanCalGapSad, h.CalRoiNoX, h.CalRoiNoY, 1, divisor, t.PanCalGapSad, orientation);
}

// Default coefficients in every cell of both apertures (gap tables untouched).
// The aperture tables may differ in type (a record may keep fewer SAD
// coefficients for the small aperture).
template <class Cal>
void SetCalDataInitialValue(Cal& cal, const CalDefaults& d) {
  auto fill = [&d](auto& t) {
    for (uint32_t i = 0; i < kCalCells; ++i) {
      t.LowFreq[i][0] = d.low0[i];
      t.LowFreq[i][1] = d.low1[i];
      const double hf[4] = {d.hf0[i], d.hf1[i], d.hf2[i], d.hf3[i]};
      std::copy(hf, hf + std::min(detail::PerCell(t.Sad), 4u), t.Sad[i]);
      std::copy(hf, hf + std::min(detail::PerCell(t.HighFreq), 4u), t.HighFreq[i]);
      t.BlendHighFreq[i] = d.blend[i];
      t.BlendSad[i] = d.blend[i];
    }
  };
  fill(cal.normal);
  fill(cal.small);
}

// Without pan calibration the gap of every cell is its first normal
// high-frequency coefficient, for both apertures.
template <class Cal>
void SetPanCalGapInitialValue(Cal& cal) {
  const uint32_t nx = std::min<uint32_t>(cal.header.CalRoiNoX, kCalCols);
  const uint32_t ny = std::min<uint32_t>(cal.header.CalRoiNoY, kCalRows);
  for (uint32_t r = 0; r < ny; ++r)
    for (uint32_t c = 0; c < nx; ++c) {
      const uint32_t i = r * kCalCols + c;
      cal.normal.PanCalGap[i] = cal.normal.HighFreq[i][0];
      cal.small.PanCalGap[i] = cal.normal.HighFreq[i][0];
    }
}

// Cooks the normal and the small-aperture blob (read at the normal blob's
// offsets) into `cal`. A blob out of its date range, with a grid the record
// cannot hold (0 or more than 13 x 9 cells) or with tables reaching past the
// buffer gives the default header and tables, load state 0, and no gap
// tables. The caller sets the module id and logs the verdict.
//
// `orientation` re-maps every loaded table of the normal aperture (1 mirrors
// the columns, 3 rotates by 180 degrees); the default gap of a cell is always
// its own first high-frequency coefficient, so every table lines up at one
// row and column whatever the orientation.
template <class Cal>
CalVerdict LoadCalRecord(const void* main_blob, const void* small_blob, const CalBlobLayout& layout,
                         const CalDefaults& defaults, Cal& cal, int32_t orientation = 0) {
  auto& h = cal.header;
  CalVerdict verdict = CalVerdict::kNoBlob;
  if (main_blob) {
    const Blob m{static_cast<const uint8_t*>(main_blob), layout.bytes};
    const Blob s{static_cast<const uint8_t*>(small_blob ? small_blob : main_blob), layout.bytes};
    LoadCalHeader(m, layout, h);
    if (h.CalVerMain < kCalVersionFirst || h.CalVerMain > kCalVersionLast)
      verdict = CalVerdict::kOutOfDate;
    else if (h.CalRoiNoX < 1 || h.CalRoiNoX > kCalCols || h.CalRoiNoY < 1 || h.CalRoiNoY > kCalRows)
      verdict = CalVerdict::kBadGrid;
    else if (!CalTablesInside(m, h))
      verdict = CalVerdict::kPastBlob;
    else
      verdict = CalVerdict::kLoaded;
    if (verdict == CalVerdict::kLoaded) {
      const double divisor = h.Bin1Number == 0 ? 4096.0 : h.Bin1Number;
      LoadCalTables(m, h, divisor, cal.normal, orientation);
      if (layout.small_blob) LoadCalTables(s, h, divisor, cal.small);
      if (h.CalFlagPanCal) {
        LoadCalGapTables(m, h, divisor, cal.normal, orientation);
        if (layout.small_blob) LoadCalGapTables(s, h, divisor, cal.small);
      }
    }
  }
  const bool loaded = verdict == CalVerdict::kLoaded;
  if (!loaded) {
    SetHeaderInitialValue(h);
    SetCalDataInitialValue(cal, defaults);
  }
  h.CalDataLoadState = loaded ? 3 : 0;
  if (!loaded || !h.CalFlagPanCal) SetPanCalGapInitialValue(cal);
  return verdict;
}

// The coefficients of the calibration cell under (x, y) (the grid centre cell
// when `centre_cell` is 1) and the band-2 and band-1 limits derived from
// them; `limit_values` null leaves the limits unchanged.
template <class Cal>
void SetCoef(uint32_t small_aperture, uint32_t x, uint32_t y, double* sad_blend, double* hf_blend,
             double* low_freq_coef, double* sad_coef, double* hf_coef, double* sad_gap, double* hf_gap,
             double* band2_limit, double* band1_limit, const Cal& cal, uint32_t centre_cell,
             const Band2LimitValues* limit_values) {
  const auto& h = cal.header;
  uint32_t col = CalCellIndex(x, h.CalRoiStartX, h.CalRoiSizeX, 50, h.CalRoiNoX, kCalCols);
  uint32_t row = CalCellIndex(y, h.CalRoiStartY, h.CalRoiSizeY, 30, h.CalRoiNoY, kCalRows);
  if (centre_cell == 1) {
    col = std::min<uint32_t>(h.CalRoiNoX / 2, kCalCols - 1);
    row = std::min<uint32_t>(h.CalRoiNoY / 2, kCalRows - 1);
  }
  const uint32_t i = row * kCalCols + col;
  auto take = [&](const auto& t) {
    *hf_blend = t.BlendHighFreq[i];
    *sad_blend = t.BlendSad[i];
    low_freq_coef[0] = t.LowFreq[i][0];
    low_freq_coef[1] = t.LowFreq[i][1];
    low_freq_coef[2] = low_freq_coef[3] = 0.0;
    std::copy(t.Sad[i], t.Sad[i] + detail::PerCell(t.Sad), sad_coef);
    std::copy(t.HighFreq[i], t.HighFreq[i] + 4, hf_coef);
    *sad_gap = t.PanCalGapSad[i];
    *hf_gap = t.PanCalGap[i];
  };
  if (small_aperture) take(cal.small);
  else take(cal.normal);
  if (!limit_values) return;
  CalcBand2DefocusLimit(*limit_values, hf_coef, band2_limit);
  CalcBand2DefocusLimit(*limit_values, sad_coef, band1_limit);
}

// The calibration of a unit ROI or grid window: blending, coefficients and
// gaps of bands 0-2 and the band-2 and band-1 limits.
template <class Unit, class Cal>
void SetUnitCoef(Unit& u, uint32_t small_aperture, uint32_t x, uint32_t y, const Cal& cal, uint32_t centre_cell,
                 const Band2LimitValues* limit_values) {
  SetCoef(small_aperture, x, y, &u.Band[1].Blend, &u.Band[2].Blend, u.Band[0].Coef, u.Band[1].Coef, u.Band[2].Coef,
          &u.Band[1].PanCalGap, &u.Band[2].PanCalGap, u.Band2Limit, u.Band1Limit, cal, centre_cell, limit_values);
}

// Lens-code range of a module from thin-lens optics: the image distance of
// each tuning object distance (FocalLength in micrometres, distances in mm),
// scaled by the calibrated code span. A near code at or below the far code
// gives no range (Near 0, the other words kept). Lens codes are 32-bit: codes
// near the top of the range wrap instead of overflowing.
template <class Lens, class TuneModule>
void UpdateLensInfo(uint32_t far_code, uint32_t near_code, Lens& lens, const TuneModule& t) {
  if (near_code <= far_code) {
    lens.Near = 0;
    return;
  }
  const double f = t.FocalLength / 1000.0;
  auto v = [f](uint32_t d) {
    const double dd = static_cast<int32_t>(d);
    return dd == f ? 0.0 : f * dd / (dd - f);
  };
  const double resolution = (v(t.NearDistance) - v(t.FarDistance)) / static_cast<double>(near_code - far_code);
  auto N = [](double x) { return static_cast<int64_t>(RoundHalfAway(x)); };
  const int64_t far = static_cast<int32_t>(far_code);
  lens.Inf = Wrap32(far - N((v(t.FarDistance) - f) / resolution));
  lens.Far = static_cast<int32_t>(far_code);
  lens.Near = static_cast<int32_t>(near_code);
  lens.Mid = Wrap32(far + N((v(t.MidDistance) - v(t.FarDistance)) / resolution));
}

}  // namespace pdafcore
