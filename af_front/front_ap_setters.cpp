// AP window and filter setters of the front AF library. The window writers
// are the rear's on the front layout (12-byte window slots, the front slots
// and entries); the Wrn filter is one fixed record, and the QC filter's
// second block follows the gyro readings of the last 20 settings.
#include <cstring>

#include "af_ap_writers.h"
#include "front_roi.h"

using namespace front_host;

namespace {

struct FrontApLayout {
  using Roi = _FrontApRoiData;
  static uint16_t Count(const Roi* r) { return std::min<uint16_t>(r->count, kFrontApRoiWindows); }
  static uint16_t* Window(Roi* r, int i) { return r->window[i].v; }
  static uint32_t Width(int) { return CropWidth(); }
  static uint32_t Height(int) { return CropHeight(); }
  static uint32_t Chip(int) { return Front_GetChipType(); }
  static void SendWrnRoi(int, Roi* r) {
    if (auto f = WrnApRoiSetter()) f(r->window[0].v, r->count);
  }
  static _QcApRoiBlock* QcRoiBlock(int) { return QcApRoiBlock(); }
  static int SendQcRoi(int, _QcApRoiBlock* b) {
    auto f = QcApRoiSetter();
    return f ? f(QcContext(), b) : 0;
  }
  static bool QcFixedWindow(int) { return true; }
  static constexpr bool kShiftedEndAtMargin = true;  // both ends keep the 76-pixel margin
  static void StoreWindow0(int, const uint16_t* w) {
    const _FrontAfRoiCoordinatesData r{w[0], w[1], w[2], w[3]};
    front_g_common_variable.af_roi = r;
    front_g_common_variable.af_roi_ap = r;
  }
};

// Gyro x, y and z at the last 20 QC filter settings, entry 19 the newest.
constexpr int kGyroHistory = 20;
float g_qc_gyro[3][kGyroHistory];

bool GyroStill() {
  const FrontGyroRecord* g = GyroRecord();
  const float now[3] = {g ? g->x : 0.0f, g ? g->y : 0.0f, g ? g->z : 0.0f};
  bool still = true;
  for (int a = 0; a < 3; ++a) {
    std::memmove(&g_qc_gyro[a][0], &g_qc_gyro[a][1], (kGyroHistory - 1) * sizeof(float));
    g_qc_gyro[a][kGyroHistory - 1] = now[a];
    for (float v : g_qc_gyro[a])
      if (v > 0.005f) still = false;
  }
  return still;
}

}  // namespace

void Front_ResetQcGyroHistory() { std::memset(g_qc_gyro, 0, sizeof g_qc_gyro); }

void Front_CheckAndModifyApRoiValidity(_FrontApRoiData* roi) {
  if (roi) af_ap::CheckAndModifyApRoiValidityT<FrontApLayout>(0, roi);
}

void Front_SetApRoi(_FrontApRoiData* roi) {
  if (roi) af_ap::SetApRoiT<FrontApLayout>(0, roi);
}

int Front_SetRoiQcAp(_FrontApRoiData* roi) { return roi ? af_ap::SetRoiQcApT<FrontApLayout>(0, roi) : 0; }

// The front sends the same record whatever the scene: the bright set first,
// the rear's face set second.
void Front_SetFilterWrnAp() {
  _WrnApFilterConfig c;
  af_ap::FillWrnApFilterCommon(&c);
  std::memcpy(c.filter1, af_ap::kWrnFilterBright, sizeof c.filter1);
  c.filter1_word = 50;
  std::memcpy(c.filter2, af_ap::kWrnFilterFace, sizeof c.filter2);
  c.extra[0] = 400;
  if (auto f = WrnApFilterSetter()) f(&c);
}

void Front_SetFilterQcAp() {
  using namespace af_ap;
  const bool still = GyroStill();
  _QcFilterBlockSet* set = QcApFilterBlocks();
  const int32_t three = 3;
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter0Slot), 200, kQcCoeffH, &three);

  const int32_t bv = front_get_g_apex_data().bv;
  const uint32_t W = CropWidth(), H = CropHeight();
  const bool video = (W == 2016 && H == 1134) || (W == 1280 && H == 720);
  const bool sharp = video && bv >= 0;
  const int32_t word36 = sharp ? -1 : 3;
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter1Slot), still && bv < -1000 ? 150 : 400,
                    sharp ? kQcCoeffS : kQcCoeffH, &word36);
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter2Slot), 200, kQcCoeffH, nullptr);

  FillQcLumaBlock(QcBlockAt<_QcLumaBlock>(set, kQcLumaSlot), video);
  FillQcSlot2Block(QcBlockAt<_QcSlot2Block>(set, kQcSlot2));
  FillQcGammaBlock(QcBlockAt<_QcGammaBlock>(set, kQcGammaSlot));
  if (auto f = QcApFilterSetter()) f(QcContext(), set);
}
