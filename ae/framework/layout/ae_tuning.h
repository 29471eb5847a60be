// Tuning layouts of the rear AE library: the AE property, the configuration
// data and the per-sensor scene area. Host-visible byte layouts (the host may
// supply its own configuration and property images).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ae_core/ae_types.h"
#include "ae_records.h"

struct SExposureProperty {
  int16_t manualAv;
  int16_t manualTv;
  int16_t manualSv;
  uint8_t reserved6[2];
  int32_t manualIsoFlag;
  int32_t exposureMode;  // EExposureMode
  int32_t flashMode;
  int32_t flickerMode;   // 0 off, 1 50 Hz, else 60 Hz
  int32_t antiShake;
  int32_t video;
  int16_t svOffset;
  uint8_t reserved34[2];
  int32_t evCompTableFlag;
  int32_t rtHdrFastAe;
  uint16_t zoom;  // ratio x 100
  int16_t manualExpDifference;
  int32_t longShutter;
  int32_t frameRateLimitEnable;
  int32_t frameRateMin;  // 1/256 fps
  int32_t frameRateMax;
  int16_t frameRateMinTvLimit;  // -32767 = none
  uint8_t reserved66[6];
};
static_assert(sizeof(SExposureProperty) == 72);
static_assert(offsetof(SExposureProperty, manualIsoFlag) == 8);
static_assert(offsetof(SExposureProperty, exposureMode) == 12);
static_assert(offsetof(SExposureProperty, flashMode) == 16);
static_assert(offsetof(SExposureProperty, flickerMode) == 20);
static_assert(offsetof(SExposureProperty, antiShake) == 24);
static_assert(offsetof(SExposureProperty, video) == 28);
static_assert(offsetof(SExposureProperty, svOffset) == 32);
static_assert(offsetof(SExposureProperty, evCompTableFlag) == 36);
static_assert(offsetof(SExposureProperty, rtHdrFastAe) == 40);
static_assert(offsetof(SExposureProperty, zoom) == 44);
static_assert(offsetof(SExposureProperty, manualExpDifference) == 46);
static_assert(offsetof(SExposureProperty, longShutter) == 48);
static_assert(offsetof(SExposureProperty, frameRateLimitEnable) == 52);
static_assert(offsetof(SExposureProperty, frameRateMin) == 56);
static_assert(offsetof(SExposureProperty, frameRateMax) == 60);
static_assert(offsetof(SExposureProperty, frameRateMinTvLimit) == 64);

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
  int16_t hdrAutoSpeed;
  uint8_t reserved26[6];
};
static_assert(sizeof(SControlProperty) == 32);
static_assert(offsetof(SControlProperty, hdrAutoSpeed) == 24);

struct SMeteringProperty {
  int32_t meteringMode;  // EMeteringMode
  int32_t previousMeteringMode;
  int16_t targetLevel;      // in use, log2 1/256 EV
  int16_t baseTargetLevel;
  int32_t faceDetectionMode;
  int32_t switches[12];     // histogram, keep host Bv (1), ..., touch AE (6), ...
  SS16Table tables[8];      // the eighth: 16 x 16 zoom class table
  int32_t rtHdrThisFrame;
  int32_t rtHdrMode;
  int32_t hdrAutoThisFrame;
  int32_t hdrAutoState[5];
};
static_assert(sizeof(SMeteringProperty) == 224);

struct SAeProperty {
  SExposureProperty exposure;
  SControlProperty control;
  SMeteringProperty metering;
};
static_assert(sizeof(SAeProperty) == 328);
static_assert(offsetof(SAeProperty, control) == 72);
static_assert(offsetof(SAeProperty, metering) == 104);
static_assert(offsetof(SAeProperty, metering.targetLevel) == 112);
static_assert(offsetof(SAeProperty, metering.baseTargetLevel) == 114);
static_assert(offsetof(SAeProperty, metering.faceDetectionMode) == 116);
static_assert(offsetof(SAeProperty, metering.switches) == 120);
static_assert(offsetof(SAeProperty, metering.switches[1]) == 124);
static_assert(offsetof(SAeProperty, metering.switches[6]) == 144);
static_assert(offsetof(SAeProperty, metering.tables) == 168);
static_assert(offsetof(SAeProperty, metering.tables[7]) == 280);
static_assert(offsetof(SAeProperty, metering.rtHdrThisFrame) == 296);
static_assert(offsetof(SAeProperty, metering.rtHdrMode) == 300);
static_assert(offsetof(SAeProperty, metering.hdrAutoThisFrame) == 304);
static_assert(offsetof(SAeProperty, metering.hdrAutoState) == 308);

// Algorithm tuning block of the configuration (metering tables and scalars).
struct SAlgorithmConfig {
  SS16Table tables[12];
  SS16Table classWeights;  // 14 entries, ROI luminance
  SS16Table table118;
  SS16Table table128;
  SS16Table evCompTable1;  // 51 entries
  SS16Table evCompTable2;  // 51 entries (diagram 34)
  SS16Table table158;
  SS16Table table168;
  int16_t scalars[4];
  SS16Table tables180[6];
};
static_assert(sizeof(SAlgorithmConfig) == 408);

struct SAeConfigData {
  uint32_t version;
  uint32_t zero4;
  SS16Table meteringPatch[3];  // 256-entry tables; ring map; patch class map
  SS16Table spare38;
  SAlgorithmConfig algorithm;
  int16_t decision[37];
  uint8_t unmirrored[6];
  SS16Table sevenEntry[2];
  SS16Table flicker50;
  SS16Table flicker60;
  SS16Table evpData;  // scene records, count in u16 units
  uint16_t rgbCoeffFirst[3];
  uint16_t rgbCoeff[3];  // used by the library, sum 2048
  int16_t wbNormalizedTargetDiffY;
  uint8_t reserved28E[2];
  uint64_t calcExpTimeFunc;  // kept for the layout; the library never calls it
};
static_assert(sizeof(SAeConfigData) == 664);
static_assert(offsetof(SAeConfigData, meteringPatch) == 0x008);
static_assert(offsetof(SAeConfigData, spare38) == 0x038);
static_assert(offsetof(SAeConfigData, algorithm) == 0x048);
static_assert(offsetof(SAeConfigData, algorithm.classWeights) == 0x108);
static_assert(offsetof(SAeConfigData, algorithm.evCompTable1) == 0x138);
static_assert(offsetof(SAeConfigData, algorithm.evCompTable2) == 0x148);
static_assert(offsetof(SAeConfigData, algorithm.scalars) == 0x178);
static_assert(offsetof(SAeConfigData, algorithm.tables180) == 0x180);
static_assert(offsetof(SAeConfigData, decision) == 0x1E0);
static_assert(offsetof(SAeConfigData, unmirrored) == 0x22A);
static_assert(offsetof(SAeConfigData, sevenEntry) == 0x230);
static_assert(offsetof(SAeConfigData, flicker50) == 0x250);
static_assert(offsetof(SAeConfigData, flicker60) == 0x260);
static_assert(offsetof(SAeConfigData, evpData) == 0x270);
static_assert(offsetof(SAeConfigData, rgbCoeffFirst) == 0x280);
static_assert(offsetof(SAeConfigData, rgbCoeff) == 0x286);
static_assert(offsetof(SAeConfigData, wbNormalizedTargetDiffY) == 0x28C);
static_assert(offsetof(SAeConfigData, calcExpTimeFunc) == 0x290);

namespace QvAe {

// One EV program of the selected scene, loaded for use.
class CEvProgram : public SEvProgramData {
 public:
  enum eType : uint32_t {};

  // Av, Tv and Sv for the target EV ev (plus the Sv offset of sensor s); the
  // under and over flags mark a target at or past the program's ends.
  void GetExposureFactors(SExposureFactors* factors, int16_t ev, eDualSensor s) const;
  // Rewrites of the loaded points for the manual exposure modes.
  void SetManualSv(int16_t sv, eDualSensor s);
  void SetManualTv(int16_t tv);
  void SetManualTv(int16_t tv, eDualSensor) { SetManualTv(tv); }
  void SetManualSvTv(int16_t sv, int16_t tv, eDualSensor s);
  void SetManualAv(int16_t av);
  void SetManualAv(int16_t av, eDualSensor) { SetManualAv(av); }
  // Lowers the Tv around an aperture step the previous frame sat on.
  void ApplyHysterisys(int16_t previousAv);
  void ApplyHysterisys(int16_t previousAv, eDualSensor) { ApplyHysterisys(previousAv); }
};
static_assert(sizeof(CEvProgram) == 256);

}  // namespace QvAe

// Per-sensor scene area: the bound configuration mirrored at its own offsets.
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
  uint8_t reserved900[4];
  const SAeConfigData* config;
};
static_assert(sizeof(SAeSceneArea) == 912);
static_assert(offsetof(SAeSceneArea, meteringPatch) == 0x008);
static_assert(offsetof(SAeSceneArea, decision) == 0x1E0);
static_assert(offsetof(SAeSceneArea, sevenEntry) == 0x230);
static_assert(offsetof(SAeSceneArea, sceneRecord) == 0x270);
static_assert(offsetof(SAeSceneArea, evProgram) == 0x280);
static_assert(offsetof(SAeSceneArea, sceneNumber) == 896);
static_assert(offsetof(SAeSceneArea, config) == 904);

// Host tuning images.
//
// A flat configuration image: the 664-byte configuration record with empty
// table slots, then each table as its u16 count followed by its values, at
// fixed offsets from the image start (kWrapperTableAt). QvAe_SetWrapperAeConfig
// points every slot at its table inside the image; the record's RGB
// coefficients, white-balance difference and the rest stay where the record
// has them, so the relocated image binds as a configuration. Its exposure-time
// word is never used as code.
struct SWrapperAeConfig {
  SAeConfigData config;
  uint8_t tables[4616 - 640];
};
static_assert(offsetof(SWrapperAeConfig, tables) == 664);

namespace QvAe {

struct SWrapperSlot {
  uint16_t slot;  // offset of the SS16Table in the record
  uint16_t at;    // offset of the table's count in the image
};

// Table layout of the image: the tables start right after the record and
// keep the spacing of the flat tuning image (four of 129 u16, twelve of 31,
// ...); the EV-program data is last and runs to the image's end.
inline constexpr uint16_t kWrapperShift = 664 - 640;
inline constexpr SWrapperSlot kWrapperSlots[] = {
    {0x008, 640 + kWrapperShift},  {0x018, 898 + kWrapperShift},
    {0x028, 1156 + kWrapperShift}, {0x038, 1414 + kWrapperShift},
    {0x048, 1672 + kWrapperShift}, {0x058, 1734 + kWrapperShift},
    {0x068, 1796 + kWrapperShift}, {0x078, 1858 + kWrapperShift},
    {0x088, 1920 + kWrapperShift}, {0x098, 1982 + kWrapperShift},
    {0x0A8, 2044 + kWrapperShift}, {0x0B8, 2106 + kWrapperShift},
    {0x0C8, 2168 + kWrapperShift}, {0x0D8, 2230 + kWrapperShift},
    {0x0E8, 2292 + kWrapperShift}, {0x0F8, 2354 + kWrapperShift},
    {0x108, 3380 + kWrapperShift}, {0x118, 3442 + kWrapperShift},
    {0x128, 3504 + kWrapperShift}, {0x138, 3566 + kWrapperShift},
    {0x148, 3688 + kWrapperShift}, {0x158, 3810 + kWrapperShift},
    {0x168, 3872 + kWrapperShift}, {0x180, 3934 + kWrapperShift},
    {0x190, 3996 + kWrapperShift}, {0x1A0, 4058 + kWrapperShift},
    {0x1B0, 4120 + kWrapperShift}, {0x1C0, 4182 + kWrapperShift},
    {0x1D0, 4244 + kWrapperShift}, {0x230, 4306 + kWrapperShift},
    {0x240, 4368 + kWrapperShift}, {0x250, 4430 + kWrapperShift},
    {0x260, 4492 + kWrapperShift}, {0x270, 4554 + kWrapperShift},
};

}  // namespace QvAe

// A property image with seven embedded metering tables and a configuration
// image.
struct SEmbeddedTable {
  uint16_t count;
  int16_t values[30];
};
static_assert(sizeof(SEmbeddedTable) == 62);

struct SAeTuningData {
  SAeProperty property;
  SEmbeddedTable tables[7];
  uint8_t reserved762[960 - 762];
  SWrapperAeConfig wrapper;
};
static_assert(offsetof(SAeTuningData, tables) == 328);
static_assert(offsetof(SAeTuningData, tables[6]) == 700);
static_assert(offsetof(SAeTuningData, wrapper) == 960);
