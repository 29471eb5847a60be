// Front AE over the front host's rendered scene: a backlit scene whose
// brightness steps every 100 frames, a face that comes and goes every 400, a
// flash sequence (pre-flash, five main-flash changes, end) every 1,000 and
// real-time HDR switched on or off every 1,500 away from the flash frames
// (the property's words and the entry's EV-program select, with the short and
// long histograms).
#include "front_ae_driver.h"

#include "ae_front/front_dl_host.h"
#include "ae_front/front_entry.h"
#include "host/ae_scene.h"

namespace drivers {

namespace {

// The live-view factors: flags, the EV of the chosen point (with the Sv
// offset of the exposure property), Bv, the codes the library documents, the
// flash state.
bool FactorsInRange(const SExposureFactors& f, int16_t svOffset, int16_t minEv, int32_t flash) {
  auto flag = [](int32_t v) { return v == 0 || v == 1; };
  bool ok = flag(f.over) && flag(f.under) && flag(f.needFlash) && flag(f.converged) && flag(f.needHdr) &&
            flag(f.afdConverged) && !(f.over && f.under);
  const int point = f.av + f.tv - f.sv + 1280;
  ok = ok && (f.ev == static_cast<int16_t>(point - svOffset));
  ok = ok && (f.under ? f.ev <= minEv : f.ev >= minEv);
  ok = ok && (f.bv == static_cast<int16_t>(f.properEv - 1280));
  ok = ok && (f.multiFrameNightCount == 0 || f.multiFrameNightCount == 12 || f.multiFrameNightCount == 14);
  static constexpr int32_t kCodes[] = {0,   2,   35,  52,  66,  101, 103, 133, 135, 165,
                                       167, 176, 192, 307, 323, 340, 355, 387};
  bool known = false;
  for (int32_t k : kCodes) known = known || f.lowLightMode == k;
  return ok && known && RtHdrBlocksAgree(f.rtHdrShort, f.rtHdrLong) && flash >= 0 &&
         flash <= kFlashMainDone;
}

}  // namespace

#define FN(name) FRONT_FN(lib, name)

struct FrontAe::Host {
  frontae::Library lib;
  frontae::GuardedBuffer work{frontae::kBlockSize};
  fakehost::AeScene scene{fakehost::AeScene::kBacklit, 1800};
  frontae::RtHdrHistograms rtHdr{};
  SAeEntry* entry = nullptr;
  SAeProperty* property = nullptr;
};

FrontAe::FrontAe() : host_(std::make_unique<Host>()) {}
FrontAe::~FrontAe() = default;

void FrontAe::Start() {
  frontae::Library& lib = host_->lib;
  Expect(FN(QvAeResource_Init)(host_->work.Address(), frontae::kBlockSize) == 0);
  Expect(FN(QvAeState_Init)() == 0);
  host_->entry = FN(QvAeResource_GetAeEntry)();
  host_->property = FN(QvAeResource_GetAeProperty)();
  Expect(host_->entry != nullptr && host_->property != nullptr);
  host_->scene = fakehost::AeScene(fakehost::AeScene::kBacklit, 1800);
}

uint64_t FrontAe::Frame(int64_t n) {
  Host& h = *host_;
  frontae::Library& lib = h.lib;
  if (h.entry == nullptr) return 0;
  if (n % 100 == 99) h.scene.Step(n / 100 % 2 ? 384 : -384);
  const int64_t flash = n % 1000;
  if (flash == 500) {
    FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
    h.scene.SetFlash(256);
  }
  if (flash >= 510 && flash < 515) FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
  if (flash == 520) {
    FN(QvAeFlashState_Change)(kFlashSeqEnd);
    h.scene.SetFlash(0);
  }
  const bool rtHdr = (n + 1250) / 1500 % 2 == 1;  // on at frame 250, off at 1750, ...
  h.property->metering.rtHdrThisFrame = rtHdr;
  h.property->metering.rtHdrMode = rtHdr;
  frontae::FillEntry(h.entry, {.face = n / 400 % 2 == 1, .evProgramSelect = rtHdr});
  h.scene.Render(h.entry);
  h.rtHdr.Render(h.scene.grid.data(), h.scene.grid.size());
  h.rtHdr.Attach(h.entry);
  const int32_t ev = FN(QvAeState_Main)();
  h.scene.Apply(ev);
  const SExposureFactors* f = FN(QvAeResource_GetValue)(kValueLiveview);
  Expect(f != nullptr);
  if (f == nullptr) return 0;
  const int16_t minEv = FN(QvAeGet_MinEv)();
  const EFlashState flashState = FN(QvAeFlash_GetState)();
  Expect(FactorsInRange(*f, h.property->exposure.svOffset, minEv, flashState));
  uint64_t digest = Mix(Mix(static_cast<uint32_t>(ev), static_cast<uint16_t>(f->ev)), static_cast<uint16_t>(f->tv));
  digest = Mix(Mix(digest, static_cast<uint16_t>(f->sv)), static_cast<uint16_t>(minEv));
  return Mix(digest, static_cast<uint32_t>(flashState));
}


void FrontAe::Stop() {
  frontae::Library& lib = host_->lib;
  FN(QvAeResource_Destory)();
  host_->entry = nullptr;
  host_->property = nullptr;
}

#undef FN

}  // namespace drivers
