// The front AE library allocates nothing across the frames of a whole
// session with every metering term live: live view with and without
// real-time HDR (its five histograms rendered), a face and a touch point,
// stop and start, and a flash sequence.
#include <gtest/gtest.h>

#include "front_entry.h"
#include "front_loop_host.h"
#include "host/alloc_counter.h"
#include "rt_hdr_host.h"

using namespace frontae;

namespace {

#define FN(name) FRONT_FN(lib, name)

TEST(FrontAeSessionAlloc, NoAllocationAcrossASession) {
  Library lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  GuardedBuffer work{kBlockSize};
  ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
  ASSERT_EQ(FN(QvAeState_Init)(), 0);
  SAeProperty* property = FN(QvAeResource_GetAeProperty)();
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  property->metering.faceDetectionMode = 1;
  property->metering.switches[6] = 1;
  FillEntry(entry, EntryWords{.face = true, .touch = true});
  fakehost::AeScene scene(fakehost::AeScene::kBacklit, 2304, 2271, 3);
  RtHdrFrames rtHdr(3);
  AeLoop loop(lib);
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      rtHdr.Render(scene, entry);
      const SExposureFactors& f = loop.Frame(scene);
      rtHdr.Apply(f.rtHdrShort.ev, f.rtHdrLong.ev);
    }
  };
  frames(3);
  allocs::Start();
  for (int32_t on : {0, 1}) {
    property->metering.rtHdrMode = on;
    frames(20);
    FN(QvAE_stop)();
    frames(2);
    FN(QvAE_start)();
    for (EFlashSeq seq : {kFlashSeqPreFlashStart, kFlashSeqMainFlash, kFlashSeqEnd}) {
      FN(QvAeFlashState_Change)(seq);
      frames(4);
    }
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  FN(QvAeResource_Destory)();
}

}  // namespace
