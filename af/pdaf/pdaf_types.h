// Records of the rear PDAF module: correlation bands and unit ROIs, the lens
// range, the module and ROI tuning, the AF tuning record (also the layout of
// the tuning file), the host calibration blob and the cooked calibration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdaf_core/pdaf_core.h"
#include "pdaf_core/pdaf_cal.h"
#include "pdaf_core/pdaf_records.h"
#include "pdaf_core/pdaf_tuning_record.h"



// Module tuning (the module's copy of the common PDAF tuning).
struct _sPafTuneModule {
  uint32_t ModuleId;  // 0 wide, 1 tele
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
  uint32_t reserved16[2];
  uint32_t Mode5SizeY;
  uint32_t ContrastEnable;
  uint32_t ContrastOffset;
  uint32_t reserved21;
  uint32_t ContrastStride;
  uint32_t reserved23[2];
  uint32_t SaturationParam;
  uint32_t SparsePd;
};
static_assert(sizeof(_sPafTuneModule) == 108);
static_assert(offsetof(_sPafTuneModule, Band2Limit0) == 24);
static_assert(offsetof(_sPafTuneModule, Mode5SizeY) == 72);
static_assert(offsetof(_sPafTuneModule, SparsePd) == 104);


// AF tuning record of one rear camera; the tuning file has this layout.
using _AfTuningData = pdafcore::PdafTuningRecord<_sPafTuneModule, _sPafTuneRoi>;
static_assert(sizeof(_AfTuningData) == 752);
static_assert(offsetof(_AfTuningData, module) == 168);
static_assert(offsetof(_AfTuningData, main) == 276);
static_assert(offsetof(_AfTuningData, multi) == 480);
static_assert(offsetof(_AfTuningData, library_name) == 688);

// Header of a host PDAF calibration blob (little-endian words).
struct _sPdafCalBlobHeader {
  uint32_t version;       // date YYYYMMDD
  uint32_t sub_version;   // bits 0-15; bit 24 pan calibration present
  uint32_t sensor_model;  // bits 0-15
  uint32_t company;
  uint32_t reserved16;
  uint32_t error_check;
  uint32_t bin1_number;  // divisor of the 16-bit tables, 0 means 4096
  uint32_t lens_code_ratio;
  uint32_t offsets_gap_low;   // bits 16-31 pan-cal gap, bits 0-15 low-frequency coefficients
  uint32_t offsets_high;      // bits 16-31 high-frequency coefficients, bits 0-15 high-frequency blending
  uint32_t roi_start;         // bits 16-31 x, bits 0-15 y
  uint32_t roi_size;          // bits 16-31 width, bits 0-15 height
  uint32_t roi_count;         // bits 0-15 columns, bits 16-31 rows
  uint32_t reserved52;
  uint32_t max_size;          // bits 16-31 x, bits 0-15 y
  uint32_t aperture;
};
static_assert(sizeof(_sPdafCalBlobHeader) == 64);

// Size of the buffer behind every calibration blob pointer the host passes
// (host contract): tables reaching past it are not read.
inline constexpr uint32_t kPdafCalBlobBytes = 8192;
// Fixed table positions of the rear blob.
inline constexpr uint32_t kPdafBlobSadCoefOffset = 896;
inline constexpr uint32_t kPdafBlobSadBlendOffset = 2784;
inline constexpr uint32_t kPdafBlobSadGapOffset = 5912;


// Coefficient tables of one aperture, 13 x 9 cells (cell = row x 13 + column).
using _sCalTablesPdaf = pdafcore::CalTables<4>;

// Cooked calibration of one camera.
struct _sCalDataPdaf {
  _sCalDataPdafHeader header;
  _sCalTablesPdaf normal;
  _sCalTablesPdaf small;
};
static_assert(sizeof(_sCalDataPdaf) == 26312);
static_assert(offsetof(_sCalDataPdaf, normal) == 104);

// ---- main-window processing --------------------------------------------------

inline constexpr int kMainRois = 9;   // the 3 x 3 ROIs of the main window
inline constexpr int kMainUnits = 17; // and their eight combinations
inline constexpr int kMainStatRecordBytes = 132;


// Main-window result of one camera.
struct _AfPdafSingleResultFromPdaf {
  int32_t PafMode;
  int32_t Goal;
  int32_t Reli;
  int32_t Unit;
  int32_t reserved16;
  int32_t UnitPafMode[kMainUnits];
  int32_t UnitGoal[kMainUnits];
  int32_t UnitReli[kMainUnits];  // magnitude
  int32_t Contrast[kMainRois];
  int32_t Dfc[kMainUnits][3];
  double Disp[kMainUnits][3];
  int32_t StabilityLevel;
  int32_t reserved876;
};
static_assert(offsetof(_AfPdafSingleResultFromPdaf, Dfc) == 260);
static_assert(offsetof(_AfPdafSingleResultFromPdaf, Dfc[4]) == 308);
static_assert(offsetof(_AfPdafSingleResultFromPdaf, Disp[4]) == 560);
static_assert(sizeof(_AfPdafSingleResultFromPdaf) == 880);

// Main-window working data of one camera.
struct _sAfDataMainWin {
  _sPafUnitRoi UnitRoi[kMainUnits];  // 0-8 the 3 x 3 ROIs, 9-16 their combinations
  uint32_t Contrast[kMainRois][5];   // contrast values 0-3, luminance sum
  int32_t Goal[kMainUnits], Reli[kMainUnits], GoalPrev[kMainUnits], ReliPrev[kMainUnits];
  int32_t Tv, Sv, Bv, Ev, FrameRate, FrameTime;
  double Gain;
  double ExposureMs;
  int32_t HdrMode;
  int32_t LensPos, LensPosPrev;
  int32_t MovingLensPos[kMainUnits];
  int32_t OutGoal, OutReli, OutPafMode, OutUnit, OutReserved;
  uint32_t Histogram[kMainRois][16];
  uint32_t LumaStdDev[kMainRois];
  uint32_t NonEmptyBins[kMainRois];
  uint32_t UnitX[kMainUnits], UnitY[kMainUnits], UnitSize[kMainUnits];
  uint32_t StartX, StartY, EndX, EndY, CellWidth, CellHeight;
  int32_t RoiType;
  int32_t Extra;  // stored, no effect
  int16_t GoalRing[10];
  int16_t StabilityLevel;
  const _sPafTuneRoi* TuneRoi;
};

// ---- multi-window data (the grid processing lives elsewhere) -----------------

inline constexpr int kMultiRows = 9;
inline constexpr int kMultiCols = 13;
inline constexpr int kMultiCells = kMultiRows * kMultiCols;

struct _sAfDataMultiWin {
  _sPafUnitRoi Win[kMultiCells];
  uint32_t Contrast[kMultiCells][5];
  int32_t Goal[kMultiCells], Reli[kMultiCells], GoalPrev[kMultiCells], ReliPrev[kMultiCells];
  double Gain;
  int32_t Bv, HdrMode, AfMode, RoiType;
  int32_t LensPosMain;
  uint32_t CalVer;
  int32_t MovingLensPos[kMultiRows];
  uint32_t WinX[kMultiCells], WinY[kMultiCells];
  uint32_t RoiArea;
  uint32_t On, StartX, StartY, SizeX, SizeY, GapX, GapY, OriROI_NoX, OriROI_NoY;
  int32_t PlaneObject;
  int16_t DfcRing0[5][kMultiCells], DfcRing2[5][kMultiCells], GoalRing[5][kMultiCells];
  int16_t MfLevel[kMultiCells];
  const _sPafTuneRoi* TuneRoi;
};

// Module version record.
struct _sPafVer {
  uint32_t Version[2];
  uint32_t CalVerMain, CalVerSub;
};
static_assert(sizeof(_sPafVer) == 16);

// Multi-window result of one camera: five 13 x 9 planes (row-major; the tele
// grid fills the first 9 columns of the first 5 rows) and the plane-object flag.
struct _AfPdafMultiResultFromPdaf {
  int32_t Goal[kMultiCells];
  int32_t Reli[kMultiCells];  // magnitude
  int32_t PafMode[kMultiCells];
  int32_t Contrast[kMultiCells];
  int32_t MfLevel[kMultiCells];
  int32_t PlaneObject;
};
static_assert(sizeof(_AfPdafMultiResultFromPdaf) == 586 * 4);

// The rear PDAF layout: what the shared PDAF services are instantiated on.
struct RearPdafLayout {
  using TuneModule = _sPafTuneModule;
  using Cal = _sCalDataPdaf;
  using MainWin = _sAfDataMainWin;
  using MultiWin = _sAfDataMultiWin;
  using MultiResult = _AfPdafMultiResultFromPdaf;
  static constexpr int kRows = kMultiRows, kCols = kMultiCols;
  static constexpr pdafcore::CalBlobLayout kBlob{kPdafBlobSadCoefOffset, kPdafBlobSadBlendOffset,
                                                 kPdafBlobSadGapOffset, kPdafCalBlobBytes};
  static constexpr pdafcore::DispForm kDisp = pdafcore::kRearDispForm;
};
