// The four singletons of the rear AE library: resource manager (the host
// buffer and the current sensor), parameter keeper, scene keeper and context.
#pragma once

#include <cstdint>

#include "ae_blocks.h"
#include "ae_core/ae_types.h"
#include "ae_core/memory_pool.h"

namespace QvAe {

// Process-wide instance pointer of a singleton class.
template <typename T>
class CSingleton {
 public:
  static T* GetInstance() { return m_pcInstance; }
  static void SetInstance(T* p) { m_pcInstance = p; }
  static void DeleteInstance() {
    delete m_pcInstance;
    m_pcInstance = nullptr;
  }

 private:
  static inline T* m_pcInstance = nullptr;
};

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
  // Rebuilds the internal statistics for bit depths 10, 12 and 14.
  void GetAeEntryRtHdrInternal(int32_t bitDepth, int32_t width, int32_t height);
  void makeMergedStats(int32_t bitDepth, int32_t width, int32_t height);
  void makeSamplingStats(int32_t bitDepth, int32_t width, int32_t height);

  SAeParamArea* m_psArea[4];
};

class CSceneKeeper : public CSingleton<CSceneKeeper> {
 public:
  static constexpr int32_t kStatusNoScene = 4;

  void Initialize();
  int32_t SetDataAddress(const SAeConfigData* config, eDualSensor s);
  int32_t SetScene(uint32_t scene, eDualSensor s);
  int32_t GetSceneQty() const;
  uint32_t GetDataVersion() const;
  uint32_t GetSceneNumber() const;
  const uint16_t* GetRgbCoeff(eDualSensor s) const;
  const int16_t* GetWBnormalizedTargetDiff_Y(eDualSensor s) const;
  const SAeConfigData* GetConfigfunc(eDualSensor s) const;

  SAeSceneArea* m_psArea[4];
};

class CContext : public CSingleton<CContext> {
 public:
  void Constructor();
  void ChangeCurrent();
  void UpdateParameter();
  void Initialize();
  void ReInitialize();
  CState::EId GetCurrentState() const;
  int32_t Process();
  void Start();
  void Stop();
  void ChangeFlashState(EFlashSeq seq);
  EFlashState GetZornaFlashState() const;
  void SetZornaFlashState(EFlashState f);
  uint32_t GetFaceDetectionInfo() const;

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

}  // namespace QvAe
