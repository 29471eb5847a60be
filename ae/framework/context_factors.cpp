// The context's exposure factors for the host, EXIF time, ISO and lux, and
// the scene services (flicker words, capture information, frame-buffer
// resets and synchronisation, convergence-speed control).
#include <climits>
#include <cstring>
#include <initializer_list>

#include "ae_access.h"
#include "ae_core/apex.h"
#include "ae_core/curve.h"
#include "shared/state_drive.h"

namespace QvAe {

using namespace Access;
using Fix::ScaledPow2;

namespace {

// Pairs both resets for callers that restart the video ring too. The seeded path of
// ResetFrameBuffer calls them apart, since it resets the video ring of the main set alone.
void ResetSetWithVideo(SFrameBuffers* set, int16_t x, int16_t y) {
  FrameBuffer::ResetBuffer(set, x, y);
  FrameBuffer::ResetVideoBuffer(set, x, y);
}

// The highest value each capture slot may hold. One above the limit (5001, 8001, 10001) is the
// value that ResetCaptureInfo writes and that UpdateCaptureInfo substitutes for anything larger.
constexpr int32_t kCaptureLimit[5] = {5000, 5000, 5000, 8000, 10000};

void SetCaptureSlots(SLiveValues& lv, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  lv.captureInfo[0] = a;
  lv.captureInfo[1] = b;
  lv.captureInfo[2] = c;
  lv.captureInfo[3] = d;
  lv.captureInfo[4] = e;
}

}  // namespace

// ---- Exposure factors ----

// Seeds the main, short and long exposures of a role with the sensor's held
// EVs, limits the short-to-long gap and pushes the real-time HDR rings.
void CContext::SeedRtHdrSets(CState* st, CExposure& main, CExposure& sh, CExposure& lg, eDualSensor s) {
  const SStateValues& v = st->m_values;
  sh.SetTargetEv(st->m_short.heldEv);
  sh.SetProperEv(st->m_short.heldRawEv);
  lg.SetTargetEv(st->m_long.heldEv);
  lg.SetProperEv(st->m_long.heldRawEv);
  main.SetTargetEv(v.returnedEv);
  main.SetProperEv(v.rawEv);
  for (CExposure* e : {&main, &sh, &lg}) e->SetProperEvForWb(v.flashEv);
  const int32_t limit = int32_t{Scalar(33, s)} + Scalar(35, s);
  int32_t gap = int32_t{st->m_short.heldEvCopy} - st->m_long.heldEvCopy;
  // With a short copy of 1000, a long copy of 200 and a limit of 512, the gap of 800 is cut to 512
  // and the long copy rises to 488. The copy alone moves: heldEv, already handed to the long
  // exposure and pushed below, keeps its value.
  if (gap > limit) {
    st->m_long.heldEvCopy = S16(st->m_short.heldEvCopy - limit);
    gap = limit;
  }
  st->m_main.rtHdr[2].Push(S16(gap));
  st->m_main.rtHdr[0].Push(st->m_short.heldEv);
  st->m_main.rtHdr[1].Push(st->m_long.heldEv);
  // The factor takes the gap the ring reports as in force, not the one just computed, so the push
  // above has to come first.
  main.m_factors.rtHdrEvGap = InForce(st->m_main.rtHdr[2]);
}

SExposureFactors* CContext::CalcLiveviewExposureFactors(int32_t evpType, eDualSensor s) {
  CState* st = m_pcState[s];
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  CExposure& main = v.exposure[CExposure::kLiveview];
  // Index 0 of the short and long exposures serves liveview and index 1 serves still capture, so
  // neither calculation overwrites the other's results.
  CExposure& sh = st->m_short.exposure[0];
  CExposure& lg = st->m_long.exposure[0];
  SeedRtHdrSets(st, main, sh, lg, s);
  // The debug block belongs to the current sensor, so a call that names another sensor must not
  // write its gap there.
  if (s == kCurrent)
    if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) d->factorsEvGap = main.m_factors.rtHdrEvGap;
  return main.CalcRtHdrLiveviewExposureFactors(&sh, &lg, evpType, s);
}

SExposureFactors* CContext::CalcStillExposureFactors_SpecificCamID(int32_t evpType, eDualSensor s) {
  CState* st = m_pcState[s];
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  CExposure& main = v.exposure[CExposure::kStill];
  CExposure& sh = st->m_short.exposure[1];
  CExposure& lg = st->m_long.exposure[1];
  // This pushes onto the same real-time HDR rings as the liveview calculation, so each still
  // calculation also advances the gap history that liveview reads.
  SeedRtHdrSets(st, main, sh, lg, s);
  if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) {
    d->factorsEvGap = main.m_factors.rtHdrEvGap;
    const SExposureProperty* e = Exposure(s);
    d->svOffsetIso = S16(ScaledPow2(12800, e ? e->svOffset : 0));
    const CSceneKeeper* k = CSceneKeeper::GetInstance();
    if (const uint16_t* rgb = k ? k->GetRgbCoeff(s) : nullptr)
      for (int i = 0; i < 3; ++i) d->rgbToYCoeff[i] = static_cast<int16_t>(rgb[i]);
  }
  return main.CalcRtHdrStillExposureFactors(&sh, &lg, evpType, s);
}

SExposureFactors* CContext::CalcStillExposureFactors(int32_t evpType) {
  return CalcStillExposureFactors_SpecificCamID(evpType, kCurrent);
}

SExposureFactors* CContext::CalcNoFlashExposureFactors() {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  CExposure& main = v.exposure[CExposure::kNoFlash];
  // Outside the latched state the stored factors are returned untouched. The no-flash exposure
  // thus stays frozen while the later flash states run.
  if (v.flashState != kFlashNoFlashLatched) return &main.m_factors;
  main.m_factors.rtHdrEvGap = v.exposure[CExposure::kLiveview].m_factors.rtHdrEvGap;
  // Remembers the compensation these factors were computed with, so that FlashExposureFactors can
  // tell when it has changed since.
  st->m_live.noFlashCompSnapshot = Comp();
  return StateDrive::CalcHeldRtHdrFactors(st, main);
}

void CContext::getEvChangeNoFlashExposureFactors(int16_t delta) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  CExposure& main = v.exposure[CExposure::kNoFlash];
  CExposure& sh = st->m_short.exposure[0];
  CExposure& lg = st->m_long.exposure[0];
  // The short and long exposures used here are the liveview pair. Their targets stay shifted until
  // SeedRtHdrSets loads the held EVs again.
  sh.SetTargetEv(S16(v.evInForceShort + delta));
  lg.SetTargetEv(S16(v.evInForceLong + delta));
  // The main target builds on the last computed ev, so the snapshot must be renewed below.
  // Otherwise the next query would apply the same change a second time.
  main.SetTargetEv(S16(main.m_factors.ev + delta));
  main.CalcRtHdrLiveviewExposureFactors(&sh, &lg, 0, kCurrent);
  // The calculation may leave different targets in the short and long parts; both are set to the
  // resulting main ev afterwards.
  main.m_factors.rtHdrShort.targetEv = main.m_factors.ev;
  main.m_factors.rtHdrLong.targetEv = main.m_factors.ev;
  st->m_live.noFlashCompSnapshot = Comp();
  v.compInForce = Comp();
}

SExposureFactors* CContext::FlashExposureFactors(int32_t type) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  // These are stored results, read without a new calculation. The no-flash case is the exception,
  // as it first catches up with a changed compensation. Raising it from 0 to 256 gives a delta of
  // -256, which lowers the target EV and so lengthens the exposure.
  switch (type) {
    case kValueStill: return &v.exposure[CExposure::kStill].m_factors;
    case kValuePreFlash: return &v.exposure[CExposure::kPreFlash].m_factors;
    case kValueNoFlash:
      if (st->m_live.noFlashCompSnapshot != Comp())
        getEvChangeNoFlashExposureFactors(S16(st->m_live.noFlashCompSnapshot - Comp()));
      return &v.exposure[CExposure::kNoFlash].m_factors;
    default: return &v.exposure[CExposure::kLiveview].m_factors;
  }
}

void CContext::FlashExposureFactorsNor(int32_t) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return;
  const SStateValues& v = st->m_values;
  // A pre-flash frame taken at a higher EV gathered less light, so its luminance has to be scaled
  // up by this difference before it can be compared. With 256 units to a stop, a difference of 256
  // doubles it.
  const int32_t hi = int32_t{v.exposure[CExposure::kPreFlash].m_factors.ev} -
                     v.exposure[CExposure::kNoFlash].m_factors.ev;
  // The pre-flash luminances at the no-flash exposure.
  const uint64_t g = Fix::Pow2Ranged(hi);
  const auto scaled = [g](uint32_t y) {
    // The gain carries eight fraction bits, which the shift removes. The product is formed in 64
    // bits and capped, because a large luminance times a large gain would not fit the signed
    // 32-bit result.
    const uint64_t v = (uint64_t{y} * g) >> 8;
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
  };
  SFlashStatisticsInfo& fs = st->m_values.flashStats;
  fs.normPreFlashY = scaled(fs.preFlashY);
  fs.normPreFlashClusterY = scaled(fs.preFlashClusterY);
  // Zero has no logarithm, so an empty luminance counts as 1.
  auto log2of = [](uint32_t y) { return Fix::Log2(y < 1 ? 1 : y); };
  // Adding the EV difference in the log domain does the same as the scaling above. Equal
  // luminances with a difference of 256 give a ratio of 256, one stop of flash contribution.
  const int32_t ratio = log2of(v.flashStats.preFlashY) - log2of(v.flashStats.noFlashY) + hi;
  if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) d->flashStatsLogRatio = S16(ratio);
}

SExposureFactors* CContext::GetExpFactor(int32_t type, int32_t evpType) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  SExposureFactors* f;
  switch (type) {
    case kValueStill: f = CalcStillExposureFactors(evpType); break;
    case kValuePreFlash: f = CalcPreFlashExposureFactors(); break;
    case kValueNoFlash: f = CalcNoFlashExposureFactors(); break;
    default: f = CalcLiveviewExposureFactors(evpType, kCurrent); break;
  }
  if (f == nullptr) return nullptr;
  // Each request pushes its aperture value, whichever type of factors was asked for.
  st->m_live.avRing.Push(f->av);
  SAeDebugInfo* d = m_psDebugInfo[kCurrent];
  if (type == kValueLiveview && d) {
    const SExposureProperty* e = Exposure();
    const SAeEntry* entry = Entry();
    d->liveLowLightCode = S16(f->lowLightMode);
    d->liveFlashMode = S16(e ? e->flashMode : 0);
    d->motionIndicator = S16(entry ? entry->motionIndicator : 0);
  }
  // The still factors are calculated on every call, whatever the type, because they supply the
  // EXIF values. If evCompTableFlag is 0, the second conversion overwrites those debug fields with
  // the requested factors. Both conversions also advance the lux hold counter, so such a call
  // counts twice.
  CalcuationExifExpTimeIso(CalcStillExposureFactors(evpType));
  const SExposureProperty* e = Exposure();
  if (e && e->evCompTableFlag == 0) CalcuationExifExpTimeIso(f);
  return f;
}

SExposureFactors* CContext::GetDebugExposureFactors(int32_t mode, int32_t evpType) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  SStateValues& v = st->m_values;
  // The debug calculation has its own three exposures, which leaves the liveview and still factors
  // and the HDR rings undisturbed.
  CExposure* x = v.debugExposure;
  const int16_t comp = Comp();
  // Mode 1 aims at the raw EVs less the compensation and also refreshes the EXIF fields. Any other
  // mode replays the held EVs and leaves EXIF alone.
  if (mode == 1) {
    x[0].SetTargetEv(S16(v.rawEv - comp));
    x[1].SetTargetEv(S16(st->m_short.heldRawEv - comp));
    x[2].SetTargetEv(S16(st->m_long.heldRawEv - comp));
  } else {
    x[0].SetTargetEv(v.returnedEv);
    x[1].SetTargetEv(st->m_short.heldEv);
    x[2].SetTargetEv(st->m_long.heldEv);
  }
  x[0].SetProperEv(v.rawEv);
  x[1].SetProperEv(st->m_short.heldRawEv);
  x[2].SetProperEv(st->m_long.heldRawEv);
  SExposureFactors* f = x[0].CalcRtHdrDebugExposureFactors(&x[1], &x[2], evpType);
  if (mode == 1) CalcuationExifExpTimeIso(f);
  return f;
}

SExposureFactors* CContext::GetDebugExposureFactorsByExternalTargetEv(int16_t target,
                                                                      int32_t evpType) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  CExposure* x = st->m_values.debugExposure;
  // Main, short and long get the same EV, so no HDR gap exists between them and the result depends
  // on the external target.
  for (int i = 0; i < 3; ++i) {
    x[i].SetTargetEv(target);
    x[i].SetProperEv(target);
  }
  SExposureFactors* f = x[0].CalcRtHdrDebugExposureFactors(&x[1], &x[2], evpType);
  CalcuationExifExpTimeIso(f);
  return f;
}

SFlashCondition CContext::GetFlashCondition() {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return SFlashCondition{};
  const SFlashCondition& c = st->m_values.exposure[CExposure::kStill].m_flashCondition;
  const int32_t mode = ExposureMode();
  // A compensation set after the main-flash decision, or aperture priority,
  // takes the condition's pair along the flash program again.
  if ((Comp() != 0 && mode != kExposureManual) || mode == kExposureAperturePriority)
    return st->m_metering.m_flash.GetMainExpousreFactors(c);
  return c;
}

// ---- EXIF and units ----

uint32_t CContext::Sv2StdIso(int16_t sv, bool clip, eDualSensor s) {
  const SExposureProperty* e = Exposure(s);
  const CState* st = m_pcState[s];
  if (e == nullptr || st == nullptr) return 0;
  // The sensor's own offset applies unless a clipped value is wanted for the current sensor and
  // that sensor is number 1 or 2.
  int32_t offset = e->svOffset;
  const int32_t n = st->m_values.sensorNumber;
  if (s == kCurrent && clip && (n == 1 || n == 2)) offset = st->m_values.exifSvOffset;
  // Manual ISO outranks flash. Flag value 1 also returns to the property's offset, while other
  // nonzero values replace the SV but keep the offset chosen above. The main-flash SV is used when
  // no manual ISO is set.
  if (e->manualIsoFlag == 1) {
    offset = e->svOffset;
    sv = e->manualSv;
  } else if (e->manualIsoFlag != 0) {
    sv = e->manualSv;
  } else if (st->m_values.flashState > 4) {
    sv = st->m_values.exposure[CExposure::kStill].m_flashCondition.sv;
  }
  const int32_t ev = int32_t{sv} + offset;
  // Both formulas count 256 units to a stop and meet at the boundary: SV 2560 with offset 0 gives
  // 100 times 2 to the 5th, which is 3200. SV 1536 gives 200. The branch depends on the SV before
  // the offset is added.
  const uint32_t iso = sv <= 2560 ? ScaledPow2(100, ev - 1280) : ScaledPow2(3200, ev - 2560);
  return clip ? ClipIso(iso) : iso;
}

uint32_t CContext::ProperEv2Lux(int16_t ev) { return Fix::ReCalProperEvToPseudoLux(ev); }

uint32_t CContext::CalcuationExifExpTimeIso(const SExposureFactors* f) {
  CState* st = m_pcState[kCurrent];
  const SExposureProperty* e = Exposure();
  const SMeteringProperty* m = Metering();
  SAeDebugInfo* d = m_psDebugInfo[kCurrent];
  // A missing state, property or factor set returns 0 and leaves the debug fields as they were. A
  // missing metering property or debug block is tolerated further down.
  if (st == nullptr || e == nullptr || f == nullptr) return 0;
  SStateValues& v = st->m_values;
  int16_t sv = f->sv, tv = f->tv, bv = f->bv;
  // From kFlashMainReady on, the picture is described by the main-flash condition, so its BV, SV
  // and TV replace those of the passed factors.
  if (v.flashState >= kFlashMainReady) {
    // A copy is taken because the compensation step changes targetEv, and the stored condition
    // must not shift with every EXIF query.
    SFlashCondition c = v.exposure[CExposure::kStill].m_flashCondition;
    bv = c.targetBv;
    if (Comp() != 0 && ExposureMode() != kExposureManual) {
      // The compensation is subtracted before the flash program runs again: a target EV of 2000
      // with compensation 256 becomes 1744.
      c.targetEv = static_cast<int16_t>(c.targetEv - Comp());
      c = st->m_metering.m_flash.GetMainExpousreFactors(c);
    }
    sv = c.sv;
    tv = c.tv;
  }
  // Here the sensor number alone decides on the EXIF offset. A manual ISO overrides both the SV
  // and this choice.
  int32_t offset = (v.sensorNumber == 1 || v.sensorNumber == 2) ? v.exifSvOffset : e->svOffset;
  if (e->manualIsoFlag) {
    sv = e->manualSv;
    offset = e->svOffset;
  }
  // An SV of 1280 with offset 0 stands for ISO 100, and each further 256 doubles it.
  const uint32_t iso = ClipIso(ScaledPow2(100, offset + sv - 1280));
  uint64_t t = Fix::ExifTimeDenominator(tv);
  if (e->exposureMode == kExposureManual) {
    struct Snap {
      uint32_t lo, hi, to;
    };
    // In manual exposure the computed denominator is rounded to the nominal shutter speed, so 996
    // is reported as 1000. The ranges do not overlap, hence the first match is final, and a value
    // outside them is kept as computed.
    static constexpr Snap kSnaps[] = {
        {5, 7, 6},          {14, 16, 15},       {59, 61, 60},       {179, 181, 180},
        {349, 351, 350},    {498, 502, 500},    {995, 1005, 1000},  {1490, 1510, 1500},
        {1990, 2010, 2000}, {3980, 4020, 4000}, {5950, 6060, 6000}, {7950, 8060, 8000},
        {11900, 12100, 12000}, {15700, 16300, 16000}, {23500, 24500, 24000}};
    for (const Snap& s : kSnaps)
      if (t >= s.lo && t <= s.hi) {
        t = s.to;
        break;
      }
  }
  int32_t lux = f->ev;
  // While the hold is on, the lux estimate uses the exposure's EV alone and ignores the measured
  // luminance. Starting from 0, the counter reaches 12 on the twelfth call and releases the hold,
  // and that call itself still goes without the correction.
  if (st->m_live.luxHoldFlag) {
    if (++st->m_live.luxHoldCounter > 11) st->m_live.luxHoldFlag = 0;
  } else {
    // The EV is corrected by how far the measured level lies from the target level. A frame 256
    // above its target means the scene is one stop brighter than the exposure suggests.
    lux += int32_t{d ? d->measuredLogY : 0} - (m ? m->baseTargetLevel : 0);
  }
  // The sum can leave the 16-bit range, so it is limited before it is narrowed.
  const uint32_t l = Fix::ReCalProperEvToPseudoLux(S16(Clamp<int32_t>(lux, -32768, 32767)));
  if (d) {
    d->exifLux = static_cast<int32_t>(l);
    d->exifBv = bv;
    d->exifTv = tv;
    // The debug field is 16 bits wide, so an ISO of 51200 is reported as 32767.
    d->exifIso = S16(iso > 32767 ? 32767 : iso);
    d->exifExposureTime = static_cast<int32_t>(t);
  }
  return l;
}

// ---- Scene services ----

int32_t CContext::UpdateFlickerDetection(uint16_t type, uint32_t kind, int16_t hz) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return 1;
  SLiveValues& lv = st->m_live;
  // The candidate uses the same code as the flicker words: 1 goes with 100 and 2 with 120.
  int16_t c = type == 4 ? 1 : (type == 5 ? 2 : 0);
  // In exposure diagram 3 with a held EV below 1024 the candidate becomes 2 regardless of type,
  // unless 100 has been reported.
  if (st->m_values.expDiagram == 3 && st->m_values.returnedEv < 1024 && hz != 100) c = 2;
  int32_t result;
  if (hz == 120) {
    lv.flickerWord[0] = lv.flickerWord[1] = 2;
    result = 2;
  } else if (hz == 100) {
    lv.flickerWord[0] = lv.flickerWord[1] = 1;
    result = 1;
  } else {
    // Without a definite reading the first word is cleared, but the second keeps the last definite
    // one, and that decides. After a 120 the method goes on returning 2. The candidate matters
    // while no definite reading has been stored.
    lv.flickerWord[0] = 0;
    result = lv.flickerWord[1] == 2 || (lv.flickerWord[1] == 0 && c == 2) ? 2 : 1;
  }
  if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) {
    d->flickerDetection[0] = c;
    d->flickerDetection[1] = lv.flickerWord[0];
    d->flickerDetection[2] = kind == 2 ? 1 : (kind == 1 ? 2 : 0);
    const SExposureProperty* e = Exposure();
    d->evCompTableFlag = S16(e ? e->evCompTableFlag : 0);
  }
  return result;
}

void CContext::SetPreviousFlickerData(uint16_t type, eDualSensor s) {
  if (CState* st = m_pcState[s]) st->m_live.previousFlicker = type == 5 ? 2 : (type == 4 ? 1 : 0);
}

void CContext::SetDzoomSkipPatch(uint32_t) {
  SExposureProperty* e = Exposure();
  SMeteringProperty* m = Metering();
  if (e == nullptr || m == nullptr) return;
  // The clamp is written back to the property, so later zoom comparisons see the limited value.
  // Its upper end of 10000 also fits the 16-bit debug field.
  e->zoom = Clamp<uint16_t>(e->zoom, 50, 10000);
  m->hdrAutoState[3] = 0;
  if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) d->zoom = static_cast<int16_t>(e->zoom);
}

void CContext::ResetCaptureInfo(eDualSensor s) {
  if (CState* st = m_pcState[s]) SetCaptureSlots(st->m_live, 5001, 5001, 5001, 8001, 10001);
}

void CContext::UpdateCaptureInfo() {
  CState* st = m_pcState[kCurrent];
  const SExposureProperty* e = Exposure();
  if (st == nullptr || e == nullptr) return;
  SStateValues& v = st->m_values;
  SLiveValues& lv = st->m_live;
  const uint32_t ms = Fix::TvToXsec(v.exposure[CExposure::kLiveview].m_factors.tv, Fix::kMilliSec);
  // The lower bound of 30 ms keeps very short frames from giving a near-zero time. Times above
  // 5000 pass here but are turned into 5001 by the limit loop at the end.
  const int32_t t = static_cast<int32_t>(ms < 30 ? 30 : (ms > 100000 ? 100000 : ms));
  // The time-based default: the frame time in the three exposure slots.
  auto timeDefault = [&]() { SetCaptureSlots(lv, t, t, t, 8001, 10001); };
  // A capture intent counts only if the zoom equals the one recorded earlier. Since captureZoom is
  // updated in the other branch, the first call after a zoom change falls back to the time default
  // and the next may use an intent again.
  const bool hinted = e->evCompTableFlag && v.sdkAppInfo != 1 && v.clientAppId != 3 &&
                      e->zoom == lv.captureZoom;
  int16_t code = 0;
  if (hinted) {
    HoldHdrForCapture(*st, v.captureIntent);
    switch (v.captureIntent) {
      case 3:
      case 105:
      case 106:
        SetCaptureSlots(lv, 0, 5001, 5001, 8001, 10001);
        code = v.captureIntent == 3 ? 1 : 2;
        st->m_metering.m_words.heldFace = st->m_metering.m_words.lastFace;
        break;
      case 108:
        SetCaptureSlots(lv, 5001, 5001, 5001, 8001, 10001);
        code = 3;
        break;
      case 109:
        timeDefault();
        lv.captureInfo[4] = 10001;
        code = 2;
        break;
      default: timeDefault(); break;
    }
  } else {
    SetCaptureSlots(lv, 5001, 5001, 5001, 8001, 10001);
    lv.captureZoom = e->zoom;
    timeDefault();
  }
  lv.captureInfoCode = code;
  if (SAeDebugInfo* d = m_psDebugInfo[kCurrent]) d->captureInfoCode = code;
  const int32_t moved = int32_t{v.returnedEv} - lv.captureIntentEv;
  // An EV move of more than 128, half a stop, since the previous call overrides whatever was
  // chosen above and sets each slot to one past its limit. Without such a move, a slot is replaced
  // only when it exceeds the limit: 6000 becomes 5001, while 400 stays.
  for (int i = 0; i < 5; ++i)
    if (moved > 128 || moved < -128 || lv.captureInfo[i] > kCaptureLimit[i])
      lv.captureInfo[i] = kCaptureLimit[i] + 1;
  lv.captureIntentEv = v.returnedEv;
  // The intent is consumed by one call. The EV stored just before becomes the reference for the
  // next movement test.
  v.captureIntent = 0;
}

SExposureFactors* CContext::SetFlashInfo(int16_t a, int32_t value) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return nullptr;
  // This recalculates the no-flash factors if the state is latched and otherwise returns the
  // frozen ones, whose EV and BV are then recorded with the flash info.
  SExposureFactors* f = CalcNoFlashExposureFactors();
  SLiveValues& lv = st->m_live;
  SetCaptureSlots(lv, 5001, 5001, 5001, 0, 0);
  lv.flashInfoA = a;
  lv.flashInfoValue = value;
  lv.flashInfoEv = f->ev;
  lv.flashInfoBv = f->bv;
  return f;
}

int16_t CContext::GetCurrentScene_MinEv(eDualSensor s) { return FirstPointEv(s); }

void CContext::ResetMetadataModeChange(eDualSensor s) {
  CState* st = m_pcState[s];
  if (st == nullptr) return;
  st->m_llHdrRatio.Fill(0);
  SLiveValues& lv = st->m_live;
  lv.oisMerge1 = lv.oisMerge2 = lv.oisMerge4 = 0;
  lv.hdrSmoothing = lv.sceneDetSmoothing = 0;
  lv.tripod = 0;
  ResetCaptureInfo(kCurrent);
}

void CContext::ResetFrameBuffer(int16_t a, int16_t b, int16_t c, int32_t seed, eDualSensor s) {
  CState* st = m_pcState[s];
  if (st == nullptr) return;
  SStateValues& v = st->m_values;
  SRtHdrSet& sh = st->m_short;
  SRtHdrSet& lg = st->m_long;
  // A rear sensor named directly also counts as current when it shares the current block.
  const bool current = s == kCurrent || st == m_pcState[kCurrent];
  // With seed 1 liveview restarts from the no-flash result and the passed EVs. Any other seed
  // ignores the first three arguments and derives the restart point from the held raw EV.
  if (seed == 1) {
    v.returnedEv = a;
    v.rawEv = b;
    v.evInForce = a;
    v.flashEv = S16(c + 1280);
    const SExposureFactors& no = v.exposure[CExposure::kNoFlash].m_factors;
    // Copying the no-flash factors into the three liveview exposures gives them a common starting
    // point before the long one is set apart by the gap.
    v.exposure[CExposure::kLiveview].m_factors = no;
    sh.exposure[0].m_factors = no;
    lg.exposure[0].m_factors = no;
    int32_t gap = no.rtHdrEvGap;
    // In a real-time HDR frame a negative gap would put the long EV above the short one, so it
    // counts as 0. With a target of 2000 and a gap of 300, short is held at 2000 and long at 1700.
    if (RtHdrFrame() && gap < 0) gap = 0;
    sh.heldEv = no.targetEv;
    sh.heldRawEv = no.properEv;
    lg.heldEv = S16(no.targetEv - gap);
    lg.heldRawEv = S16(no.properEv - gap);
    FrameBuffer::ResetBuffer(&st->m_main, a, b);
    FrameBuffer::ResetBuffer(&sh.buffers, a, b);
    // The long set restarts from its own EVs, which must therefore have been computed above.
    FrameBuffer::ResetBuffer(&lg.buffers, lg.heldEv, lg.heldRawEv);
    FrameBuffer::ResetRthdr(&st->m_main, sh.heldEv, lg.heldEv);
    if (current) FrameBuffer::ResetVideoBuffer(&st->m_main, a, b);
    return;
  }
  // The switch word guards only the raw-EV adjustment of a camera switch. No
  // entry sets the word or delivers a switch type, so the adjustment never
  // applies and the raw EV stays as it is; the reset below always runs.
  if (st->m_live.switchWord != 0) st->m_live.switchWord = 256;
  // The result is dropped. The call serves to refresh the current sensor's liveview factors before
  // wbBv is read below.
  GetExpFactor(kValueLiveview, 0);
  const int16_t e0 = FirstPointEv(s);
  const int16_t u = v.rawEv;
  const SControlProperty* ctl = Control(s);
  const int16_t t = ctl ? ctl->evCompensation : 0;
  const SMeteringProperty* m = Metering(s);
  const bool rtHdr = m && m->rtHdrThisFrame == 1;
  const bool hdrAuto = rtHdr && m->hdrAutoThisFrame != 0;
  const int16_t R = lg.heldRawEv, J = lg.curveOffset;
  int16_t w, vl, r;
  // The raw EV less the compensation is used as long as it stays above the EV of the first curve
  // point. With a first point of 1000 and compensation 100, a raw EV of 1500 gives 1400, while
  // 1050 gives the floor of 1000.
  if (e0 < u - t) {
    w = S16(u - t);
    if (hdrAuto) {
      // R appears on both sides, so the test comes down to whether t + J is at least zero.
      if (R >= R - t - J) vl = S16(R - t), r = R;
      else vl = S16(u - J - t), r = S16(u - J);
    } else if (rtHdr) {
      // The raw EV is rebuilt from the white-balance brightness. The local u still holds the
      // earlier raw EV, and that is what the proper EVs receive below.
      v.rawEv = S16(v.exposure[CExposure::kLiveview].m_factors.wbBv + 1280);
      w = vl = S16(v.rawEv - t);
      r = v.rawEv;
    } else {
      vl = w;
      r = u;
    }
  } else {
    // At the floor the main and long EVs coincide and the compensation is not subtracted; just the
    // raw value for the long set still depends on the HDR mode.
    w = vl = e0;
    if (hdrAuto) r = R;
    else if (rtHdr) r = v.rawEv = S16(v.exposure[CExposure::kLiveview].m_factors.wbBv + 1280);
    else r = u;
  }
  // Short follows the main EV in every case, and long alone may take another value.
  v.returnedEv = sh.heldEv = w;
  v.exposure[CExposure::kLiveview].m_factors.targetEv = w;
  sh.exposure[0].m_factors.targetEv = w;
  lg.heldEv = vl;
  lg.exposure[0].m_factors.targetEv = vl;
  v.exposure[CExposure::kLiveview].m_factors.properEv = u;
  sh.exposure[0].m_factors.properEv = u;
  lg.exposure[0].m_factors.properEv = u;
  v.compInForce = t;
  st->m_live.switchWord = 0;
  // A sensor that is not the current one is marked unconverged.
  if (!current) v.exposure[CExposure::kLiveview].m_factors.converged = 0;
  // The buffers are filled last, once the held EVs are settled, so the filters start from the same
  // values the exposures now carry.
  ResetSetWithVideo(&st->m_main, w, v.rawEv);
  ResetSetWithVideo(&sh.buffers, w, v.rawEv);
  ResetSetWithVideo(&lg.buffers, vl, r);
  FrameBuffer::ResetRthdr(&st->m_main, w, vl);
}

void CContext::ResetFrameBufferTouchAe() {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return;
  const SStateValues& v = st->m_values;
  // The held EVs stay as they are. Refilling the buffers with them drops older history, so
  // convergence towards the touched subject starts from the present exposure.
  ResetSetWithVideo(&st->m_main, v.returnedEv, v.rawEv);
  ResetSetWithVideo(&st->m_short.buffers, st->m_short.heldEv, st->m_short.heldRawEv);
  ResetSetWithVideo(&st->m_long.buffers, st->m_long.heldEv, st->m_long.heldRawEv);
}

void CContext::SyncWideTeleBuffer(EDualBufferSync d) {
  static constexpr eDualSensor kFrom[] = {kWide, kTele, kWide, kTele, kSuperWide, kSuperWide};
  static constexpr eDualSensor kTo[] = {kTele, kWide, kSuperWide, kSuperWide, kWide, kTele};
  // The direction indexes both tables, so it is checked first. Direction 2, for example, copies
  // from wide to super wide.
  if (d < 0 || d > 5) return;
  const CState* src = m_pcState[kFrom[d]];
  CState* dst = m_pcState[kTo[d]];
  if (src == nullptr || dst == nullptr) return;
  // The buffer sets are copied whole, history included, so the target sensor carries on from the
  // source's convergence instead of starting anew.
  dst->m_main = src->m_main;
  dst->m_short.buffers = src->m_short.buffers;
  dst->m_long.buffers = src->m_long.buffers;
  SStateValues& t = dst->m_values;
  const SStateValues& f = src->m_values;
  t.returnedEv = f.returnedEv;
  t.rawEv = f.rawEv;
  dst->m_short.heldEv = src->m_short.heldEv;
  dst->m_short.heldRawEv = src->m_short.heldRawEv;
  dst->m_short.heldEvCopy = src->m_short.heldEvCopy;
  dst->m_long.heldEv = src->m_long.heldEv;
  dst->m_long.heldRawEv = src->m_long.heldRawEv;
  dst->m_long.heldEvCopy = src->m_long.heldEvCopy;
  dst->m_live.longOffset = src->m_live.longOffset;
  t.flashEv = f.flashEv;
  t.compInForce = f.compInForce;
  const auto& ring = src->m_rings.offsetEv;
  int32_t sum = 0;
  for (uint16_t i = 0; i < ring.Length(); ++i) sum += ring.m_items[i];
  // The offset ring is not copied but filled with the source's mean: entries of 10, 20 and 30 give
  // 20 throughout. An empty source ring gives 0 and avoids the division.
  dst->m_rings.offsetEv.Fill(S16(ring.Length() ? sum / ring.Length() : 0));
  Algorithm::SyncWideTele(&dst->m_metering.m_algorithm, src->m_metering.m_algorithm);
  dst->m_live.backlightWeight = src->m_live.backlightWeight;
  t.videoOptimizerDeltaEv = f.videoOptimizerDeltaEv;
  dst->m_live.neighbourLowLight = 0;
}

int32_t CContext::CalcBvChanged() {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return 0;
  SStateValues& v = st->m_values;
  SLiveValues& lv = st->m_live;
  const SAeEntry* entry = Entry();
  // A touch counts only if its rectangle has a positive width and height.
  const bool touch = entry && entry->touch.valid != 0 && entry->touch.x1 > entry->touch.x0 &&
                     entry->touch.y1 > entry->touch.y0;
  const CAlgorithm& metering = st->m_metering.m_algorithm;
  if (v.touchAeResult) {
    lv.touchLatchLuminance = metering.m_touchLogY;
    // Luminance plus EV in force describes the subject's brightness independently of the exposure,
    // so later frames can be compared with it even after the exposure has moved.
    lv.touchLatchEv = S16(metering.m_touchLogY + v.evInForce);
  }
  if (touch) {
    // A touched subject: the frame changed when its luminance steps or
    // drifts, or moved away from the luminance latched at the touch result.
    const bool live = st->m_eId == CState::kLiveview;
    const int32_t L = metering.m_touchLogY;
    const int32_t level = live ? L : metering.m_touchStopLogY;
    // The allowed single step falls from 204 to 153 as the level goes from 2815 to 3060; level
    // 2938 gives 179. The allowed drift on the next line falls likewise from 153 to 128.
    const int32_t d = level <= 2815 ? 204 : (level <= 3060 ? 204 - 51 * (level - 2815) / 245 : 153);
    const int32_t e = level <= 2560 ? 153 : (level <= 2892 ? 153 - 25 * (level - 2560) / 332 : 128);
    bool moved = false;
    int32_t value = v.rawEv;
    if (live) {
      static constexpr Curve::SPoint kLatch[] = {{256, 512}, {2560, 307}, {4096, 307}, {5632, 768}};
      const int32_t g = Curve::Interpolate(lv.touchLatchLuminance, kLatch);
      // Suppose luminance 2560 was latched at EV 1000, giving 3560. A luminance of 2900 at the
      // same EV yields -340, which is beyond the tolerance of 307 for that latch level, so the
      // subject counts as moved.
      const int32_t off = int32_t{lv.touchLatchEv} - L - v.evInForce;
      moved = off > g || off < -g;
    } else {
      value = v.rawEv + metering.m_touchStopLogY - L;
    }
    const int32_t step = value - lv.bvPrevious;
    // The ring holds differences between consecutive values, so its sum is the net drift over its
    // span. Two steps of 100 each stay below the step limit, but their sum of 200 exceeds the
    // drift limit.
    lv.bvChangeRing.Push(S16(step));
    int32_t ringSum = 0;
    for (int16_t x : lv.bvChangeRing.m_items) ringSum += x;
    const bool changed = step >= d || step <= -d || moved || ringSum > e || ringSum < -e;
    lv.bvChangeFlags.Push(changed);
    lv.bvPrevious = S16(value);
    // One set flag anywhere in the ring is enough, so a change stays reported for some calls until
    // later pushes replace it.
    for (bool b : lv.bvChangeFlags.m_items)
      if (b) return 1;
    return 0;
  }
  const CParamKeeper* pk = CParamKeeper::GetInstance();
  const SInternalStats* stats = pk ? pk->GetInternalStats() : nullptr;
  if (ExposureMode() == kExposureManual && stats) {
    static constexpr uint8_t kPatches[24] = {17,  23,  24,  30,  52,  59,  67,  76,
                                             113, 119, 120, 126, 129, 135, 136, 142,
                                             179, 188, 196, 203, 225, 231, 232, 238};
    uint32_t sum = 0;
    for (uint8_t i : kPatches) sum += stats->y[i];
    // 98280 is 24 times 4095, so the mean is capped at 4095. The lower bound of 1 keeps the
    // logarithm defined.
    const uint32_t mean = sum >= 98280 ? 4095 : (sum / 24 < 1 ? 1 : sum / 24);
    const int32_t A = Fix::Log2(mean);
    int32_t B;
    // The drift tolerance shrinks with luminance: 128 up to 1023, falling to 51 at 1612, level
    // until 2816, then falling to 38 at 2918. Dark frames thus need a larger change before they
    // are reported.
    if (A <= 1023) B = 128;
    else if (A > 2918) B = 38;
    else if (A <= 1612) B = Utility::LinearInterpolationVar(S16(A), 1024, 128, 1612, 51);
    else if (A <= 2816) B = 51;
    else B = Utility::LinearInterpolationVar(S16(A), 2816, 51, 2918, 38);
    // Between consecutive manual frames the constant cancels out, leaving the change in raw EV
    // plus log luminance. Here the ring sum alone is tested, without a limit for a single step.
    const int16_t value = S16(v.rawEv + A - 2386);
    lv.bvChangeRing.Push(S16(value - lv.bvPrevious));
    int32_t ringSum = 0;
    for (int16_t x : lv.bvChangeRing.m_items) ringSum += x;
    const bool changed = ringSum > B || ringSum < -B;
    lv.bvChangeFlags.Push(changed);
    lv.bvPrevious = value;
    for (bool b : lv.bvChangeFlags.m_items)
      if (b) return 1;
    return 0;
  }
  // With neither a touch nor usable manual statistics, the answer is 0 at once, even if older
  // flags are set. The pushed false lets those age out, and the next touch or manual call measures
  // its step from 0.
  lv.bvChangeFlags.Push(false);
  lv.bvPrevious = 0;
  return 0;
}

// ---- Convergence-speed control ----

int16_t CContext::ConvSpeedCtrlSelectFaceDeltaEv(SAeEntry*, int16_t delta, SSubjectInfo* face1,
                                                 SSubjectInfo*) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr) return delta;
  SLiveValues& lv = st->m_live;
  const int16_t comp = Comp();
  // A new compensation restarts the face time, so the face must be held again before its delta is
  // let through.
  if (comp != lv.faceCompSeen) {
    lv.faceCompSeen = comp;
    lv.faceTimeCounter = 0;
  }
  // Outside video there is no gating: the counters are cleared and the delta passes unchanged.
  if (!Video()) {
    lv.convMode = 0;
    lv.faceTimeCounter = 0;
    lv.convFrameCounter[0] = lv.convFrameCounter[1] = 0;
    return delta;
  }
  const uint32_t ms = Fix::TvToXsec(st->m_values.exposure[CExposure::kLiveview].m_factors.tv,
                                    Fix::kMilliSec);
  const int32_t t = ms < 30 ? 30 : static_cast<int32_t>(ms > 3000 ? 3000 : ms);
  if (face1 && face1->valid) {
    lv.faceRing.Push(delta);
    int32_t sum = 0;
    for (int16_t x : lv.faceRing.m_items) sum += x;
    // The divisor is fixed at eight, so it has to match the number of items in the face ring.
    lv.faceRingMean = S16(sum / 8);
    lv.faceTimeCounter = S16(lv.faceTimeCounter + t > 3000 ? 3000 : lv.faceTimeCounter + t);
  } else {
    // Losing the face runs the time down by one frame at a time instead of clearing it, so a short
    // dropout costs little.
    lv.faceTimeCounter = S16(lv.faceTimeCounter - t < 0 ? 0 : lv.faceTimeCounter - t);
  }
  // In mode 0 the face delta is held at 0 until 300 ms of face time have built up. With 33 ms
  // frames that is the tenth frame, at 330 ms. Mode 1 lets it through at once.
  if (lv.convMode == 0) return lv.faceTimeCounter >= 300 ? delta : int16_t{0};
  if (lv.convMode == 1) return delta;
  return 0;
}

void CContext::ConvSpeedCtrlChangeConvSpeed(SControlProperty* control, int16_t ev, int16_t raw) {
  CState* st = m_pcState[kCurrent];
  if (st == nullptr || control == nullptr) return;
  SLiveValues& lv = st->m_live;
  const int16_t before = lv.convMode;
  const int32_t diff = int32_t{raw} - ev;
  if (lv.convMode == 1) {
    // Mode 1 lasts while face time remains, both frame counters are nonzero and the raw EV stays
    // within 435 of the other EV. Entering it is harder: both counters must exceed 30 and face
    // time 300, which keeps the mode from flipping back and forth.
    const bool holds = lv.faceTimeCounter != 0 && diff < 436 && diff > -436 &&
                       lv.convFrameCounter[0] != 0 && lv.convFrameCounter[1] != 0;
    if (!holds) {
      lv.convMode = 0;
      // A large difference also clears the first counter, so mode 1 can return on the 31st call
      // after this one at the earliest.
      if (diff >= 436 || diff <= -436) lv.convFrameCounter[0] = 0;
    }
  } else if (lv.convFrameCounter[0] > 30 && lv.convFrameCounter[1] > 30 && lv.faceTimeCounter > 300) {
    lv.convMode = 1;
  }
  // The counters stop at 32767, because wrapping to a negative value would fail the test for more
  // than 30.
  for (int16_t& c : lv.convFrameCounter)
    if (c < 32767) ++c;
  if (lv.convMode != before) {
    // The speed is written only when the mode changes. The video ring is refilled with the present
    // EV at the same moment, so entries gathered at the old speed no longer count.
    control->videoSpeed = lv.convMode == 1 ? 64 : 160;
    st->m_main.video.Fill(ev);
  }
}

int16_t CContext::ConvConceptCtrlForHighZoom(int16_t a, int16_t b) {
  CState* st = m_pcState[kCurrent];
  const SControlProperty* ctl = Control();
  const SExposureProperty* e = Exposure();
  if (st == nullptr || ctl == nullptr || e == nullptr) return b;
  SLiveValues& lv = st->m_live;
  int16_t c = HdrAutoFrame() ? ctl->hdrAutoSpeed : ctl->convergenceSpeed;
  // Sensor number 1 at a zoom of 3000 or more is forced to speed 0, the one speed at which a jump
  // can start the hold below.
  if (st->m_values.sensorNumber == 1 && e->zoom >= 3000) c = 0;
  const uint32_t ms = Fix::TvToXsec(st->m_values.exposure[CExposure::kLiveview].m_factors.tv,
                                    Fix::kMilliSec);
  const int32_t t = ms < 30 ? 30 : static_cast<int32_t>(ms > 3000 ? 3000 : ms);
  // While liveview is unconverged and less than 3000 ms have built up, the hold count is cleared
  // on each call. A jump that persists then starts it afresh, and one that has vanished ends the
  // hold.
  if (!st->m_values.exposure[CExposure::kLiveview].m_factors.converged && lv.zoomTimeCounter < 3000) {
    lv.zoomTimeCounter = S16(lv.zoomTimeCounter + t > 3000 ? 3000 : lv.zoomTimeCounter + t);
    lv.zoomHoldCounter = 0;
  }
  // A speed change refills the filter with the first EV, clears both counters and lets the second
  // EV through without a hold.
  if (c != lv.zoomLastSpeed) {
    lv.zoomLastSpeed = c;
    st->m_main.filter.Fill(a);
    lv.zoomHoldCounter = lv.zoomTimeCounter = 0;
    return b;
  }
  const int32_t jump = int32_t{b} - a;
  if (c == 0 && lv.zoomHoldCounter == 0 && (jump > 384 || jump < -384))
    lv.zoomHoldCounter = t > 40 ? 4 : 7;
  if (lv.zoomHoldCounter > 0) {
    --lv.zoomHoldCounter;
    return a;
  }
  return b;
}

}  // namespace QvAe
