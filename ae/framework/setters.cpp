// Control setters of the user's exposure controls, and the exposure-diagram
// map that selects the scene of a shooting scenario.
#include <cstdint>

#include "ae_access.h"
#include "ae_core/apex.h"
#include "qvae_api.h"
#include "shared/api_access.h"

namespace QvAe {

using namespace Access;
using Api::MicrosOf;
using Api::Ready;

namespace {

// Turns the user's exposure controls into the fixed-point values held in a sensor's property
// block. Each entry first checks that the library is ready, finds the block of the current or the
// named sensor, converts and limits the input, and stores it; several also copy the result to the
// debug info. Sv and EV compensation count 256 units per stop. Setting an exposure diagram goes
// further: it maps the diagram to a scene through the table below and has the scene keeper load
// that scene.
struct SDiagramScene {
  int32_t diagram;
  uint32_t scene;
};

constexpr SDiagramScene kDiagramScenes[] = {
    {1, 4},   {2, 3},   {3, 5},   {5, 8},   {16, 6},  {32, 9},  {33, 2},  {34, 11},
    {35, 12}, {36, 13}, {37, 14}, {38, 15}, {39, 18}, {40, 16}, {42, 19}, {43, 20},
    {44, 21}, {45, 22}, {46, 17}, {47, 23}, {48, 24}, {49, 9},  {50, 25}, {51, 26},
    {52, 27}, {53, 29}};

uint32_t SceneOf(int32_t d, int video) {
  // Diagram 4 is kept out of the table because its scene depends on video as well.
  if (d == 4) return video == 1 ? 10 : 7;
  for (const SDiagramScene& m : kDiagramScenes)
    if (m.diagram == d) return m.scene;
  // Diagrams without an entry use scene 0, the one selected when a configuration is bound.
  return 0;
}

SExposureProperty* ExposureOf(EDualCamID id) { return Ready() ? Exposure(ToSensor(id)) : nullptr; }

int16_t ClampSv(int32_t sv) { return S16(Clamp<int32_t>(sv, 1024, 2815)); }

// Sv of an ISO speed on the sensor: 256 x log2(iso / 100) + 1280 - Sv offset.
int16_t convertIsoToSv(uint32_t iso, const SExposureProperty* e) {
  // The limits also keep 0 out of the logarithm.
  uint32_t i = Clamp<uint32_t>(iso, 40, 6400);
  int32_t count = 0;
  // Halving brings the value into the table's range, and each halving is paid back as one stop of
  // 256. ISO 6400 becomes 800 after three halvings, with count at 768.
  while (i > 1023) {
    i >>= 1;
    count += 256;
  }
  // The 421 joins the constants of the formula: 256 x log2(100) is about 1701, and 1701 - 1280 =
  // 421. ISO 100 with no offset therefore gives 1280.
  return ClampSv(count + Fix::kLog2Table[i] - (e ? e->svOffset : 0) - 421);
}

void SetFrameRate(int32_t min, int32_t max, int32_t enable, eDualSensor s) {
  SExposureProperty* e = Exposure(s);
  const CState* st = StateOf(s);
  if (e == nullptr || st == nullptr) return;
  // A range that is not positive, starts above 500 fps (128000 / 256) or runs backwards clears the
  // limit instead of being corrected.
  if (min < 1 || max < 1 || min > 128000 || max < min) {
    e->frameRateMin = e->frameRateMax = 0;
    e->frameRateMinTvLimit = -32767;
    e->frameRateLimitEnable = 0;
  } else {
    e->frameRateMin = min;
    e->frameRateMax = max;
    // Manual exposure keeps the rates but drops the Tv limit, so the user's own shutter time is
    // not tied to the frame rate.
    if (e->exposureMode == kExposureManual) {
      e->frameRateMinTvLimit = -32767;
      e->frameRateLimitEnable = 0;
    } else {
      // The slowest rate sets the longest frame time: 7680 (30 fps) gives 256000000 / 7680 = 33333
      // us.
      e->frameRateMinTvLimit = Fix::UsecToTv(static_cast<uint32_t>(256000000 / min));
      // These three diagrams switch the limit off even when the host enables it.
      const int32_t d = st->m_values.expDiagram;
      e->frameRateLimitEnable = d == 32 || d == 43 || d == 50 ? 0 : enable;
    }
  }
  // Packs whole frames per second into two bytes, the minimum low and the maximum high: 7680 and
  // 15360 (30 and 60 fps) give 0x3C1E.
  if (SAeDebugInfo* dbg = Debug())
    dbg->frameRateValue = S16((min / 256) | (max & 0xFF00));
}

// Index int(x x 10 + 20) of the EV-compensation table for the exact step
// x = n num / den, in integers so that a step such as -1.2 EV does not land
// one entry low. Steps beyond 10000 EV (past the end of any table) answer a
// bound instead, so that no product overflows.
int64_t EvCompIndex(int32_t n, int32_t num, int32_t den) {
  int64_t q = int64_t{num} * n;
  int64_t d = den;
  // With a positive denominator the two bound checks below need just one form each.
  if (d < 0) {
    q = -q;
    d = -d;
  }
  if (q > 10000 * d) return INT64_MAX;
  if (q < -10000 * d) return -1;
  // For n = -12 and 1/10 this is (-120 + 200) / 10 = 8. In floating point the product falls just
  // below 8 and would be cut to 7.
  return (10 * q + 20 * d) / d;
}

// Tv distance from the time us down from the time ns. A longer us gives a positive result; an
// equal or shorter one, or a us of 0, gives the minimum of 1.
int16_t ExposureDifference(uint64_t ns, uint32_t us) {
  const uint32_t t = MicrosOf(ns);
  const uint32_t u = us == 0 ? t : (us < 10000000 ? us : 10000000);
  const int32_t d = int32_t{Fix::UsecToTv(t)} - Fix::UsecToTv(u);
  return S16(d < 1 ? 1 : d);
}

}  // namespace

void SetExpDiagram(EExpDiagram d, int video, eDualSensor s) {
  CState* st = StateOf(s);
  SExposureProperty* e = Exposure(s);
  SMeteringProperty* m = Metering(s);
  if (st == nullptr || e == nullptr || m == nullptr) return;
  st->m_values.expDiagram = d;
  // The result is not passed on: if the configuration lacks the scene, the new diagram is stored
  // while the old scene stays loaded.
  if (CSceneKeeper* k = CSceneKeeper::GetInstance()) k->SetScene(SceneOf(d, video), s);
  if (video == 1) {
    m->meteringMode = kMeteringVideo;
    e->video = 1;
  } else {
    e->video = 0;
    // Leaving video resets the metering just when it is still the video mode, so a mode the user
    // picked is kept. The 12 matches the average offset in QvAE_MeteringMode_set.
    if (m->meteringMode == kMeteringVideo) {
      m->meteringMode = kMeteringAverage;
      m->targetLevel = S16(m->baseTargetLevel + 12);
    }
  }
  if (SAeDebugInfo* dbg = Debug()) dbg->exposureDiagram = d;
}

}  // namespace QvAe

using namespace QvAe;
using namespace QvAe::Access;

void QvAE_ExposureMode_set_SpecificCamID(EExposureMode mode, EDualCamID id) {
  SExposureProperty* e = ExposureOf(id);
  if (e == nullptr) return;
  e->exposureMode = mode;
  if (SAeDebugInfo* d = Debug()) d->exposureMode = mode;
}

void QvAE_ManualAv_set(int16_t av) {
  if (Ready()) Exposure()->manualAv = av;
}

void QvAE_ManualTv_set_SpecificCamID(int16_t tv, EDualCamID id) {
  if (SExposureProperty* e = ExposureOf(id)) e->manualTv = tv;
}

void QvAE_ManualSv_set(int16_t sv) {
  if (Ready()) Exposure()->manualSv = ClampSv(sv);
}

void QvAE_ManualSv_set_SpecificCamID(int16_t sv, EDualCamID id) {
  if (SExposureProperty* e = ExposureOf(id)) e->manualSv = ClampSv(sv);
}

void QvAE_ISOSpeedValue_set(int32_t index) {
  if (!Ready()) return;
  // By the formula of convertIsoToSv these are ISO 100 to 3200 in full stops, followed by ISO 50
  // (1024) at index 7.
  static constexpr int16_t kSv[7] = {1280, 1536, 1792, 2048, 2304, 2560, 1024};
  SExposureProperty* e = Exposure();
  StateOf()->m_values.isoIndex = index;
  if (index >= 1 && index <= 7) {
    e->manualIsoFlag = 1;
    // The offset moves the speed to the sensor's own scale, and the clamp then applies to the
    // shifted value.
    e->manualSv = ClampSv(kSv[index - 1] - e->svOffset);
  } else {
    e->manualIsoFlag = 0;
  }
}

void QvAE_Manual_ISO_set(uint32_t iso) {
  if (!Ready()) return;
  SExposureProperty* e = Exposure();
  // For an ISO of 0 an Sv is still stored, that of ISO 40, but the flag below marks it as not in
  // use.
  e->manualSv = convertIsoToSv(iso, e);
  e->manualIsoFlag = iso != 0;
}

void QvAE_Manual_ISO_set_SpecificCamID(uint32_t iso, EDualCamID id) {
  SExposureProperty* e = ExposureOf(id);
  if (e == nullptr) return;
  e->manualSv = convertIsoToSv(iso, e);
  e->manualIsoFlag = iso != 0;
}

void QvAE_ExposureValue_set(int32_t n, uint64_t ratio) {
  if (!Ready()) return;
  // Going through uint32_t keeps the sign of a negative half: 0xFFFFFFFF is read as -1.
  const int32_t num = static_cast<int32_t>(static_cast<uint32_t>(ratio & 0xFFFFFFFFu));
  const int32_t den = static_cast<int32_t>(static_cast<uint32_t>(ratio >> 32));
  // A zero denominator carries no step: the compensation stays as it was.
  if (den == 0) return;
  const double x = static_cast<double>(num) / den * n;
  const SExposureProperty* e = Exposure();
  const SAeSceneArea* area = Scene();
  int16_t c, d;
  if (e->evCompTableFlag) {
    const SS16Table* t = area == nullptr ? nullptr
                         : StateOf()->m_values.expDiagram == 34 ? &area->algorithm.evCompTable2
                                                                : &area->algorithm.evCompTable1;
    // With no usable table the call ends here, and the earlier compensation stays.
    if (t == nullptr || t->data == nullptr || t->count == 0) return;
    // Indices outside the table take its end entries.
    const int64_t at = EvCompIndex(n, num, den);
    const int64_t last = t->count - 1;
    // In table mode the debug index receives the table value too, not the position in the table.
    c = d = t->data[at < 0 ? 0 : (at > last ? last : at)];
  } else {
    const double v = x * 256;
    // The limit is applied while the value is still a double, since converting one that does not
    // fit an int32_t is undefined.
    c = S16(v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int32_t>(v)));
    // Yields the same index scale as the table, 10 entries per EV around 20: c = 256 gives (1280
    // >> 7) + 20 = 30.
    d = S16((c * 5 >> 7) + 20);
  }
  Control()->evCompensation = c;
  if (SAeDebugInfo* dbg = Debug()) {
    dbg->evCompensation = c;
    dbg->evCompIndex = d;
  }
}

void QvAE_MeteringMode_set(int32_t mode, uint32_t video) {
  if (!Ready()) return;
  SMeteringProperty* m = Metering();
  // Video overrides the requested mode, and this must come before the target level is chosen from
  // the mode.
  if (video == 1) mode = kMeteringVideo;
  m->meteringMode = mode;
  Exposure()->video = video == 1;
  m->targetLevel = S16(m->baseTargetLevel + (mode == kMeteringAverage ? 12 : mode == kMeteringVideo ? 25 : 0));
}

void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video, int32_t shootingMode) {
  if (!Ready()) return;
  SetExpDiagram(diagram, video, kCurrent);
  Ctx()->SetShootingMode(shootingMode, kCurrent);
}

void QvAE_ExpDiagram_set_SpecificCamID(EExpDiagram diagram, uint8_t video, EDualCamID id) {
  if (Ready()) SetExpDiagram(diagram, video, ToSensor(id));
}

void QvAE_ConvergenceSpeed_set(int32_t, int16_t speed) {
  if (!Ready()) return;
  SControlProperty* c = Control();
  // One user speed replaces all four, so separate values set earlier are lost.
  c->convergenceSpeed = c->rtHdrShortSpeed = c->longSpeed = c->hdrAutoSpeed = speed;
}

void QvAE_Manual_Aperture_set(int32_t) {
  // The argument is ignored and the same fixed Av is stored on each call.
  if (Ready()) Exposure()->manualAv = 434;
}

void QvAE_Manual_Aperture_set_SpecificCamID(int32_t, EDualCamID id) {
  if (SExposureProperty* e = ExposureOf(id)) e->manualAv = 434;
}

void QvAE_Manual_Time_set_SpecificCamID(uint64_t ns, EDualCamID id) {
  if (SExposureProperty* e = ExposureOf(id)) e->manualTv = Fix::UsecToTv(MicrosOf(ns));
}

void QvAE_ManualExp_Difference_set(uint64_t ns, uint32_t us) {
  if (Ready()) Exposure()->manualExpDifference = ExposureDifference(ns, us);
}

void QvAE_ManualExp_Difference_set_SpecificCamID(uint64_t ns, uint32_t us, EDualCamID id) {
  if (SExposureProperty* e = ExposureOf(id)) e->manualExpDifference = ExposureDifference(ns, us);
}

void QvAE_Manual_LongShutterFlag_set(int32_t flag) {
  if (Ready()) Exposure()->longShutter = flag;
}

void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t enable) {
  if (Ready()) SetFrameRate(min, max, enable, kCurrent);
}

void QvAE_SetFrameRate_Range_SpecificCamID(int32_t min, int32_t max, int32_t enable, EDualCamID id) {
  if (Ready()) SetFrameRate(min, max, enable, ToSensor(id));
}
