// The four singletons of the rear AE library: resource manager (the host
// buffer and the current sensor), parameter keeper, scene keeper and context.
#pragma once

#include <cstdint>

#include "ae_blocks.h"
#include "ae_calibration.h"
#include "ae_core/ae_types.h"
#include "ae_core/memory_pool.h"
#include "ae_core/singleton.h"

namespace QvAe {

class CResourceManager : public CSingleton<CResourceManager> {
 public:
  static constexpr int kSensorCount = 3;

  // 0, or 1 when the buffer cannot hold the three sensor blocks.
  int32_t Initialize(uint64_t address, uint64_t size);
  // Host camera id 0, 1, 2 makes that sensor current; any other id keeps the
  // current one. The refresh chain runs either way.
  void Select(uint32_t id);
  CState* GetContextInstance(eDualSensor s) const;
  SAeParamArea* GetParamKeeperInstance(eDualSensor s) const;
  SAeSceneArea* GetSceneKeeperInstance(eDualSensor s) const;
  void* ObtainMemory(uint64_t size) { return m_pool.Obtain(size); }

  CMemoryPool m_pool;
  SAeSensorBlock* m_psBlock[4];
};

class CParamKeeper : public CSingleton<CParamKeeper> {
 public:
  void Initialize();
  SAeProperty* GetAeProperty(eDualSensor s) const;
  SExposureProperty* GetExposureProperty(eDualSensor s) const;
  SControlProperty* GetControlProperty(eDualSensor s) const;
  SMeteringProperty* GetMeteringProperty(eDualSensor s) const;
  SAeEntry* GetAeEntry() const;
  SInternalStats* GetInternalStats() const;
  // The current sensor's, for the code both AE libraries share.
  SAeProperty* GetAeProperty() const { return GetAeProperty(kCurrent); }
  SExposureProperty* GetExposureProperty() const { return GetExposureProperty(kCurrent); }
  SControlProperty* GetControlProperty() const { return GetControlProperty(kCurrent); }
  SMeteringProperty* GetMeteringProperty() const { return GetMeteringProperty(kCurrent); }
  // Rebuilds the internal statistics for bit depths 10, 12 and 14.
  void GetAeEntryRtHdrInternal(int32_t bitDepth, int32_t width, int32_t height);
  void makeMergedStats(int32_t bitDepth, int32_t width, int32_t height);
  void makeSamplingStats(int32_t bitDepth, int32_t width, int32_t height);

  SAeParamArea* m_psArea[4];
};

// The sensor's calibration exposure-time function, one per sensor model.
using CalcExpTimeFunc = float (*)(const void* record, int32_t a, int32_t b);

// Dual-camera calibration of the module records (ae_calibration.h).
// 1 when a record's timing, exposure and level words are usable, else 0.
int32_t checkCalibrationRecord(const SAeCalRecord* r);
// Sensitivity of the second record relative to the first on sensor s; 1.0
// when a time or a level is zero or the sensor has no exposure-time function.
float calcSensitivityRatio(const SAeCalRecord* second, const SAeCalRecord* first, eDualSensor s);
// Exposure time of a record, one variant per sensor model; 0.0 (logged) when
// its timing values are invalid.
namespace Wide {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b);
}
namespace Tele {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b);
}
namespace SuperWide {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b);
}

// Header and points of one EV program (176 bytes).
struct SEvpBody {
  SEvpTableHeader header;
  SEvpPoint points[CEvProgram::kMaxPoints];
};
static_assert(sizeof(SEvpBody) == 176);

class CSceneKeeper : public CSingleton<CSceneKeeper> {
 public:
  static constexpr int32_t kStatusNoScene = 4;
  static const SEvpSceneHeader tempEvpDataHeader;

  // The seven tables of a scene record, resolved.
  struct SUnpackedEvp {
    const uint16_t* tables[CEvProgram::kTables];
  };

  void Initialize();
  // Binds a configuration after checking its scene records; refused data
  // (status 4) leaves the sensor's binding as it was.
  int32_t SetDataAddress(const SAeConfigData* config, eDualSensor s);
  int32_t SetScene(uint32_t scene, eDualSensor s);
  int32_t GetSceneQty() const;
  uint32_t GetDataVersion() const;
  uint32_t GetSceneNumber() const;
  const uint16_t* GetRgbCoeff(eDualSensor s) const;
  const int16_t* GetWBnormalizedTargetDiff_Y(eDualSensor s) const;
  // Chosen by the sensor inside the library, never read from the record.
  CalcExpTimeFunc GetcalcExpTimefunc(eDualSensor s) const;
  const SAeConfigData* GetConfigfunc(eDualSensor s) const;
  CEvProgram* MakeEvProgram(uint32_t type, eDualSensor s);
  SEvpBody GetCurrentEvpBody(uint32_t type, eDualSensor s) const;
  // Record walk: {length, pointer} of scene record index of an EV-program
  // table; false when the data holds no such record.
  static bool getSceneEvp(SS16Table* out, const SS16Table& table, uint32_t index);
  // Table resolution of one scene record.
  static void unpackEvp(SUnpackedEvp* evp, const SS16Table& record);
  // Whether EV-program data is safe to walk: scenes present, every record
  // inside the data, every table inside its record with at most 20 points and
  // a first table present.
  static bool IsValidEvpData(const SS16Table& table);

  // The current sensor's, for the code both AE libraries share.
  SAeSceneArea* CurrentArea() const { return m_psArea[kCurrent]; }

  SAeSceneArea* m_psArea[4];
};

// RGB-to-Y coefficients of the internal statistics: the current sensor's
// configuration.
inline const uint16_t* MergeCoefficients() {
  const CSceneKeeper* k = CSceneKeeper::GetInstance();
  return k ? k->GetRgbCoeff(kCurrent) : nullptr;
}

class CContext : public CSingleton<CContext> {
 public:
  void Constructor();
  void SensorConstructor(eDualSensor s);
  void ChangeCurrent();
  void UpdateParameter();
  void Initialize();
  void SensorInitialize(eDualSensor s);
  void ReInitialize();
  void InitialFlashStaticsInfo(eDualSensor s);
  CState::EId GetCurrentState() const;
  void ChangeState(CState::EId id);
  int32_t Process();
  void Start();
  void Stop();
  void Flash(EFlashSeq seq);
  void ChangeFlashState(EFlashSeq seq);
  EFlashState GetZornaFlashState() const;
  void SetZornaFlashState(EFlashState f);
  void SetExposureDiagram(EExpDiagram d);
  EExpDiagram GetExposureDiagram() const;
  void SetExposureDiagram(EExpDiagram d, eDualSensor s) {
    if (CState* st = m_pcState[s]) st->m_values.expDiagram = d;
  }
  EExpDiagram GetExposureDiagram(eDualSensor s) const {
    const CState* st = m_pcState[s];
    return static_cast<EExpDiagram>(st ? st->m_values.expDiagram : 0);
  }
  void SetShootingMode(int32_t m, eDualSensor s);
  uint16_t GetShootingMode(eDualSensor s) const;
  int32_t* GetColorChartData() const;
  int32_t* GetDynamicRangeChartData() const;
  uint16_t GetLowContrastDetectionData() const;
  bool IsSeamlessHdr() const;
  bool IsRealLLHDR() const;
  uint32_t GetFaceDetectionInfo() const;
  SExposureFactors* GetDebugExposureFactorsByExternalTargetEv(int16_t target, int32_t evpType);

  // Exposure factors of the EVs the state machine holds.
  SExposureFactors* GetExpFactor(int32_t type, int32_t evpType);
  SExposureFactors* CalcLiveviewExposureFactors(int32_t evpType, eDualSensor s);
  void SeedRtHdrSets(CState* st, CExposure& main, CExposure& sh, CExposure& lg, eDualSensor s);
  SExposureFactors* CalcStillExposureFactors(int32_t evpType);
  SExposureFactors* CalcStillExposureFactors_SpecificCamID(int32_t evpType, eDualSensor s);
  SExposureFactors* CalcPreFlashExposureFactors();
  SExposureFactors* CalcNoFlashExposureFactors();
  void getEvChangeNoFlashExposureFactors(int16_t delta);
  SExposureFactors* FlashExposureFactors(int32_t type);
  void FlashExposureFactorsNor(int32_t scalar);
  SExposureFactors* GetDebugExposureFactors(int32_t mode, int32_t evpType);
  SFlashCondition GetFlashCondition();

  // EXIF and units.
  uint32_t CalcuationExifExpTimeIso(const SExposureFactors* factors);
  static uint32_t ClipIso(uint32_t iso);
  uint32_t Sv2StdIso(int16_t sv, bool clip, eDualSensor s);
  uint32_t ProperEv2Lux(int16_t ev);
  uint32_t GetAverageY();

  // Scene services.
  int32_t CalcBvChanged();
  int32_t UpdateFlickerDetection(uint16_t type, uint32_t kind, int16_t hz);
  void SetPreviousFlickerData(uint16_t type, eDualSensor s);
  void SetDzoomSkipPatch(uint32_t value);
  void UpdateCaptureInfo();
  SExposureFactors* SetFlashInfo(int16_t a, int32_t value);
  int16_t GetCurrentScene_MinEv(eDualSensor s);
  int16_t GetCurrentScene_MinEv() { return GetCurrentScene_MinEv(kCurrent); }
  void ResetFrameBuffer(int16_t a, int16_t b, int16_t c, int32_t seed, eDualSensor s);
  void ResetMetadataModeChange(eDualSensor s);
  void ResetCaptureInfo(eDualSensor s);
  void ResetFrameBufferTouchAe();
  void SyncWideTeleBuffer(EDualBufferSync d);
  int16_t ConvSpeedCtrlSelectFaceDeltaEv(SAeEntry* entry, int16_t delta, SSubjectInfo* face1,
                                         SSubjectInfo* face2);
  void ConvSpeedCtrlChangeConvSpeed(SControlProperty* control, int16_t ev, int16_t raw);
  int16_t ConvConceptCtrlForHighZoom(int16_t a, int16_t b);

  CState* Current() const { return m_pcState[kCurrent]; }
  SAeDebugInfo* CurrentDebugInfo() const { return m_psDebugInfo[kCurrent]; }

  CState* m_pcState[4];
  SAeDebugInfo* m_psDebugInfo[4];
  SAeDebugInfo m_sDebugInfo[3];
  SMeteringProperty* m_psMeteringProperty;
  SExposureProperty* m_psExposureProperty;
  SControlProperty* m_psControlProperty;
  SAeDebugInfo* m_psCurrentDebugInfo;
};

// Stores the sensor's exposure diagram and selects its scene; video 1 puts
// the metering into video mode.
void SetExpDiagram(EExpDiagram d, int video, eDualSensor s);

// The flash-mode word that QvAE_FlashMode_set keeps: the live-view factors'
// need-flash word.
inline int32_t& FlashModeWord(CState* st) {
  return st->m_values.exposure[CExposure::kLiveview].m_factors.needFlash;
}

}  // namespace QvAe

#include "shared/state_config.h"

namespace QvAe {

namespace State {

// The live view's exported helpers.
namespace CLiveview {
int32_t processFastAe(CState* st, int16_t a, int16_t b);
int16_t processNormalAe(CState* st, int16_t a, int16_t b, int16_t c, int16_t d);
int16_t processRtHdr(CState* st, bool fast);
int16_t processShortRtHdr(CState* st, int16_t delta, bool fast);
int16_t processLongRtHdr(CState* st, int16_t delta, bool fast);
void getRoiAverageLuminance(CState* st);
bool isNeedFusion(CState* st);
void calcIsNeedFusion(CState* st);
}  // namespace CLiveview

}  // namespace State

}  // namespace QvAe
