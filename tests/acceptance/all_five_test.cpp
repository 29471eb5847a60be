// The five deliverables in one process, as the camera host loads them. The
// two AE libraries export the same names; each answers from its own buffer,
// scenes and defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "host/dl_library.h"

namespace {

using hostdl::DlLibrary;
using hostdl::GuardedBuffer;

// One AE library's entries used here (the same C names in both).
struct AeLibrary {
  explicit AeLibrary(const DlLibrary& lib)
      : init(lib.Get<int32_t(uint64_t, uint64_t)>("QvAeResource_Init")),
        destroy(lib.Get<int32_t()>("QvAeResource_Destory")),
        sceneQty(lib.Get<int32_t()>("QvAeResource_GetSceneQty")),
        property(lib.Get<uint8_t*()>("QvAeResource_GetAeProperty")),
        stateInit(lib.Get<int32_t()>("QvAeState_Init")),
        manualTv(lib.Get<void(int16_t)>("QvAE_ManualTv_set")) {}
  int32_t (*init)(uint64_t, uint64_t);
  int32_t (*destroy)();
  int32_t (*sceneQty)();
  uint8_t* (*property)();
  int32_t (*stateInit)();
  void (*manualTv)(int16_t);
};

int16_t S16At(const uint8_t* p, size_t at) {
  int16_t v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

TEST(AllFive, BothAeLibrariesAnswerFromTheirOwnBuffers) {
  DlLibrary rearAf("J4_REAR_N47WU_libQvAf.so"), frontAf("J4_FRONT_B58ZE_libQvAfFront.so");
  DlLibrary gpu("N47WU_libQvPdafm.so"), rearAeLib("N47WU_libQvAe.so");
  DlLibrary frontAeLib("B58ZE_libQvAeFront.so");
  for (const DlLibrary* l : {&rearAf, &frontAf, &gpu, &rearAeLib, &frontAeLib})
    ASSERT_TRUE(l->Loaded()) << dlerror();
  EXPECT_NE(rearAf.Get<void()>("AfLib_BootingInit"), nullptr);
  EXPECT_NE(frontAf.Get<void()>("FrontAfLib_BootingInit"), nullptr);
  EXPECT_NE(gpu.Get<void()>("PdAfLib_multiAlgorithmInit"), nullptr);

  AeLibrary rear(rearAeLib), front(frontAeLib);
  ASSERT_NE(rear.init, front.init);
  GuardedBuffer rearWork(3 * 23208), frontWork(16712);
  ASSERT_EQ(rear.init(rearWork.Address(), rearWork.Size()), 0);
  ASSERT_EQ(front.init(frontWork.Address(), frontWork.Size()), 0);
  EXPECT_EQ(rear.sceneQty(), 30);
  EXPECT_EQ(front.sceneQty(), 23);
  EXPECT_EQ(rear.stateInit(), 0);
  EXPECT_EQ(front.stateInit(), 0);
  uint8_t* rearProperty = rear.property();
  uint8_t* frontProperty = front.property();
  EXPECT_EQ(rearProperty, rearWork.Bytes() + 19512);
  EXPECT_EQ(frontProperty, frontWork.Bytes() + 13352);
  EXPECT_EQ(S16At(rearProperty, 0), 434);   // manual Av of each library's default
  EXPECT_EQ(S16At(frontProperty, 0), 582);
  EXPECT_EQ(S16At(frontProperty, 32), -178);  // Sv offset
  front.manualTv(700);
  EXPECT_EQ(S16At(frontProperty, 2), 700);
  EXPECT_EQ(S16At(rearProperty, 2), 1256);
  EXPECT_EQ(front.destroy(), 0);
  EXPECT_EQ(rear.sceneQty(), 30);
  EXPECT_EQ(rear.destroy(), 0);
}

}  // namespace
