// Tuning layouts of the front AE library: the AE property (host-visible),
// the built-in configuration and the scene area that mirrors it. The front
// keeps the rear member names and drops the rear's zoom, exposure-difference,
// long-shutter and HDR-auto-speed words and four of the eight curve slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_core/ae_types.h"
#include "ae_core/host_records.h"
#include "ae_records.h"

struct SExposureProperty {
  int16_t manualAv;
  int16_t manualTv;
  int16_t manualSv;
  uint8_t reserved6[2];
  int32_t manualIsoFlag;  // EIsoSpeedMode, 1 = manual ISO in force
  int32_t exposureMode;   // EExposureMode
  int32_t flashMode;
  int32_t flickerMode;  // 1 50 Hz, 2 60 Hz
  int32_t antiShake;
  int32_t video;
  int16_t svOffset;
  uint8_t reserved34[2];
  int32_t evCompTableFlag;  // not read by the front
  int32_t rtHdrFastAe;      // the capture-mode word
  int32_t frameRateLimitEnable;
  int32_t frameRateMin;  // 1/256 fps
  int32_t frameRateMax;
  int16_t frameRateMinTvLimit;  // -32767 = none
  uint8_t reserved58[2];
};
static_assert(sizeof(SExposureProperty) == 60);
static_assert(offsetof(SExposureProperty, manualIsoFlag) == 8);
static_assert(offsetof(SExposureProperty, exposureMode) == 12);
static_assert(offsetof(SExposureProperty, flashMode) == 16);
static_assert(offsetof(SExposureProperty, flickerMode) == 20);
static_assert(offsetof(SExposureProperty, antiShake) == 24);
static_assert(offsetof(SExposureProperty, video) == 28);
static_assert(offsetof(SExposureProperty, svOffset) == 32);
static_assert(offsetof(SExposureProperty, rtHdrFastAe) == 40);
static_assert(offsetof(SExposureProperty, frameRateLimitEnable) == 44);
static_assert(offsetof(SExposureProperty, frameRateMin) == 48);
static_assert(offsetof(SExposureProperty, frameRateMax) == 52);
static_assert(offsetof(SExposureProperty, frameRateMinTvLimit) == 56);

struct SControlProperty {
  int16_t word72;
  int16_t convergenceSpeed;
  int16_t initialProperEv;
  int16_t evCompensation;
  int16_t word80;
  int16_t videoSpeed;
  int16_t word84;
  int16_t rtHdrShortSpeed;
  int16_t shortVideoSpeed;
  int16_t word90;
  int16_t longSpeed;
  int16_t longVideoSpeed;
  uint8_t reserved24[4];
};
static_assert(sizeof(SControlProperty) == 28);
static_assert(offsetof(SControlProperty, evCompensation) == 6);
static_assert(offsetof(SControlProperty, longVideoSpeed) == 22);

struct SMeteringProperty {
  int32_t meteringMode;  // EMeteringMode
  int32_t previousMeteringMode;
  int16_t targetLevel;  // in use, log2 1/256 EV
  int16_t baseTargetLevel;
  int32_t faceDetectionMode;
  // histogram (0), keep host Bv (1), WB target term (2), pass correction (3),
  // backlit (4), touch AE (6), colour iris (7), target-luminance curves (10)
  int32_t switches[12];
  SS16Table tables[4];  // the four target-luminance curves
  int32_t rtHdrThisFrame;
  int32_t rtHdrMode;
  int32_t hdrAutoThisFrame;
  int32_t hdrAutoState[3];  // HDR auto enable; diagram-2 video flag; unused
};
static_assert(sizeof(SMeteringProperty) == 152);

struct SAeProperty {
  SExposureProperty exposure;
  SControlProperty control;
  SMeteringProperty metering;
};
static_assert(sizeof(SAeProperty) == 240);
static_assert(offsetof(SAeProperty, control) == 60);
static_assert(offsetof(SAeProperty, control.convergenceSpeed) == 62);
static_assert(offsetof(SAeProperty, control.evCompensation) == 66);
static_assert(offsetof(SAeProperty, metering) == 88);
static_assert(offsetof(SAeProperty, metering.targetLevel) == 96);
static_assert(offsetof(SAeProperty, metering.faceDetectionMode) == 100);
static_assert(offsetof(SAeProperty, metering.switches) == 104);
static_assert(offsetof(SAeProperty, metering.switches[6]) == 128);
static_assert(offsetof(SAeProperty, metering.switches[7]) == 132);
static_assert(offsetof(SAeProperty, metering.switches[10]) == 144);
static_assert(offsetof(SAeProperty, metering.tables) == 152);
static_assert(offsetof(SAeProperty, metering.tables[3]) == 200);
static_assert(offsetof(SAeProperty, metering.rtHdrThisFrame) == 216);
static_assert(offsetof(SAeProperty, metering.hdrAutoThisFrame) == 224);
static_assert(offsetof(SAeProperty, metering.hdrAutoState) == 228);
static_assert(offsetof(SAeProperty, metering.hdrAutoState[1]) == 232);

// Algorithm tuning block of the configuration: twenty table slots and four
// scalars.
struct SAlgorithmConfig {
  SS16Table tables[20];
  int16_t scalars[4];
};
static_assert(sizeof(SAlgorithmConfig) == 328);

struct SAeConfigData {
  uint32_t version;
  uint32_t zero4;
  SS16Table meteringPatch[3];  // 256-entry tables; the third the patch class map
  SS16Table spare38;
  SAlgorithmConfig algorithm;
  int16_t decision[37];  // the flash scalars
  uint8_t unmirrored[6];
  SS16Table sevenEntry[2];
  SS16Table flicker50;
  SS16Table flicker60;
  SS16Table evpData;  // scene records, count in u16 units
  uint16_t rgbCoeffFirst[3];
  uint16_t rgbCoeff[3];  // used by the library, sum 2048
  int16_t wbNormalizedTargetDiffY;
  uint8_t reserved574[2];
};
static_assert(sizeof(SAeConfigData) == 576);
static_assert(offsetof(SAeConfigData, meteringPatch) == 8);
static_assert(offsetof(SAeConfigData, algorithm) == 72);
static_assert(offsetof(SAeConfigData, algorithm.scalars) == 392);
static_assert(offsetof(SAeConfigData, decision) == 400);
static_assert(offsetof(SAeConfigData, unmirrored) == 474);
static_assert(offsetof(SAeConfigData, sevenEntry) == 480);
static_assert(offsetof(SAeConfigData, flicker50) == 512);
static_assert(offsetof(SAeConfigData, flicker60) == 528);
static_assert(offsetof(SAeConfigData, evpData) == 544);
static_assert(offsetof(SAeConfigData, rgbCoeffFirst) == 560);
static_assert(offsetof(SAeConfigData, rgbCoeff) == 566);
static_assert(offsetof(SAeConfigData, wbNormalizedTargetDiffY) == 572);

namespace QvAe {

// One EV program of the selected scene, loaded for use.
class CEvProgram : public SEvProgramData {
 public:
  enum eType : uint32_t {};

  // Rewrites of the loaded points for the manual exposure modes.
  void SetManualTv(int16_t tv);
  void SetManualAv(int16_t av);
  // Lowers the Tv around an aperture step the previous frame sat on.
  void ApplyHysterisys(int16_t previousAv);
  void SetManualSv(int16_t sv);
  void SetManualSvTv(int16_t sv, int16_t tv);
  // Av, Tv and Sv along the loaded points for an EV, and the range flags.
  int32_t GetExposureFactors(SExposureFactors* f, int16_t ev) const;
};
static_assert(sizeof(CEvProgram) == 256);

}  // namespace QvAe

// The scene area: the bound configuration mirrored at its own offsets.
struct SAeSceneArea {
  uint32_t sceneQuantity;
  uint32_t clearedAtSelection;
  SS16Table meteringPatch[3];
  SS16Table spare38;
  SAlgorithmConfig algorithm;
  int16_t decision[37];
  uint8_t unmirrored[6];
  SS16Table sevenEntry[2];
  SS16Table flicker50;
  SS16Table flicker60;
  SS16Table sceneRecord;  // {length, pointer} of the selected scene record
  QvAe::CEvProgram evProgram;
  uint32_t sceneNumber;
  uint8_t reserved820[4];
  const SAeConfigData* config;
};
static_assert(sizeof(SAeSceneArea) == 832);
static_assert(offsetof(SAeSceneArea, meteringPatch) == 8);
static_assert(offsetof(SAeSceneArea, decision) == 400);
static_assert(offsetof(SAeSceneArea, sevenEntry) == 480);
static_assert(offsetof(SAeSceneArea, sceneRecord) == 544);
static_assert(offsetof(SAeSceneArea, evProgram) == 560);
static_assert(offsetof(SAeSceneArea, sceneNumber) == 816);
static_assert(offsetof(SAeSceneArea, config) == 824);
