// The four singletons of the front AE library: resource manager (the host
// buffer and the one context block), parameter keeper, scene keeper and
// context. Names and members are the rear ones without a sensor argument.
#pragma once

#include <cstdint>

#include "ae_blocks.h"
#include "ae_core/ae_types.h"
#include "ae_core/memory_pool.h"
#include "ae_core/singleton.h"

namespace QvAe {

class CResourceManager : public CSingleton<CResourceManager> {
 public:
  // 0, or 1 when the buffer cannot hold the context block.
  int32_t Initialize(uint64_t address, uint64_t size);
  CState* GetContextInstance() const;
  SAeParamArea* GetParamKeeperInstance() const;
  SAeSceneArea* GetSceneKeeperInstance() const;

  CMemoryPool m_pool;
  SAeSensorBlock* m_psBlock;
};

class CParamKeeper : public CSingleton<CParamKeeper> {
 public:
  void Initialize();
  SAeProperty* GetAeProperty() const;
  SExposureProperty* GetExposureProperty() const;
  SControlProperty* GetControlProperty() const;
  SMeteringProperty* GetMeteringProperty() const;
  SAeEntry* GetAeEntry() const;
  SInternalStats* GetInternalStats() const;
  // Rebuilds the internal statistics for bit depths 10, 12 and 14.
  void GetAeEntryRtHdrInternal(int32_t bitDepth, int32_t width, int32_t height);
  void makeMergedStats(int32_t bitDepth, int32_t width, int32_t height);

  SAeParamArea* m_psArea;
};

class CSceneKeeper : public CSingleton<CSceneKeeper> {
 public:
  static constexpr int32_t kStatusNoScene = 4;

  void Initialize();
  // Binds a configuration; the scene is chosen by SetScene.
  int32_t SetDataAddress(const SAeConfigData* config);
  int32_t SetScene(uint32_t scene);
  int32_t GetSceneQty() const;
  uint32_t GetDataVersion() const;
  uint32_t GetSceneNumber() const;
  const uint16_t* GetRgbCoeff() const;
  const int16_t* GetWBnormalizedTargetDiff_Y() const;
  const SAeConfigData* GetConfigfunc() const;
  CEvProgram* MakeEvProgram(uint32_t type);

  SAeSceneArea* m_psArea;
};

// Three u16 returned by value.
struct SRgbCoeff {
  uint16_t c[3];
};

class CContext : public CSingleton<CContext> {
 public:
  void Constructor();
  void UpdateParameter();
  void Initialize();
  void ReInitialize();
  void InitialFlashStaticsInfo();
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

  // Exposure factors by value type (0 live view, 1 to 3 still, 4 pre-flash,
  // 5 no-flash); null for other types.
  SExposureFactors* GetExpFactor(int32_t type);
  SExposureFactors* GetDebugExposureFactors(int32_t type);
  SExposureFactors* CalcLiveviewExposureFactors();
  SExposureFactors* CalcStillExposureFactors(int32_t type);
  SExposureFactors* CalcPreFlashExposureFactors();
  SExposureFactors* CalcNoFlashExposureFactors(int32_t type);
  // Factors as they stand: still (1 to 3), pre-flash (4), no-flash (5),
  // no-flash still (6), else the live view.
  SExposureFactors* FlashExposureFactors(int32_t type);
  // Normalises the latched luminances to the no-flash exposure.
  void FlashExposureFactorsNor();
  int32_t CalcuationExifExpTimeIso(const SExposureFactors* factors);
  // EV compensation of the control property (1/256 EV).
  int16_t EvCompensation() const;
  // Flash scalar i of the scene area; 0 without one.
  static int16_t FlashScalar(int i);
  // Largest short-to-long target gap: flash scalars 33 + 35.
  static int16_t MaxShortLongGap();
  SFlashCondition* GetFlashCondition();
  uint32_t Sv2StdIso(int16_t sv, bool clip);
  int16_t GetCurrentScene_MinEv();
  bool CalcBvChanged();
  int32_t UpdateFlickerDetection(uint16_t kind, uint32_t source, int16_t frequency);
  void UpdateCaptureInfo();
  bool applyFaceDetSmoothFilter();
  bool applyFaceDetSmoothFilter_DxO();
  bool applyGyroStatusSmoothFilter();
  bool applyAeSettleSmoothFilter();
  int16_t ConvSpeedCtrlSelectFaceDeltaEv(const SAeEntry* entry, int16_t dEv, const SSubjectInfo* face0,
                                         const SSubjectInfo* face1);
  void ConvSpeedCtrlChangeConvSpeed(SControlProperty* control, int16_t ev, int16_t targetEv);
  int32_t ProperEv2Lux(int16_t ev);
  uint16_t GetAverageLuminance() const;
  uint16_t GetAverageLuminanceStopState() const;
  // The nominal ISO of a computed one.
  static uint32_t ClipIso(uint32_t iso);
  void ResetFrameBuffer(int16_t a, int16_t b, int16_t c, bool full);
  void ResetFrameBufferModeChange(int16_t ev, int16_t properEv, int16_t factorEv);
  void ResetFlashFrameBuffer(int16_t ev, int16_t shortEv, int16_t properEv, int16_t wbEv);

  // Linear luminance 2^(L / 256) of the last metering's log2 luminance L.
  uint32_t GetAverageY();

  // RGB-to-Y coefficients of the bound configuration.
  const uint16_t* GetRgb2Y_Coefficent() const;
  SRgbCoeff ChangeRgbCoefTargetBaseIso(float target, float baseIso);
  uint16_t Rgb2Y(uint16_t r, uint16_t g, uint16_t b);

  CState* Current() const { return m_pcState; }
  SAeDebugInfo* CurrentDebugInfo() const { return m_psDebugInfo; }

  CState* m_pcState;
  SAeDebugInfo* m_psDebugInfo;
  SAeDebugInfo m_sDebugInfo;
  SMeteringProperty* m_psMeteringProperty;
  SExposureProperty* m_psExposureProperty;
  SControlProperty* m_psControlProperty;
  SAeDebugInfo* m_psCurrentDebugInfo;
};
static_assert(sizeof(CContext) == 720);

// RGB-to-Y coefficients of the internal statistics, through the context.
inline const uint16_t* MergeCoefficients() {
  const CContext* c = CContext::GetInstance();
  return c ? c->GetRgb2Y_Coefficent() : nullptr;
}

// The built-in configuration and default AE property of the front sensor.
const SAeConfigData* GetAeConfigDataMain();
const SAeProperty& GetAePropertyMain();
// The rear getters by camera; the argument is not used.
const SAeConfigData* GetAeConfigData(EDualCamID id);
const SAeProperty& GetAeProperty(EDualCamID id);

// The flash-mode word that QvAE_FlashMode_set keeps.
inline int32_t& FlashModeWord(CState* st) { return st->m_values.flashMode; }

}  // namespace QvAe

#include "state_config.h"
