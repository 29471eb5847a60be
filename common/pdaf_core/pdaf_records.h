// Records the PDAF processing of both AF libraries shares: a correlation
// band and a unit ROI (a main-window ROI or a grid window), the lens range,
// the ROI tuning, the frame's exposure and the cooked calibration header.
// Each library's window, tuning and calibration records are built of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdaf_core/pdaf_core.h"

// One band of one window.
struct _sPafUnitBand {
  uint32_t Corr[9];       // correlation at shifts -4 .. +4
  uint32_t QcRecord[10];  // Qualcomm multi-window record: q[0..8], then its bytes 36..39
  int32_t MinIndex;       // -1 marks an unusable two-frame band
  double DispPeak;
  double Disp;
  uint32_t Signal;
  int32_t Dfc;    // defocus in lens codes: goal = lens position - Dfc
  int32_t Noise;  // fit residue in thousandths, 9999 when not computed
  int32_t Reli;
  double Coef[4];
  double Blend;
  double PanCalGap;
  uint8_t QcFlags[8];  // Qualcomm status bytes: [0] record byte 37, [1] record byte 36
};
static_assert(sizeof(_sPafUnitBand) == 168);
static_assert(offsetof(_sPafUnitBand, QcRecord) == 36);
static_assert(offsetof(_sPafUnitBand, MinIndex) == 76);
static_assert(offsetof(_sPafUnitBand, DispPeak) == 80);
static_assert(offsetof(_sPafUnitBand, Signal) == 96);
static_assert(offsetof(_sPafUnitBand, Reli) == 108);
static_assert(offsetof(_sPafUnitBand, Coef) == 112);
static_assert(offsetof(_sPafUnitBand, QcFlags) == 160);

// One unit ROI of the main window or one multi window.
struct _sPafUnitRoi {
  _sPafUnitBand Band[4];  // 0 low frequency, 1 sparse/SAD, 2 high frequency, 3 two-frame band 0
  int32_t PafMode;
  int32_t PafModePrev;
  int32_t PafModeLast;
  uint32_t reserved684;
  double Band2Limit[4];  // defocus limits (lens codes) and disparity range of band 2
  double Band1Limit[4];
  uint32_t SatAf1[3];
  uint32_t SatAf2[3];
};
static_assert(sizeof(_sPafUnitRoi) == 776);
static_assert(offsetof(_sPafUnitRoi, PafMode) == 672);
static_assert(offsetof(_sPafUnitRoi, Band2Limit) == 688);
static_assert(offsetof(_sPafUnitRoi, SatAf1) == 752);

// Lens-code range of a module.
struct _sLensInfo {
  int32_t Inf, Far, Near, Mid;
};
static_assert(sizeof(_sLensInfo) == 16);

// ROI tuning of the main or the multi window: words numbered by
// pdafcore::TuneRoiWord.
struct _sPafTuneRoi {
  uint32_t word[pdafcore::kTuneRoiWords];
};
static_assert(sizeof(_sPafTuneRoi) == 204);

// Exposure of the frame handed to the main-window processing.
struct _sPafAeInfo {
  int32_t Tv, Sv, Bv, Ev;  // APEX x 256
  int32_t FrameRate, FrameTime;
  int32_t HdrMode;
  int32_t ExposureRatio;
};
static_assert(sizeof(_sPafAeInfo) == 32);

// Header of a cooked calibration record.
struct _sCalDataPdafHeader {
  uint32_t CalDataLoadState;  // 3 loaded from the blobs, 0 defaults
  uint32_t ModuleId;
  uint32_t SensorModel;
  uint32_t Company;
  uint32_t CalVerMain;
  uint32_t CalVerSub;
  uint32_t CalFlagPanCal;
  uint32_t Bin1Number;
  uint32_t LensCodeRatio;
  uint32_t CalErrorValue;
  uint32_t OffsetPanCalGap;
  uint32_t OffsetPanCalGapSad;
  uint32_t OffsetFittingLowFreq;
  uint32_t OffsetFittingSad;
  uint32_t OffsetBlendingSad;
  uint32_t OffsetFittingHighFreq;
  uint32_t OffsetBlendingHighFreq;
  uint32_t CalRoiStartX, CalRoiStartY;
  uint32_t CalRoiSizeX, CalRoiSizeY;
  uint32_t CalRoiNoX, CalRoiNoY;
  uint32_t CalMaxSizeX, CalMaxSizeY;
  uint32_t CalAperture;
};
static_assert(sizeof(_sCalDataPdafHeader) == 104);

namespace pdafcore {
// Coefficient tables of one aperture over the 13 x 9 calibration cells
// (cell = row x 13 + column), `SadCoefs` SAD coefficients per cell.
template <int SadCoefs>
struct CalTables {
  double LowFreq[kCalCells][2];
  double Sad[kCalCells][SadCoefs];
  double HighFreq[kCalCells][4];
  double BlendHighFreq[kCalCells];
  double BlendSad[kCalCells];
  double PanCalGap[kCalCells];
  double PanCalGapSad[kCalCells];
};
}  // namespace pdafcore
