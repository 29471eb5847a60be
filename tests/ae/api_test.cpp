// The rear AE library as a host loads it: only exported names, via dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/dl_library.h"
#include "qvae_api.h"

namespace {

// One sensor's share of the work buffer. Init takes three of them, 3 * 23208 = 69624 bytes, one
// after another.
constexpr uint64_t kBlock = 23208;
constexpr uint64_t kTotal = 3 * kBlock;
// Offsets within one sensor block. The entry follows the 328-byte property directly, at 19840.
constexpr uint64_t kPropertyAt = 19512;
constexpr uint64_t kEntryAt = 19512 + 328;

class Library : public hostdl::DlLibrary {
 public:
  Library() : DlLibrary("N47WU_libQvAe.so") {}
};

using hostdl::GuardedBuffer;

// Takes the function type from the header and the symbol from the same spelling, so it needs a
// `lib` in scope and fits only functions exported under their plain names.
#define AE_FN(name) lib.Get<decltype(name)>(#name)

class AeApi : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test calls through a library that
  // did not load.
  void SetUp() override { ASSERT_TRUE(lib.Loaded()) << dlerror(); }
  Library lib;
};

}  // namespace

// Both calls come before any init: neither needs a work buffer.
TEST_F(AeApi, VersionAndTuningFileAnswer) {
  EXPECT_EQ(AE_FN(QvAeLibGetVersion)(), 0xBCA60812u);
  EXPECT_EQ(AE_FN(QvAe_GenerateAeTuningFile)(), 4);
}

// The limit is exact: 69623 bytes are refused with 1, 69624 are accepted with 0, and spare bytes
// do no harm.
TEST_F(AeApi, InitNeedsRoomForThreeSensorBlocks) {
  auto init = AE_FN(QvAeResource_Init);
  auto destroy = AE_FN(QvAeResource_Destory);
  auto entry = AE_FN(QvAeResource_GetAeEntry);
  struct Case {
    uint64_t size;
    int32_t expected;
  } cases[] = {{kTotal - 1, 1}, {kBlock, 1}, {kTotal, 0}, {kTotal + 64, 0}};
  for (const Case& c : cases) {
    GuardedBuffer buffer(c.size);
    // Started again for each size, because the count of two lines below is that of a single
    // refused init.
    qvlog::StartCapture();
    EXPECT_EQ(init(buffer.Address(), buffer.Size()), c.expected) << c.size;
    if (c.expected == 1) {
      EXPECT_EQ(entry(), nullptr);
      auto lines = qvlog::Lines();
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1].tag, "QvAe_Debugging");
      EXPECT_NE(lines[1].text.find("obtain failed (size=23208"), std::string::npos) << lines[1].text;
    } else {
      EXPECT_NE(entry(), nullptr);
    }
    // Destroy answers 0 after a refused init as well as after a good one. It runs before the
    // buffer goes out of scope at the end of the iteration.
    EXPECT_EQ(destroy(), 0);
  }
  // A sufficient size does not make up for a null address.
  EXPECT_EQ(init(0, kTotal), 1);  // no buffer at all
  EXPECT_EQ(init(0, 0), 1);
  destroy();
}

TEST_F(AeApi, SensorBlocksSitAtTheirOffsets) {
  GuardedBuffer buffer(kTotal);
  ASSERT_EQ(AE_FN(QvAeResource_Init)(buffer.Address(), buffer.Size()), 0);
  auto propertyOf = AE_FN(QvAeResource_GetAeProperty_SpecificCamID);
  auto property = AE_FN(QvAeResource_GetAeProperty);
  auto entry = AE_FN(QvAeResource_GetAeEntry);
  auto debug = AE_FN(QvAe_Get_DebugInfo);
  auto select = AE_FN(QvAeCamera_Select);
  const uint64_t base = buffer.Address();
  // Host id -> block: ids 0..2 are wide, tele, super-wide, anything else wide.
  struct IdCase {
    EDualCamID id;
    uint64_t block;
  } ids[] = {{kCamWide, 0}, {kCamTele, 1}, {kCamSuperWide, 2}, {static_cast<EDualCamID>(9), 0}};
  // For tele the expected address is base + 23208 + 19512 = base + 42720.
  for (const IdCase& c : ids)
    EXPECT_EQ(reinterpret_cast<uint64_t>(propertyOf(c.id)), base + c.block * kBlock + kPropertyAt);

  // The wide sensor is current after init; Select moves entry, property and
  // debug block together, and an unknown id keeps the current sensor.
  SAeDebugInfo* debugOf[3] = {};
  // The unknown ids 7 and 3 come while super-wide and tele are current, so keeping the sensor can
  // be told from falling back to wide, which is what the lookup by id does with 9.
  struct SelectCase {
    uint32_t id;
    uint64_t block;
  } steps[] = {{0, 0}, {2, 2}, {7, 2}, {1, 1}, {3, 1}, {0, 0}};
  EXPECT_EQ(reinterpret_cast<uint64_t>(entry()), base + kEntryAt);
  for (const SelectCase& s : steps) {
    select(s.id);
    EXPECT_EQ(reinterpret_cast<uint64_t>(entry()), base + s.block * kBlock + kEntryAt) << s.id;
    EXPECT_EQ(reinterpret_cast<uint64_t>(property()), base + s.block * kBlock + kPropertyAt) << s.id;
    // The debug block's address is not computed but remembered on the first visit to a sensor; a
    // later visit must give the same pointer.
    if (debugOf[s.block] == nullptr) debugOf[s.block] = debug();
    EXPECT_EQ(debug(), debugOf[s.block]) << s.id;
  }
  EXPECT_NE(debugOf[0], debugOf[1]);
  EXPECT_NE(debugOf[1], debugOf[2]);
  // The super-wide scene area ends at the buffer's last byte.
  EXPECT_EQ(reinterpret_cast<uint64_t>(propertyOf(kCamSuperWide)) + 2784 + 912, base + kTotal);
  AE_FN(QvAeResource_Destory)();
}

// Goes through three ways of having no resources and expects the same neutral answers each time:
// null pointers, zeros or a fixed code.
TEST_F(AeApi, EntriesAreRefusedWithoutResources) {
  auto init = AE_FN(QvAeResource_Init);
  auto destroy = AE_FN(QvAeResource_Destory);
  GuardedBuffer good(kTotal), shortBuffer(kTotal - 1);
  enum Phase { kBeforeInit, kFailedInit, kAfterDestroy };
  for (Phase phase : {kBeforeInit, kFailedInit, kAfterDestroy}) {
    if (phase == kFailedInit) {
      ASSERT_EQ(init(shortBuffer.Address(), shortBuffer.Size()), 1);
    }
    if (phase == kAfterDestroy) {
      // Init succeeds right after the refused one, with no destroy between them.
      ASSERT_EQ(init(good.Address(), good.Size()), 0);
      destroy();
    }
    SCOPED_TRACE(phase);
    EXPECT_EQ(AE_FN(QvAeResource_GetAeEntry)(), nullptr);
    EXPECT_EQ(AE_FN(QvAeResource_GetAeProperty)(), nullptr);
    EXPECT_EQ(AE_FN(QvAeResource_GetAeProperty_SpecificCamID)(kCamTele), nullptr);
    EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)(), nullptr);
    EXPECT_EQ(AE_FN(QvAeResource_GetValue)(0, 0), nullptr);
    // This function is exported under its C++ mangled name, which AE_FN's plain spelling would not
    // find.
    EXPECT_EQ(lib.Get<decltype(QvAeResource_GetValue_SpecificCamID)>(
                  "_Z35QvAeResource_GetValue_SpecificCamIDt10EDualCamID")(0, kCamWide),
              nullptr);
    EXPECT_EQ(AE_FN(QvAeGet_ExposureMode)(), nullptr);
    EXPECT_EQ(AE_FN(QvAeGetRGB_Coeff)(), nullptr);
    EXPECT_EQ(AE_FN(QvAeResource_GetSceneQty)(), 0);
    EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), 0u);
    EXPECT_EQ(AE_FN(QvAeState_Init)(), 3);
    EXPECT_EQ(AE_FN(QvAeState_ReInit)(), 3);
    EXPECT_EQ(AE_FN(QvAeState_Main)(), 0);
    EXPECT_EQ(AE_FN(QvAeGet_AeState)(), -1);
    // From the second phase on this also shows that the flash calls at the end of the previous
    // phase left no state behind.
    EXPECT_EQ(AE_FN(QvAeFlash_GetState)(), kFlashIdle);
    // The inputs are nonzero, so a result of 0 means no conversion took place.
    EXPECT_EQ(AE_FN(QvAeConvert_RGB2Y)(4095, 4095, 4095), 0);
    // The same register value that zoom 0 and zoom 100 give once resources exist.
    EXPECT_EQ(AE_FN(QvAeGet_DZoomReg)(), 0x4000u);
    uint16_t out[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    AE_FN(QvAeGet_AverageY)(out);
    EXPECT_EQ(out[8], 9);
    // Entries without a result must simply do nothing.
    AE_FN(QvAeCamera_Select)(1);
    AE_FN(QvAE_start)();
    AE_FN(QvAE_stop)();
    AE_FN(QvAeFlashState_Change)(kFlashSeqMainFlash);
    AE_FN(QvAeFlash_SetState)(kFlashPreFlashLatched);
    AE_FN(QvAeTouchAeResult)(1);
    AE_FN(QvAe_SetCameraClientAppInfo)(3, 4);
    AE_FN(QvAe_SetMoonInfo)(1, 2);
    EXPECT_EQ(AE_FN(QvAeGet_IsNeedDualFusion)(), 0);
    EXPECT_EQ(AE_FN(QvAeResource_SetConfigData)(0), 4);
  }
}

TEST_F(AeApi, RepeatedInitReplacesTheEarlierOne) {
  GuardedBuffer first(kTotal), second(kTotal);
  auto init = AE_FN(QvAeResource_Init);
  ASSERT_EQ(init(first.Address(), first.Size()), 0);
  // No destroy comes between the two inits; the entry must then lie in the second buffer.
  ASSERT_EQ(init(second.Address(), second.Size()), 0);
  EXPECT_EQ(reinterpret_cast<uint64_t>(AE_FN(QvAeResource_GetAeEntry)()), second.Address() + kEntryAt);
  AE_FN(QvAeResource_Destory)();  // the leak checker covers the first init's objects
}

TEST_F(AeApi, HostHintsReachTheCurrentSensor) {
  GuardedBuffer buffer(kTotal);
  ASSERT_EQ(AE_FN(QvAeResource_Init)(buffer.Address(), buffer.Size()), 0);
  AE_FN(QvAeCamera_Select)(1);
  // Sent while tele is current, so 1234 must show in tele's debug block and wide's must still read
  // 0.
  AE_FN(QvAe_SetCameraClientAppInfo)(5, 1234);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->cameraClientAppValue, 1234);
  AE_FN(QvAeCamera_Select)(0);
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)()->cameraClientAppValue, 0);
  AE_FN(QvAeResource_Destory)();
}

// The register is 0x4000 * 100 / zoom, truncated: zoom 1000 gives 16384 / 10 = 1638 = 0x666. Zoom
// 0 answers like 100. The property is written in place and no frame runs before the register is
// read.
TEST_F(AeApi, ZoomRegisterFollowsTheProperty) {
  GuardedBuffer buffer(kTotal);
  ASSERT_EQ(AE_FN(QvAeResource_Init)(buffer.Address(), buffer.Size()), 0);
  SAeProperty* p = AE_FN(QvAeResource_GetAeProperty)();
  struct Case {
    uint16_t zoom;
    uint32_t reg;
  } cases[] = {{0, 0x4000}, {100, 0x4000}, {200, 0x2000}, {1000, 0x666}};
  for (const Case& c : cases) {
    p->exposure.zoom = c.zoom;
    EXPECT_EQ(AE_FN(QvAeGet_DZoomReg)(), c.reg) << c.zoom;
  }
  AE_FN(QvAeResource_Destory)();
}

// The time is 1000000 / 2^(tv / 256) microseconds, truncated: 1792 is 7 EV, and 1000000 / 128
// gives 7812. Above 4096 the result stays at 15, as 5000 shows.
TEST_F(AeApi, Tv2microSecConvertsWithoutResources) {
  auto tv2us = AE_FN(QvAeResource_Tv2microSec);
  struct Case {
    int16_t tv;
    uint32_t us;
  } cases[] = {{0, 1000000}, {256, 500000}, {-256, 2000000}, {1792, 7812}, {2816, 488}, {4096, 15}, {5000, 15}};
  for (const Case& c : cases) EXPECT_EQ(tv2us(c.tv), c.us) << c.tv;
}
