// AP window and filter setters of the rear AF library: the windows and the AF
// statistics filters go to the application processor through the host's
// function table (Wrn) or the host blocks and the platform context (QC).
#include "aflib/aflib.h"
#include "af_ap_writers.h"
#include "af_internal.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Rear layout of the window writers: 8-byte window slots, the Wrn and QC
// slots and entries of the rear tables, the fixed window on camera 0 only.
struct RearApLayout {
  using Roi = _ApRoiData;
  // Caps the count at kApRoiWindows, so a loop bounded by it stays within that many window slots.
  static uint16_t Count(const Roi* r) { return std::min<uint16_t>(r->count, kApRoiWindows); }
  static uint16_t* Window(Roi* r, int i) { return r->window[i]; }
  static uint32_t Width(int cam) { return CropWidth(cam); }
  static uint32_t Height(int cam) { return CropHeight(cam); }
  static uint32_t Chip(int cam) { return GetChipType(cam); }
  static void SendWrnRoi(int cam, Roi* r) { WrnSetApRoi(cam, r->window[0], r->count); }
  static _QcApRoiBlock* QcRoiBlock(int cam) { return QcApRoiBlock(cam); }
  static int SendQcRoi(int cam, _QcApRoiBlock* b) { return QcSetApRoi(cam, b); }
  static bool QcFixedWindow(int cam) { return cam != 1; }
  static constexpr bool kShiftedEndAtMargin = false;  // an end between W - 76 and W stays
  // Window 0 is recorded in both shared ROI records. GetRoi returns the af_roi_coordi copy, and
  // UpdateAfStatus stores that same copy with a focused result.
  static void StoreWindow0(int cam, const uint16_t* w) {
    const _AfRoiCoordinatesData r{w[0], w[1], w[2], w[3]};
    set_g_af_roi_coordi(cam, r);
    set_g_af_roi_coordi_ap(cam, r);
  }
};

// Mode numbers differ per chip, so each is tested together with its chip type: mode 20 counts on
// QC but not on Wrn. A frame rate of 240 counts on its own.
bool SlowMotionScene(int cam) {
  const uint32_t mode = ShootingMode(cam);
  const uint32_t chip = GetChipType(cam);
  return get_g_apex_data(cam).fps == 240 || (chip == CHIP_QC && (mode == 20 || mode == 13)) ||
         (chip == CHIP_WRN && (mode == 111 || mode == 112 || mode == 126));
}

bool TeleLumoraScene(int cam) {
  if (cam != 1) return false;
  const uint32_t mode = ShootingMode(1);
  const uint32_t chip = GetChipType(1);
  return (chip == CHIP_QC && mode == 21) || (chip == CHIP_WRN && mode == 124);
}

}  // namespace

void CheckAndModifyApRoiValidity(int cam, _ApRoiData* roi) {
  if (roi) af_ap::CheckAndModifyApRoiValidityT<RearApLayout>(cam, roi);
}

void SetApRoi(int cam, _ApRoiData* roi) {
  if (roi) af_ap::SetApRoiT<RearApLayout>(cam, roi);
}

int SetRoiQcAp(int cam, _ApRoiData* roi) { return roi ? af_ap::SetRoiQcApT<RearApLayout>(cam, roi) : 0; }

void SetRoiWrnAp(int cam, _ApRoiData* roi) {
  if (roi) RearApLayout::SendWrnRoi(cam, roi);
}

// Brightness is tested first, so a face or tripod matters only at bv 300 or below. For example, bv
// 1200 gives the bright taps with word 50, bv 500 the bright taps with 100, and bv 100 with a face
// the face taps with 100.
void SetFilterWrnAp(int cam) {
  _WrnApFilterConfig c;
  af_ap::FillWrnApFilterCommon(&c);
  const int32_t bv = Bv(cam);
  const int16_t* taps = af_ap::kWrnFilterBright;
  uint16_t word = 100;
  if (bv >= 301) {
    if (bv > 1000) word = 50;
  } else if (FacePresent(cam)) {
    taps = af_ap::kWrnFilterFace;
  } else if (CheckTripodFlag(cam) == 1) {
    taps = af_ap::kWrnFilterTripod;
  }
  std::memcpy(c.filter1, taps, sizeof c.filter1);
  c.filter1_word = word;
  WrnSetApFilter(cam, &c);
}

void SetFilterQcAp(int cam) {
  using namespace af_ap;
  _QcFilterBlockSet* set = QcApFilterBlocks(cam);
  const int32_t three = 3;
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter0Slot), 200, kQcCoeffH, &three);

  const int32_t bv = Bv(cam);
  const QcCoeffSet* coeff = &kQcCoeffN;
  int32_t word36 = 3;
  // The slow-motion test comes first and hides the tele one. At bv -1 it picks set H and keeps
  // word 3; at bv 0 it picks set S and the word becomes -1.
  if (SlowMotionScene(cam)) {
    if (bv < 0) {
      coeff = &kQcCoeffH;
    } else {
      coeff = &kQcCoeffS;
      word36 = -1;
    }
  } else if (TeleLumoraScene(cam)) {
    coeff = &kQcCoeffL;
  }
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter1Slot), 400, *coeff, &word36);
  FillQcFilterBlock(QcBlockAt<_QcFilterBlock>(set, kQcFilter2Slot), 400, kQcCoeffH, nullptr);

  const uint32_t W = CropWidth(cam), H = CropHeight(cam);
  FillQcLumaBlock(QcBlockAt<_QcLumaBlock>(set, kQcLumaSlot), (W == 2016 && H == 1134) || (W == 1280 && H == 720));
  FillQcSlot2Block(QcBlockAt<_QcSlot2Block>(set, kQcSlot2));
  FillQcGammaBlock(QcBlockAt<_QcGammaBlock>(set, kQcGammaSlot));
  // The blocks are filled in place inside the set, so it is handed over only after the last one is
  // written.
  QcSetApFilter(cam, set);
}

// For a chip type other than these two no filter is sent.
void SetFilter(int cam) {
  switch (GetChipType(cam)) {
    case CHIP_QC: SetFilterQcAp(cam); break;
    case CHIP_WRN: SetFilterWrnAp(cam); break;
    default: break;
  }
}
