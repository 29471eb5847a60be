// Exported entries: lifecycle, resources, state machine, exposure values,
// camera selection, host hints and queries.
#include <cstring>
#include <new>

#include "ae_core/apex.h"
#include "ae_framework.h"
#include "build_info.h"
#include "qvae_api.h"
#include "shared/api_access.h"
#include "tuning/tuning.h"

using namespace QvAe;
using namespace QvAe::Api;

namespace {

// Sensor-addressed forms of the entry guards.
SAeProperty* Property(eDualSensor s) {
  // Null until both the parameter keeper and the context exist, so entries that return this
  // pointer directly need no further test.
  CParamKeeper* pk = CParamKeeper::GetInstance();
  return pk && Ctx() ? pk->GetAeProperty(s) : nullptr;
}

// A missing context and an unset state slot both come back as null, which lets the hint and query
// entries below get by with one check.
SStateValues* Values(eDualSensor s) {
  CContext* c = Ctx();
  CState* st = c ? c->m_pcState[s] : nullptr;
  return st ? &st->m_values : nullptr;
}

// Binds the built-in configuration and property of a camera to its sensor.
int32_t BindBuiltIn(EDualCamID id) {
  // Precondition: the singletons exist, because the property is written through without a null
  // test; both callers make sure of that first.
  const eDualSensor s = ToSensor(id);
  *Property(s) = GetAeProperty(id);
  return Scenes()->SetDataAddress(GetAeConfigData(id), s);
}

// Points the property image's metering table slots 1..6 and 8 at the
// image's seven embedded tables.
void FixPropertyTables(SAeTuningData* data) {
  // The indices are zero-based and skip one slot: i = 5 fills tables[5], i = 6 fills tables[7],
  // and tables[6] keeps what it had.
  static constexpr int kSlots[7] = {0, 1, 2, 3, 4, 5, 7};
  for (int i = 0; i < 7; ++i) {
    SS16Table& slot = data->property.metering.tables[kSlots[i]];
    slot.count = data->tables[i].count;
    // The slot points into the image and holds no copy of the values, so the image must outlive
    // every property that carries these pointers.
    slot.data = data->tables[i].values;
  }
}

uint64_t PackCoeff(uint16_t a, uint16_t b, uint16_t c) {
  // Bits 0 to 15 hold a, 16 to 31 hold b, 32 to 47 hold c, and the top 16 stay zero. Each value is
  // widened before its shift, since shifting a promoted 32-bit int by 32 is undefined.
  return uint64_t{a} | (uint64_t{b} << 16) | (uint64_t{c} << 32);
}

// Coefficients of a sensor scaled to a sum of 256, packed.
uint64_t Scaled256Coeff(eDualSensor s) {
  const uint16_t* c = Scenes() ? Scenes()->GetRgbCoeff(s) : nullptr;
  if (c == nullptr) return 0;
  // Red and blue are truncated and green takes the remainder, so the three always add up to 256
  // and c[1] is not read. For example c[0] = 613 and c[2] = 233 give 76 and 29, which leaves 151
  // for green.
  const uint16_t r = c[0] / 8, b = c[2] / 8;
  return PackCoeff(r, static_cast<uint16_t>(256 - r - b), b);
}

}  // namespace

// ---- Lifecycle, resources and tuning ----

int32_t QvAeResource_Init(uint64_t bufferAddress, uint64_t bufferSize) {
  // The order matters: Initialize is called on the resource manager instance, so the singletons
  // must be created first, and the binding loop needs both steps done.
  if (!CreateSingletons()) return 1;
  if (CResourceManager::GetInstance()->Initialize(bufferAddress, bufferSize) != 0) return 1;
  int32_t status = 0;
  for (EDualCamID id : {kCamWide, kCamTele, kCamSuperWide}) status = BindBuiltIn(id);
  return status;
}

int32_t QvAeResourceSetTuningData(int32_t id) {
  if (!Ctx()) return CSceneKeeper::kStatusNoScene;
  // An id other than tele or super-wide falls back to the wide camera, so the cast never produces
  // an unlisted camera.
  return BindBuiltIn(id == kCamTele || id == kCamSuperWide ? static_cast<EDualCamID>(id) : kCamWide);
}

int32_t QvAeResource_SetConfigData(uint64_t config) {
  if (!Ctx()) return CSceneKeeper::kStatusNoScene;
  // The host passes the configuration's address as an integer. Only the configuration is bound
  // here; the sensor's property stays as it is.
  return Scenes()->SetDataAddress(reinterpret_cast<const SAeConfigData*>(config), kCurrent);
}

int32_t QvAe_SetAeTuningData(SAeTuningData* data) {
  if (!Ctx() || data == nullptr) return CSceneKeeper::kStatusNoScene;
  // The table slots must be resolved before the binding, because SetDataAddress checks the scene
  // records that are reached through them.
  QvAe_SetWrapperAeConfig(&data->wrapper);
  const int32_t status = Scenes()->SetDataAddress(&data->wrapper.config, kCurrent);
  // Refused data leaves the sensor's tuning as it was, property included.
  if (status != 0) return status;
  // This has to precede the property copy, so that the sensor's property receives table pointers
  // that already refer to the image.
  FixPropertyTables(data);
  *Property() = data->property;
  return status;
}

// Resolves the tables in place: w.slot and w.at are byte offsets from the start of the image. The
// table values are not copied, so the image must stay in memory while its configuration is bound.
void QvAe_SetWrapperAeConfig(SWrapperAeConfig* image) {
  if (image == nullptr) return;
  uint8_t* base = reinterpret_cast<uint8_t*>(image);
  for (const SWrapperSlot& w : kWrapperSlots) {
    SS16Table* slot = reinterpret_cast<SS16Table*>(base + w.slot);
    // A stored table is its count followed by its values: with w.at = 100 the count is read at
    // byte 100 and the values start at byte 102. memcpy keeps the read valid when the offset is
    // not aligned.
    std::memcpy(&slot->count, base + w.at, sizeof slot->count);
    slot->data = reinterpret_cast<const int16_t*>(base + w.at + 2);
  }
}

// Binds nothing to a sensor, but does modify the image by resolving its slots. The returned
// property still points into the image's tables; a null image gives a zeroed property.
SAeProperty QvAe_GetWrapperAeProperty(SAeTuningData* image) {
  if (image == nullptr) return SAeProperty{};
  QvAe_SetWrapperAeConfig(&image->wrapper);
  FixPropertyTables(image);
  return image->property;
}

// Generates nothing and answers a fixed status, the same number as CSceneKeeper::kStatusNoScene.
int32_t QvAe_GenerateAeTuningFile() { return 4; }

uint32_t QvAeResource_GetConfigDataVersion() { return Ctx() ? Scenes()->GetDataVersion() : 0; }

uint32_t QvAeLibGetVersion() { return kLibVersion; }

// Gives the same record that BindBuiltIn writes, not a snapshot, so a later binding shows through
// a pointer the host has kept.
SAeProperty* QvAeResource_GetAeProperty_SpecificCamID(EDualCamID id) {
  return Ctx() ? Property(ToSensor(id)) : nullptr;
}

// ---- State machine and flash ----

SFlashCondition QvAeResource_GetFlashCon_MainFlash() {
  CContext* c = Ctx();
  return c ? c->GetFlashCondition() : SFlashCondition{};
}

// The current-sensor entry always gives the nominal (clipped) ISO, the one
// the EXIF reports, whatever the host passes; the sensor-addressed entry
// passes the host's clip flag on.
uint32_t QvAeResource_Sv2stdISO(int32_t sv, int32_t /*clip*/) {
  CContext* c = Ctx();
  return c ? c->Sv2StdIso(static_cast<int16_t>(sv), true, kCurrent) : 0;
}


int32_t QvAeGet_AeState() { return Ctx() ? Ctx()->GetCurrentState() : CState::kNone; }

// ---- Exposure values ----

SExposureFactors* QvAeResource_GetValue(uint16_t type, uint16_t evpType) {
  CContext* c = Ctx();
  return c ? c->GetExpFactor(type, evpType) : nullptr;
}

SExposureFactors* QvAeResource_GetValue_SpecificCamID(uint16_t evpType, EDualCamID id) {
  CContext* c = Ctx();
  return c ? c->CalcLiveviewExposureFactors(evpType, ToSensor(id)) : nullptr;
}

SExposureFactors* QvAeResource_GetValue_Still_SpecificCamID(uint16_t evpType, EDualCamID id) {
  CContext* c = Ctx();
  return c ? c->CalcStillExposureFactors_SpecificCamID(evpType, ToSensor(id)) : nullptr;
}

SExposureFactors* QvAeResource_GetValueDbgOnly(int32_t evpType, int32_t mode) {
  CContext* c = Ctx();
  // The host's order is program type then mode, while the context takes the mode first; both are
  // int32_t, so the compiler would not notice a swap.
  return c ? c->GetDebugExposureFactors(mode, evpType) : nullptr;
}

SExposureFactors* QvAeResource_GetValueDbgOnlyByExternalTargetEv(int32_t evpType,
                                                                 int32_t targetEv) {
  CContext* c = Ctx();
  // The target is narrowed to 16 bits and, unlike in the host's signature, goes before the program
  // type.
  return c ? c->GetDebugExposureFactorsByExternalTargetEv(static_cast<int16_t>(targetEv), evpType)
           : nullptr;
}

SExposureFactors* QvAeResource_FlashGetValue(int32_t type) {
  CContext* c = Ctx();
  return c ? c->FlashExposureFactors(type) : nullptr;
}

uint32_t QvAeResource_Sv2stdISO_SpecificCamID(int16_t sv, uint32_t clip, EDualCamID id) {
  CContext* c = Ctx();
  return c ? c->Sv2StdIso(sv, clip != 0, ToSensor(id)) : 0;
}

// ---- Camera, buffers and services ----

void QvAeCamera_Select(uint32_t id) {
  if (Ctx()) CResourceManager::GetInstance()->Select(id);
}

void QvAeCamera_BufferSync(EDualBufferSync direction) {
  if (CContext* c = Ctx()) c->SyncWideTeleBuffer(direction);
}

// The current-sensor entry always seeds the buffers from the host's EVs (a
// camera switch onto this sensor); the sensor-addressed entry passes the
// host's seed flag on, and without it takes the sensor's own EVs.
void QvAeFrameBuffer_Reset(int16_t a, int16_t b, int16_t c, int32_t /*seed*/) {
  if (CContext* x = Ctx()) x->ResetFrameBuffer(a, b, c, 1, kCurrent);
}

void QvAeFrameBuffer_Reset_SpecificCamID(int16_t a, int16_t b, int16_t c, int32_t seed,
                                         EDualCamID id) {
  if (CContext* x = Ctx()) x->ResetFrameBuffer(a, b, c, seed, ToSensor(id));
}

void QvAeFrameBuffer_TAE_Reset() {
  if (CContext* c = Ctx()) c->ResetFrameBufferTouchAe();
}

void QvAeMetadataModeChangeReset() {
  if (CContext* c = Ctx()) c->ResetMetadataModeChange(kCurrent);
}

void QvAeSet_previousFlickerData_SpecificCamID(uint16_t type, EDualCamID id) {
  if (CContext* c = Ctx()) c->SetPreviousFlickerData(type, ToSensor(id));
}

void QvAeSet_DZoomSkipPatch(uint32_t value) {
  if (CContext* c = Ctx()) c->SetDzoomSkipPatch(value);
}

SExposureFactors* QvAeSet_FlashInfo(int16_t a, int32_t value) {
  CContext* c = Ctx();
  return c ? c->SetFlashInfo(a, value) : nullptr;
}

// Ignores the index and changes no state.
void QVAESet_SetBinChangerIndex(int32_t) {}

void QvAeTouchAeResult(int32_t flag) {
  if (SStateValues* v = Values()) v->touchAeResult = flag != 0;
}

// ---- Host hints ----

void QvAe_SetCameraClientAppInfo(int32_t id, int32_t value) {
  SStateValues* v = Values();
  if (v == nullptr) return;
  v->clientAppId = id;
  v->clientAppValue = value;
  // Only the value is mirrored into the debug record, not the id. The early return above must stay
  // ahead of this line, since Debug() is dereferenced untested.
  Debug()->cameraClientAppValue = value;
}

void QvAe_SetVideoOpimizerEnable(int32_t enable) {
  if (SStateValues* v = Values()) v->videoOptimizerEnable = enable;
}

void QvAe_SetHighResCaptureMode_SpecificCamID(int32_t mode, EDualCamID id) {
  if (SStateValues* v = Values(ToSensor(id))) v->highResCaptureMode = mode;
}

void QvAe_SetMoonInfo(uint64_t first, uint64_t second) {
  // Both words are stored together or, without a state, both are dropped.
  if (SStateValues* v = Values()) {
    v->moonInfo[0] = first;
    v->moonInfo[1] = second;
  }
}

// ---- Queries ----

int32_t* QvAeGet_ExposureMode() {
  SAeProperty* p = Ctx() ? Property() : nullptr;
  // The host gets the address of the property's own field, so it sees later changes and could also
  // write the mode through it.
  return p ? &p->exposure.exposureMode : nullptr;
}

int32_t* QvAeGet_FlickerCompensationMode() {
  SAeProperty* p = Ctx() ? Property() : nullptr;
  return p ? &p->exposure.flickerMode : nullptr;
}

int32_t* QvAeGet_IsDynamicRangeChart() {
  SStateValues* v = Values();
  return v ? &v->dynamicRangeChartData : nullptr;
}

uint16_t QvAeGet_IsLowContrastCondition() {
  SStateValues* v = Values();
  return v ? v->lowContrast : 0;
}

int32_t QvAeGet_IsNeedDualFusion() {
  SStateValues* v = Values();
  if (v == nullptr) return 0;
  // This query has a side effect: each call also records the answer in the debug record.
  Debug()->dualFusionNeeded = v->dualFusion;
  return v->dualFusion;
}

uint8_t QvAeGet_MotionDet() {
  SStateValues* v = Values();
  return v ? v->motionFlag : 0;
}

int32_t QvAeGet_IsSeamlessHdr() {
  SStateValues* v = Values();
  // Only the exact value 1 counts as seamless HDR; other nonzero values answer 0, unlike the real
  // LLHDR query below, which accepts any nonzero value.
  return v && v->seamlessHdr == 1 ? 1 : 0;
}

int32_t QvAeGet_IsRealLLHDR() {
  SStateValues* v = Values();
  return v && v->realLlHdr ? 1 : 0;
}

// Defines one exported getter that reads a single state field and converts it to the given type,
// or answers zero when there is no state.
#define QVAE_VALUE_QUERY(name, type, field) \
  type name() {                             \
    SStateValues* v = Values();             \
    return v ? v->field : type{};           \
  }

QVAE_VALUE_QUERY(QvAeGet_LLHDR_EvCompensation, uint16_t, llHdrEvComp)
QVAE_VALUE_QUERY(QvAeGet_LLHDR_Base_EvCompensation, uint16_t, llHdrBaseEvComp)
QVAE_VALUE_QUERY(QvAeGet_MFHDR_PLUS_EvCompensation, uint16_t, mfHdrPlusEvComp)
QVAE_VALUE_QUERY(QvAeGet_MFHDR_MINUS_EvCompensation, uint16_t, mfHdrMinusEvComp)
QVAE_VALUE_QUERY(QvAeGet_MFHDR_Base_EvCompensation, uint16_t, mfHdrBaseEvComp)
QVAE_VALUE_QUERY(QvAeGet_FaceToneWeight, uint16_t, faceToneWeight)
QVAE_VALUE_QUERY(QvAeGet_DarkSceneWeight, uint16_t, darkSceneWeight)
QVAE_VALUE_QUERY(QvAeGet_BrightObjCaptureWeight, uint16_t, brightObjCaptureWeight)
QVAE_VALUE_QUERY(QvAe_GetVideoOpimizerEnable, int32_t, videoOptimizerEnable)
QVAE_VALUE_QUERY(QvAe_GetVideoOptimizerDeltaEv, int16_t, videoOptimizerDeltaEv)

uint32_t QvAeGet_faceLuminanceInfo() { return Ctx() ? Ctx()->GetFaceDetectionInfo() : 0; }

uint32_t QvAeGet_DZoomReg() {
  SAeProperty* p = Ctx() ? Property() : nullptr;
  const uint32_t zoom = p ? p->exposure.zoom : 0;
  // The register is inversely proportional to zoom: 0x190000 is 100 times 0x4000, so zoom 100
  // gives 0x4000 and zoom 200 gives 0x2000. Zoom 0 is answered like 100, which also avoids a
  // division by zero.
  return zoom == 0 ? 0x4000 : 0x190000 / zoom;
}

void QvAeGet_AverageY(uint16_t* out) {
  SInternalStats* st = Ctx() ? CParamKeeper::GetInstance()->GetInternalStats() : nullptr;
  // On this return the host's array is left untouched; otherwise out must have room for nine
  // values.
  if (out == nullptr || st == nullptr) return;
  // Splits 16 cells into bands of 5, 6 and 5, so the middle region is the largest with 36 cells
  // and each corner has 25.
  auto band = [](int i) { return i <= 4 ? 0 : (i <= 10 ? 1 : 2); };
  uint32_t sum[9] = {}, count[9] = {};
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      // Regions are numbered row by row: row 12, column 5 lies in bands 2 and 1 and so adds to
      // region 7.
      const int region = band(col) + 3 * band(row);
      sum[region] += st->y[row * 16 + col];
      ++count[region];
    }
  }
  // The mean is truncated, then divided by 16 with rounding: a mean of 1000 gives 1008 >> 4 = 63,
  // while 999 gives 62.
  for (int r = 0; r < 9; ++r)
    if (count[r]) out[r] = static_cast<uint16_t>(((sum[r] / count[r]) + 8) >> 4);
}

const uint16_t* QvAeGetRGB_Coeff() { return Ctx() ? Scenes()->GetRgbCoeff(kCurrent) : nullptr; }

// Packs the current sensor's coefficients unscaled, whereas the tele and super-wide queries below
// return theirs scaled to a sum of 256.
uint64_t QvAe_Change_RGBcoef_Target_BaseISO() {
  const uint16_t* c = QvAeGetRGB_Coeff();
  return c ? PackCoeff(c[0], c[1], c[2]) : 0;
}

uint64_t QvAeGet_TeleRGBcoeff() { return Ctx() ? Scaled256Coeff(kTele) : 0; }

uint64_t QvAeGet_UWRGBcoeff() { return Ctx() ? Scaled256Coeff(kSuperWide) : 0; }

uint16_t QvAeConvert_RGB2Y(uint16_t r, uint16_t g, uint16_t b) {
  const uint16_t* c = QvAeGetRGB_Coeff();
  if (c == nullptr) return 0;
  // The shift divides by 2048, so weights with that sum keep grey unchanged: 1000 in all three
  // channels gives 1000. The fraction is truncated.
  return static_cast<uint16_t>((uint32_t{r} * c[0] + uint32_t{g} * c[1] + uint32_t{b} * c[2]) >> 11);
}
