// Lens position model: every lens move, the object distance it focuses on
// and the wide/tele peer hints reported to the host.
#include <cmath>

#include "af_internal.h"
#include "af_shared_logic.h"
#include "aflib/aflib.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Turns 9-bit lens codes into focus distances by interpolating the lens extension between two
// calibration codes and applying the thin-lens equation. A move clamps the requested code, drives
// the lens in its chip's scale, then publishes the distance in centimetres and the matching code
// for the peer camera. The peer mapping goes through distance, since the two cameras share no code
// scale. The last functions test crop sizes and whether the tele camera can start from the wide
// camera's hint.
constexpr double kWideFocal = 0.0054, kWideFocalSq = 2.916e-5;
constexpr double kTeleFocal = 0.0059, kTeleFocalSq = 3.481e-5;
// Extensions in metres; focal_sq / ext + focal puts the wide pair at about 0.94 m and 0.1 m, and
// the tele values at about 0.94, 0.5 and 0.65 m.
constexpr float kWideFarExt = 3.1200514e-5f, kWideNearExt = 0.00030824525f;
constexpr float kTeleFarExt = 3.726582e-5f, kTeleMid50Ext = 7.045133e-5f, kTeleMid65Ext = 5.4044413e-5f;

// Distance of the middle fitting point of the mapping, by the add_50 of the
// camera the caller names.
double MappingMiddle(int cam) { return get_g_cal_data(cam).add_50 <= 511 ? 0.5 : 0.4; }

// Codes outside the two calibration points are extrapolated on the same line; the resulting
// distance is then limited to 0.1..10 m.
float ModelDistance(int cam, int code) {
  const _CalData cal = get_g_cal_data(cam);
  if (cal.factory_af_flag == 1) return 1.0f;
  const int far_code = static_cast<int>(cal.far_code);
  if (cam == 1) {
    const float ref_ext = cal.add_50 <= 511 ? kTeleMid50Ext : kTeleMid65Ext;
    const float x = afshared::LensExtensionAt(code, far_code, kTeleFarExt, static_cast<int>(cal.middle), ref_ext);
    return afshared::ObjectDistanceFromExtension(x, kTeleFocalSq, kTeleFocal);
  }
  const float x = afshared::LensExtensionAt(code, far_code, kWideFarExt, static_cast<int>(cal.near_code), kWideNearExt);
  return afshared::ObjectDistanceFromExtension(x, kWideFocalSq, kWideFocal);
}

// The stored position is in chip scale, doubled for WRN, so it is halved here before comparison
// with a 9-bit request.
int Host9Bit(int cam) {
  const int16_t raw = static_cast<int16_t>(LensPosition(cam));
  return IsWrn(cam) ? raw / 2 : raw;
}

bool ChipKnown(uint32_t chip) { return chip == CHIP_WRN || chip == CHIP_QC; }

}  // namespace

float GetObjectDistanceByLensCode(int cam, int code) { return ModelDistance(cam, code); }

namespace {

// Thin-lens model of one camera: focal length and the extension at infinity.
struct Optics {
  double focal, focal_sq;
  float far_ext;
};
constexpr Optics kWideOptics{kWideFocal, kWideFocalSq, kWideFarExt};
constexpr Optics kTeleOptics{kTeleFocal, kTeleFocalSq, kTeleFarExt};

// The peer camera's code focusing the distance that `code` focuses on this
// camera, both through their two fitting codes (middle distance m, 0.94 m).
int MapAcross(int cam, int code, const Optics& from, const _CalData& from_cal, const Optics& to,
              const _CalData& to_cal) {
  const double m = MappingMiddle(cam);
  const float m_ext = static_cast<float>(from.focal_sq / (m - from.focal));
  // fitting[1] is the far point and fitting[0] the point at m; equal codes give the far extension.
  const float x = afshared::LensExtensionAt(code, from_cal.fitting[1], from.far_ext, from_cal.fitting[0], m_ext);
  const double d = afshared::ObjectDistanceFromExtension(x, from.focal_sq, from.focal);
  // At d = m the ratio is 1 and gives the peer's first fitting code; at 0.94 m it is 0 and gives
  // the second. The result is rounded and held to 0..511.
  return afshared::PeerCodeAtDistance(d, m, to.focal, to_cal.fitting[0], to_cal.fitting[1]);
}

}  // namespace

int GetSubCameraLensPositionByMainCamera(int cam, int main_position) {
  return MapAcross(cam, main_position, kWideOptics, get_g_cal_data(0), kTeleOptics, get_g_cal_data(1));
}

int GetMainCameraLensPositionBySubCamera(int cam, int sub_position) {
  return MapAcross(cam, sub_position, kTeleOptics, get_g_cal_data(1), kWideOptics, get_g_cal_data(0));
}

int get_g_main_cam_current_lens_position() { return get_g_lens_position(0, 2); }

int16_t GetCurrentLensPos9Bit(int cam) {
  const int16_t raw = static_cast<int16_t>(LensPosition(cam));
  return IsWrn(cam) ? static_cast<int16_t>(raw / 2) : raw;
}

void set_g_lens_position(int cam, int position, int /*line*/) {
  if (!ValidCam(cam)) return;
  // A request for the current code returns early, leaving distances and hints as they were.
  if (position == Host9Bit(cam)) return;
  // Negative requests become 1, not 0, while a request of 0 passes unchanged.
  const int c = position < 0 ? 1 : (position > 511 ? 511 : position);
  const uint32_t chip = GetChipType(cam);
  if (chip == CHIP_QC) {
    QcMoveLens(cam, c);
    SetLensPosition(cam, static_cast<uint16_t>(c));
  } else if (chip == CHIP_WRN) {
    // WRN moves and stores doubled codes: 300 goes out as 600.
    WrnMoveLens(cam, c * 2);
    SetLensPosition(cam, static_cast<uint16_t>(c * 2));
  }
  const float distance_cm = get_g_cal_data(cam).factory_af_flag == 1 ? 100.0f : ModelDistance(cam, c) * 100.0f;
  const int lumora = CheckLumoraMode(cam);

  if (cam == 0) {
    if (float* wide = ObjectDistanceCmPtr(0)) *wide = distance_cm;
    if (RefLinked(1))
      if (float* tele = ObjectDistanceCmPtr(1)) *tele = distance_cm;
    // The hint is stored in chip scale too, so a tele code of 200 is written as 400 on WRN.
    if (uint16_t* hint = PeerLensHintPtr(0); hint && ChipKnown(chip)) {
      const int t = GetSubCameraLensPositionByMainCamera(0, c);
      *hint = static_cast<uint16_t>(chip == CHIP_WRN ? t * 2 : t);
    }
    return;
  }

  bool own_distance = false;
  if (chip == CHIP_QC) {
    const float* wide = RefLinked(0) ? ObjectDistanceCmPtr(0) : nullptr;
    // A wide distance of 0 counts as not set, so the tele camera then reports its own.
    if (RefLinked(0) && WideCameraState(0) != 1 && wide && *wide != 0.0f) {
      if (float* tele = ObjectDistanceCmPtr(1)) *tele = *wide;
    } else {
      own_distance = true;
    }
  } else if (chip == CHIP_WRN) {
    // With the wide side linked and a nonzero tele state, this move writes neither distance; the
    // peer hint below is still updated.
    own_distance = !(RefLinked(0) && TeleCameraState(1) != 0);
  }
  if (own_distance) {
    if (float* tele = ObjectDistanceCmPtr(1)) *tele = distance_cm;
    if (float* wide = RefLinked(0) ? ObjectDistanceCmPtr(0) : nullptr; wide && lumora == 0) *wide = distance_cm;
  }
  if (uint16_t* hint = PeerLensHintPtr(1); hint && ChipKnown(chip)) {
    const int w = GetMainCameraLensPositionBySubCamera(1, c);
    *hint = static_cast<uint16_t>(chip == CHIP_WRN ? w * 2 : w);
  }
}

int GetSensorRatio(int cam) {
  static const uint32_t kWide[3][2] = {{2016, 1134}, {3328, 1872}, {4032, 2268}};
  static const uint32_t kTele[3][2] = {{7680, 4320}, {2432, 1824}, {3264, 1836}};
  if (!ValidCam(cam)) return 0;
  const uint32_t w = CropWidth(cam), h = CropHeight(cam);
  // Both sides must match exactly; a crop one pixel off returns 0.
  for (const auto& s : cam == 0 ? kWide : kTele)
    if (w == s[0] && h == s[1]) return 1;
  return 0;
}

int IsValidSubCamAf2UsingMainCamPos(int cam, uint8_t window, int bv_limit) {
  if (cam != 1 || !Linked(0) || !Linked(1)) return 0;
  const uint32_t w = CropWidth(1), h = CropHeight(1);
  if ((w == 7680 && h == 4320) || (w == 4624 && h == 3468)) return 0;
  switch (GetChipType(1)) {
    case CHIP_QC:
      if (WideCameraState(0) != 0) return 0;
      break;
    case CHIP_WRN:
      if (TeleCameraState(1) != 1) return 0;
      break;
    default: return 0;
  }
  // Strict comparison: a brightness equal to the limit is refused.
  if (!(get_g_apex_data(1).bv < bv_limit)) return 0;
  // Three runs of seven windows, starting 13 apart (42, 55, 68), plus window 118; 49, for example,
  // is refused.
  const bool central = (window >= 42 && window <= 48) || (window >= 55 && window <= 61) ||
                       (window >= 68 && window <= 74) || window == 118;
  if (!central) return 0;
  // A hint of 0 means there is no wide position to start from.
  return PeerLensHint(0) != 0 ? 1 : 0;
}
