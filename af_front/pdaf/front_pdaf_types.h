// Records of the front PDAF module: the module tuning image, the cooked
// calibration (one blob, two small-aperture SAD coefficients per cell), the
// main-window and the 7 x 11 multi-window working data, and the main- and
// multi-window results the intake reads. Bands, unit ROIs, the lens range,
// the ROI tuning and the calibration header are the records both AF
// libraries share, so the shared PDAF steps run on these records unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_shared_types.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_core/pdaf_records.h"

// Module tuning: words 0-30 of the tuning record's module block, word 31 0.
struct _sFrontPafTuneModule {
  uint32_t ModuleId;  // 0 standard PD; 1 sparse-PD statistics and goal
  uint32_t LensMoveTiming;
  uint32_t FocalLength;  // micrometres
  uint32_t FarDistance;  // mm
  uint32_t NearDistance;
  uint32_t MidDistance;
  uint32_t Band2Limit0;
  uint32_t Band2Limit1;
  uint32_t Band2Limit2;
  uint32_t FullSizeX;
  uint32_t FullSizeY;
  uint32_t reserved11;
  uint32_t Mode1SizeY;
  uint32_t Mode2SizeX;
  uint32_t reserved14;
  uint32_t Mode3SizeY;
  uint32_t reserved16[3];
  uint32_t Mode5SizeY;
  uint32_t Mode6SizeX;
  uint32_t reserved21[2];
  uint32_t Mode7SizeY;
  uint32_t ContrastEnable;
  uint32_t ContrastOffset;
  uint32_t reserved26;
  uint32_t ContrastStride;
  uint32_t reserved28[2];
  uint32_t SaturationParam;
  uint32_t SparsePd;  // optional band 1, always 0
};
static_assert(sizeof(_sFrontPafTuneModule) == 128);
static_assert(offsetof(_sFrontPafTuneModule, Mode5SizeY) == 19 * 4);
static_assert(offsetof(_sFrontPafTuneModule, Mode6SizeX) == 20 * 4);
static_assert(offsetof(_sFrontPafTuneModule, Mode7SizeY) == 23 * 4);
static_assert(offsetof(_sFrontPafTuneModule, SaturationParam) == 30 * 4);
static_assert(offsetof(_sFrontPafTuneModule, SparsePd) == 31 * 4);

// Blob layout: the shared header and fixed SAD tables, the gap-SAD table at
// byte 6424, no small-aperture blob; the host's blob buffer is as large as
// the rear's (8192 bytes).
inline constexpr uint32_t kFrontPdafCalBlobBytes = 8192;
inline constexpr pdafcore::CalBlobLayout kFrontCalBlob{896, 2784, 6424, kFrontPdafCalBlobBytes, false};

// Coefficient tables of the normal aperture, and the small-aperture set
// with two SAD coefficients per cell (nothing reads it).
using _sFrontCalTablesPdaf = pdafcore::CalTables<4>;
using _sFrontCalTablesSmallPdaf = pdafcore::CalTables<2>;
struct _sFrontCalDataPdaf {
  _sCalDataPdafHeader header;
  _sFrontCalTablesPdaf normal;
  _sFrontCalTablesSmallPdaf small;
};
static_assert(sizeof(_sFrontCalDataPdaf) == 24440);
static_assert(offsetof(_sFrontCalDataPdaf, small) == 104 + 14 * 8 * 117);

// ---- main window ---------------------------------------------------------------

inline constexpr int kFrontMainRois = 9;
inline constexpr int kFrontMainUnits = 17;

struct _sFrontAfDataMainWin {
  _sPafUnitRoi UnitRoi[kFrontMainUnits];  // 0-8 the 3 x 3 ROIs, 9-16 their combinations
  int32_t Goal[kFrontMainUnits], Reli[kFrontMainUnits], GoalPrev[kFrontMainUnits], ReliPrev[kFrontMainUnits];
  int32_t Tv, Sv, Bv, Ev, FrameRate, FrameTime;
  double Gain;
  double ExposureMs;
  int32_t HdrMode;
  int32_t LensPos, LensPosPrev;
  int32_t MovingLensPos[kFrontMainUnits];
  int32_t OutGoal, OutReli, OutPafMode, OutUnit, OutReserved;
  uint32_t UnitX[kFrontMainUnits], UnitY[kFrontMainUnits], UnitSize[kFrontMainUnits];
  uint32_t StartX, StartY, EndX, EndY, CellWidth, CellHeight;
  int32_t RoiType;
  int32_t Extra;
  int32_t EndRow;  // end row of the last geometry update
  uint8_t reserved[1428];
  const _sPafTuneRoi* TuneRoi;
};
static_assert(sizeof(_sFrontAfDataMainWin) == 15280);

// ---- multi-window grid: 7 rows x 11 columns -------------------------------------

inline constexpr int kFrontMultiRows = 7;
inline constexpr int kFrontMultiCols = 11;
inline constexpr int kFrontMultiCells = kFrontMultiRows * kFrontMultiCols;

struct _sFrontAfDataMultiWin {
  _sPafUnitRoi Win[kFrontMultiCells];  // row-major, 11 per row
  uint32_t Contrast[kFrontMultiCells][5];  // window records; word 0 goes to result plane 3
  int32_t Goal[kFrontMultiCells], Reli[kFrontMultiCells];
  double Gain;
  int32_t ExposureTime, HdrMode;
  int32_t MovingLensPos[kFrontMultiRows];
  uint32_t On, StartX, StartY, SizeX, SizeY, GapX, GapY, OriROI_NoX, OriROI_NoY;
  int32_t PlaneObject;
  int32_t LensPosMain;
  int32_t Backlit;
  uint32_t RoiArea;  // pixel count of a window
  uint32_t WinX[kFrontMultiCells], WinY[kFrontMultiCells];
  uint8_t reserved[612];
  const _sPafTuneRoi* TuneRoi;
};
static_assert(sizeof(_sFrontAfDataMultiWin) == 63248);

// Companion-chip window blocks of the front (the layouts both AF libraries share).
using _FrontMultiMainWindowsP5K8 = _MultiMainWindowsP5K8;
using _FrontMultiSubWindowsP5K8 = _MultiSubWindowsP5K8;

// ---- results ---------------------------------------------------------------------

// Main-window result: the rear layout's leading words and band values.
struct _FrontAfPdafSingleResultFromPdaf {
  int32_t PafMode;
  int32_t Goal;
  int32_t Reli;
  int32_t Unit;
  int32_t reserved16;
  int32_t UnitPafMode[kFrontMainUnits];
  int32_t UnitGoal[kFrontMainUnits];
  int32_t UnitReli[kFrontMainUnits];
  int32_t Contrast[kFrontMainRois];
  int32_t Dfc[kFrontMainUnits][3];
  double Disp[kFrontMainUnits][3];
};
static_assert(offsetof(_FrontAfPdafSingleResultFromPdaf, Dfc[4]) == 308);
static_assert(offsetof(_FrontAfPdafSingleResultFromPdaf, Disp[4]) == 560);
static_assert(sizeof(_FrontAfPdafSingleResultFromPdaf) == 872);

// Multi-window result: four row-major 7 x 11 planes and the depth-spread flag.
struct _FrontAfPdafMultiResultFromPdaf {
  int32_t Goal[kFrontMultiCells];
  int32_t Reli[kFrontMultiCells];
  int32_t PafMode[kFrontMultiCells];
  int32_t Contrast[kFrontMultiCells];
  int32_t PlaneObject;
};
static_assert(sizeof(_FrontAfPdafMultiResultFromPdaf) == 1236);

// The front PDAF layout: what the shared PDAF services are instantiated on.
struct FrontPdafLayout {
  using TuneModule = _sFrontPafTuneModule;
  using Cal = _sFrontCalDataPdaf;
  using MainWin = _sFrontAfDataMainWin;
  using MultiWin = _sFrontAfDataMultiWin;
  using MultiResult = _FrontAfPdafMultiResultFromPdaf;
  static constexpr int kRows = kFrontMultiRows, kCols = kFrontMultiCols;
  static constexpr pdafcore::CalBlobLayout kBlob = kFrontCalBlob;
  static constexpr pdafcore::DispForm kDisp = pdafcore::kFrontDispForm;
};
