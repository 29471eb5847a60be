// The front AE library allocates nothing across frames, loaded as a host
// loads it and driven over a rendered scene.
#include <gtest/gtest.h>

#include "front_dl_host.h"
#include "front_entry.h"
#include "host/ae_scene.h"
#include "host/alloc_counter.h"

using namespace frontae;

namespace {

#define FN(name) FRONT_FN(lib, name)

TEST(FrontAeAlloc, NoAllocationAcrossFrames) {
  Library lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  GuardedBuffer work{kBlockSize};
  ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
  ASSERT_EQ(FN(QvAeState_Init)(), 0);
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  fakehost::AeScene scene(fakehost::AeScene::kUniform, 1800);
  FillEntry(entry, EntryWords{.face = true});
  for (int i = 0; i < 3; ++i) {
    scene.Render(entry);
    FN(QvAeState_Main)();
  }
  // Every metering path: the five modes, the face-unlock diagram and the
  // real-time-HDR frame.
  SAeProperty* property = FN(QvAeResource_GetAeProperty)();
  allocs::Start();
  for (int path = 0; path < 7; ++path) {
    property->metering.meteringMode = path < 5 ? path : 0;
    property->metering.rtHdrMode = path == 6 ? 1 : 0;
    FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(path == 5 ? 52 : 0), 0);
    for (int i = 0; i < 10; ++i) {
      scene.Render(entry);
      scene.Apply(FN(QvAeState_Main)());
      FN(QvAeResource_GetValue)(kValueLiveview);
      FN(QvAeGet_FaceDetected)();
      FN(QvAeGet_BvChanged)();
      FN(QvAE_UpdateCaptureInfo)();
    }
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  FN(QvAeResource_Destory)();
}

}  // namespace
