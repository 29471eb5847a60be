// Dual-camera calibration: the factory flat-field records of the three rear
// modules give each sensor a sensitivity ratio (wide absolute, tele and
// super-wide relative to wide); the ratio of the current sensor becomes the
// Sv offset of its property, so that tele and super-wide exposures match the
// wide one.
#include <cstring>
#include <initializer_list>

#include "ae_access.h"
#include "ae_calibration.h"
#include "ae_core/ae_log.h"
#include "ae_core/apex.h"
#include "qvae_api.h"

namespace QvAe {

using namespace Access;

namespace {

// Sensor type factors of the stored ratio values (ratio x 50 x k / 256).
constexpr float kWideScale = 50.0f * 214.0f / 256.0f;  // 41.796875
constexpr float kTeleScale = 50.0f * 146.0f / 256.0f;
constexpr float kSuperWideScale = 50.0f * 225.0f / 256.0f;

// EXIF Sv offsets of tele and super-wide once calibration has run.
constexpr int16_t kTeleExifSvOffset = -206;
constexpr int16_t kSuperWideExifSvOffset = -47;

SAeCalRecord ReadRecord(const void* p) {
  SAeCalRecord r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

// The record of the block at a byte offset (the block may be unaligned).
SAeCalRecord RecordAt(const void* block, uint32_t at) {
  return ReadRecord(static_cast<const uint8_t*>(block) + at);
}

// Float to s16, truncated, saturating: a ratio from extreme factory values
// must not leave the debug slot's range.
int16_t SaturatedS16(float v) {
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

// Timing products are exact in 64 bits: the factory words are 16-bit, so
// three of them (times 16) overflow 32 bits.
int64_t W(const SAeCalRecord& r, int k) { return r.timing[k]; }

// Timing factor x of each sensor model; 0 when its words cannot give one.
int64_t WideFactor(const SAeCalRecord& r) {
  if (!W(r, 0) || !W(r, 1) || !W(r, 2) || !W(r, 3) || !W(r, 4)) return 0;
  return 16 * W(r, 0) * W(r, 4) / (W(r, 1) * W(r, 2) * W(r, 3));
}
int64_t TeleFactor(const SAeCalRecord& r) {
  if (!W(r, 0) || !W(r, 2) || !W(r, 3) || !W(r, 4)) return 0;
  return W(r, 0) * W(r, 4) / (W(r, 2) * W(r, 3));
}
int64_t SuperWideFactor(const SAeCalRecord& r) {
  if (!W(r, 0) || !W(r, 1) || !W(r, 2) || !W(r, 3) || !W(r, 4)) return 0;
  if (r.timingShift < 0 || r.timingShift > 2) return 0;
  return 8 * W(r, 0) * W(r, 4) / (W(r, 1) * W(r, 2) * (W(r, 3) << r.timingShift));
}

// Exposure time t / x of a record, t = a x b with b as s16 taken as an
// unsigned 32-bit value; 0.0 with the sensor's log when its timing values
// give no factor.
float ExposureTime(const void* record, int32_t a, int32_t b,
                   int64_t (*factor)(const SAeCalRecord&), const char* model, int line) {
  const int64_t x = factor(ReadRecord(record));
  if (x <= 0) {
    QVAE_LOG("[%s][%d] fail. Invalid %s calibration data.", "AeConfig_calcExpTime", line, model);
    return 0.0f;
  }
  const uint32_t t = static_cast<uint32_t>(a * int32_t{static_cast<int16_t>(b)});
  return static_cast<float>(t) / static_cast<float>(x);
}

// Applies a sensor's ratio relative to wide, or marks it invalid.
void CalibrateRelative(const void* block, const SAeCalRecordPair& at, eDualSensor s,
                       float scale, int16_t exifOffset, const char* failure) {
  CState* st = StateOf(s);
  const CState* wide = StateOf(kWide);
  CContext* ctx = Ctx();
  if (st == nullptr || wide == nullptr || ctx == nullptr) return;
  SStateValues& v = st->m_values;
  SAeCalRecord first{}, second{};
  if (block != nullptr) {
    first = RecordAt(block, at.first);
    second = RecordAt(block, at.second);
  }
  if (block == nullptr || !checkCalibrationRecord(&first) || !checkCalibrationRecord(&second) ||
      !wide->m_values.calValid) {
    if (v.exifSvOffset == 0) v.exifSvOffset = exifOffset;
    QVAE_LOG("%s", failure);
    v.calValid = 0;
    return;
  }
  const float w = wide->m_values.calRatio / kWideScale;  // the wide ratio again
  const float b = calcSensitivityRatio(&second, &first, s) / w;
  v.exifSvOffset = exifOffset;
  v.calRatio = b * scale;
  v.calValid = 1;
  const int16_t slot = SaturatedS16(b * 1024.0f);
  for (int k = kWide; k <= kSuperWide; ++k) {
    if (SAeDebugInfo* d = ctx->m_psDebugInfo[k]) {
      (s == kTele ? d->teleCalRatio : d->superWideCalRatio) = slot;
    }
  }
}

}  // namespace

int32_t checkCalibrationRecord(const SAeCalRecord* r) {
  if (r == nullptr) return 0;
  for (uint16_t w : {r->timing[0], r->timing[1], r->timing[2], r->timing[3], r->timing[4], r->expA})
    if (w == 0 || w == 0xFFFF) return 0;
  const int32_t d = int32_t{r->level[1]} - r->level[2];
  if (d > 50 || d < -50) return 0;
  for (int16_t l : r->level)
    if (l < 100 || l > 1000) return 0;
  return 1;
}

float calcSensitivityRatio(const SAeCalRecord* second, const SAeCalRecord* first, eDualSensor s) {
  const CSceneKeeper* keeper = CSceneKeeper::GetInstance();
  const CalcExpTimeFunc f = keeper ? keeper->GetcalcExpTimefunc(s) : nullptr;
  if (f == nullptr) {
    QVAE_LOG("[AE][Warning] set default Offset. pf_CalcExpTimeFunc pointer for calibration is NULL");
    return 1.0f;
  }
  const float t1 = f(first, first->expA, first->expB);
  const float t2 = f(second, second->expA, second->expB);
  const int32_t m1 = (int32_t{first->level[1]} + first->level[2]) >> 1;
  const int32_t m2 = (int32_t{second->level[1]} + second->level[2]) >> 1;
  // A zero time (invalid timing values) carries no ratio.
  if (m1 == 0 || m2 == 0 || t1 == 0.0f || t2 == 0.0f) return 1.0f;
  return (static_cast<float>(m1) / t1) / (static_cast<float>(m2) / t2);
}

namespace Wide {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b) {
  return ExposureTime(record, a, b, &WideFactor, "IMX555", 1583);
}
}  // namespace Wide

namespace Tele {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b) {
  return ExposureTime(record, a, b, &TeleFactor, "hi-847", 1375);
}
}  // namespace Tele

namespace SuperWide {
float AeConfig_calcExpTime(const void* record, int32_t a, int32_t b) {
  return ExposureTime(record, a, b, &SuperWideFactor, "super-wide", 1406);
}
}  // namespace SuperWide

}  // namespace QvAe

using namespace QvAe;
using namespace QvAe::Access;

void QvAeCalibration_Initailze(const void* calibration) {
  CContext* ctx = Ctx();
  CState* wide = StateOf(kWide);
  if (ctx == nullptr || ctx->Current() == nullptr || wide == nullptr) return;
  if (calibration != nullptr) {
    const SAeCalRecord first = RecordAt(calibration, kCalWideRecords.first);
    const SAeCalRecord second = RecordAt(calibration, kCalWideRecords.second);
    if (checkCalibrationRecord(&first) && checkCalibrationRecord(&second)) {
      const float a = calcSensitivityRatio(&second, &first, kWide);
      wide->m_values.calRatio = a * kWideScale;
      wide->m_values.calValid = 1;
      const int16_t slot = SaturatedS16(a * 1024.0f);
      for (int k = kWide; k <= kSuperWide; ++k)
        if (SAeDebugInfo* d = ctx->m_psDebugInfo[k]) d->wideCalRatio = slot;
    }
  }
  CalibrateRelative(calibration, kCalTeleRecords, kTele, kTeleScale, kTeleExifSvOffset,
                    "[AE] [Dual Cal] Cal Data not valid\n");
  CalibrateRelative(calibration, kCalSuperWideRecords, kSuperWide, kSuperWideScale,
                    kSuperWideExifSvOffset, "[AE] [SUPERWIDE Cal] Cal Data not valid\n");
}

void QvAeUpdate_DualSensitivity() {
  CContext* ctx = Ctx();
  CState* st = ctx ? ctx->Current() : nullptr;
  SExposureProperty* e = Exposure();
  if (st == nullptr || e == nullptr) return;
  const SStateValues& v = st->m_values;
  if ((v.sensorNumber != 1 && v.sensorNumber != 2) || !v.calValid) return;
  // Nearest integer of the ratio value, at least 1 (saturating far out).
  const double r = static_cast<double>(v.calRatio) + 0.5;
  const int32_t n = !(r >= 1.0) ? 1 : (r >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(r));
  e->svOffset = S16(Fix::Log2(static_cast<uint32_t>(n)) - 1445);
}
