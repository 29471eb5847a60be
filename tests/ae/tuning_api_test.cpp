// Built-in and host tuning through the exported entries, as a host uses them.
#include <gtest/gtest.h>

#include "ae/ae_dl_host.h"

namespace {

using aehost::GuardedBuffer;
using aehost::HostImage;
using aehost::Library;
using aehost::Point;
constexpr uint64_t kTotal = aehost::kWorkSize;

// Looks an export up by its plain name and casts it to the type declared in the header, so a
// changed signature reaches the calls here at compile time. It expects a variable called lib in
// scope, which the fixture supplies. Functions exported under a C++ mangled name cannot go through
// it.
#define AE_FN(name) lib.Get<decltype(name)>(#name)

// Each test gets a freshly loaded library bound to its own work buffer. TearDown runs before the
// members are destroyed, so the library releases its resources while both the code and the buffer
// still exist.
class AeTuning : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), kTotal), 0);
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }
  Library lib;
  GuardedBuffer work{kTotal};
};

}  // namespace

// Walks the three sensors through selection and reads everything back through the current-sensor
// getters. The lookup by id must return the very same object as the current one, not a copy.
TEST_F(AeTuning, BuiltInDefaultsReadBackPerSensor) {
  auto propertyOf = AE_FN(QvAeResource_GetAeProperty_SpecificCamID);
  struct Case {
    EDualCamID id;
    uint32_t version;
    int16_t svOffset;
  } cases[] = {{kCamWide, 0x72A11014, -66}, {kCamTele, 0x72CE1018, -206}, {kCamSuperWide, 0x72CE1018, -47}};
  for (const Case& c : cases) {
    AE_FN(QvAeCamera_Select)(c.id);
    EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), c.version) << c.id;
    EXPECT_EQ(AE_FN(QvAeResource_GetSceneQty)(), 30) << c.id;
    EXPECT_EQ(AE_FN(QvAeResouce_GetCurrentSceneNumber)(), 0u) << c.id;
    const SAeProperty* p = propertyOf(c.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, AE_FN(QvAeResource_GetAeProperty)());
    EXPECT_EQ(p->exposure.manualAv, 434);
    EXPECT_EQ(p->exposure.manualTv, 1256);
    EXPECT_EQ(p->exposure.manualSv, 1024);
    EXPECT_EQ(p->exposure.svOffset, c.svOffset);
    EXPECT_EQ(p->exposure.evCompTableFlag, 1);
    EXPECT_EQ(p->exposure.zoom, 100);
    EXPECT_EQ(p->exposure.frameRateMinTvLimit, -32767);
    const int16_t control[13] = {64, 64, 2304, 0, 0, 160, 64, 64, 160, 64, 64, 160, 64};
    // Compares raw bytes, so the 13 values also pin the field order and packing at the start of
    // the control record.
    EXPECT_EQ(std::memcmp(&p->control, control, sizeof control), 0) << c.id;
    EXPECT_EQ(p->metering.targetLevel, 2271);
    EXPECT_EQ(p->metering.baseTargetLevel, 2271);
    const uint16_t counts[8] = {6, 6, 6, 4, 4, 4, 8, 256};
    for (int t = 0; t < 8; ++t) EXPECT_EQ(p->metering.tables[t].count, counts[t]) << t;
    const uint16_t* rgb = AE_FN(QvAeGetRGB_Coeff)();
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 2048);
  }
  // A changed property comes back built-in after rebinding.
  AE_FN(QvAeCamera_Select)(kCamTele);
  // The getter hands out the live property, so this write changes the tuning in force. Rebinding
  // must then restore the sensor's own values: Av 434, and the tele offset -206 instead of the
  // wide -66.
  AE_FN(QvAeResource_GetAeProperty)()->exposure.manualAv = 1;
  EXPECT_EQ(AE_FN(QvAeResourceSetTuningData)(kCamTele), 0);
  EXPECT_EQ(propertyOf(kCamTele)->exposure.manualAv, 434);
  EXPECT_EQ(propertyOf(kCamTele)->exposure.svOffset, -206);
}

// Point EV is Av + Tv - Sv + 1280, so the first point gives 500 + 1000 - 2304 + 1280 = 476. Target
// 1000 falls on the gain segment and takes Sv 500 + 1000 + 1280 - 1000 = 1780; target 2000 falls
// on the time segment and takes Tv 1500.
TEST_F(AeTuning, HostOneSceneProgramTurnsTargetsIntoExposures) {
  // EVs of the points: 476, 1500, 2500, 3500.
  HostImage image({{500, 1000, 2304}, {500, 1000, 1280}, {500, 2000, 1280}, {500, 3000, 1280}});
  ASSERT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
  EXPECT_EQ(AE_FN(QvAeResource_GetSceneQty)(), 1);
  EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), 0x12345678u);
  const SAeProperty* p = AE_FN(QvAeResource_GetAeProperty)();
  EXPECT_EQ(p->exposure.svOffset, 0);
  EXPECT_EQ(p->metering.tables[0].count, 2);
  EXPECT_EQ(p->metering.tables[0].data[0], 77);  // the embedded table
  EXPECT_EQ(AE_FN(QvAeConvert_RGB2Y)(4000, 0, 0), 1000);
  // The other sensors keep their built-in tuning.
  AE_FN(QvAeCamera_Select)(kCamTele);
  EXPECT_EQ(AE_FN(QvAeResource_GetSceneQty)(), 30);
  // The host image was bound while the wide sensor was current, so that sensor has to be selected
  // again before the exposure lookups.
  AE_FN(QvAeCamera_Select)(kCamWide);
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);

  auto byTarget = AE_FN(QvAeResource_GetValueDbgOnlyByExternalTargetEv);
  struct Case {
    int32_t target;
    int16_t tv, sv, ev;
    int32_t under, over;
  } cases[] = {
      {0, 1000, 2304, 476, 1, 0},     {476, 1000, 2304, 476, 1, 0},  {1000, 1000, 1780, 1000, 0, 0},
      {1500, 1000, 1280, 1500, 0, 0}, {2000, 1500, 1280, 2000, 0, 0}, {3499, 2999, 1280, 3499, 0, 0},
      {3500, 3000, 1280, 3500, 0, 1}, {4000, 3000, 1280, 3500, 0, 1},
  };
  // The image was built from a single list of points, so all three program types must give the
  // same answers.
  for (int evpType : {0, 3, 6}) {
    for (const Case& c : cases) {
      const SExposureFactors* f = byTarget(evpType, c.target);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->av, 500) << c.target;
      EXPECT_EQ(f->tv, c.tv) << c.target;
      EXPECT_EQ(f->sv, c.sv) << c.target;
      EXPECT_EQ(f->ev, c.ev) << c.target;
      EXPECT_EQ(f->under, c.under) << c.target;
      EXPECT_EQ(f->over, c.over) << c.target;
    }
  }
}

// The cases damage single words of the image: word 1 is the scene count, word 4 the length of the
// first record, word 8 the point count of its first table. A refused image returns 4 and must
// leave version, scene count and property as built in.
TEST_F(AeTuning, MalformedHostScenesAreRefusedAndTheBuiltInStays) {
  const std::vector<Point> good = {{500, 1000, 2304}, {500, 2000, 1280}};
  struct Case {
    const char* name;
    std::vector<Point> points;
    void (*spoil)(HostImage&);
  } cases[] = {
      {"21 points", std::vector<Point>(21, Point{500, 1000, 1280}), [](HostImage&) {}},
      {"zero scenes", good, [](HostImage& i) { i.evpData[1] = 0; }},
      {"record walks past the data", good, [](HostImage& i) { i.evpData[4] += 40; }},
      {"more scenes than records", good, [](HostImage& i) { i.evpData[1] = 3; }},
      {"point count past the record", good, [](HostImage& i) { i.evpData[8] = 19; }},
  };
  for (const Case& c : cases) {
    // A fresh image for each case keeps one case's damage out of the next.
    HostImage image(c.points);
    c.spoil(image);
    EXPECT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 4) << c.name;
    EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), 0x72A11014u) << c.name;
    EXPECT_EQ(AE_FN(QvAeResource_GetSceneQty)(), 30) << c.name;
    EXPECT_EQ(AE_FN(QvAeResource_GetAeProperty)()->exposure.svOffset, -66) << c.name;
    EXPECT_EQ(AE_FN(QvAeResource_SetConfigData)(reinterpret_cast<uint64_t>(&image.data->wrapper.config)), 4)
        << c.name;
  }
  EXPECT_EQ(AE_FN(QvAe_SetAeTuningData)(nullptr), 4);
  EXPECT_EQ(AE_FN(QvAeResource_SetConfigData)(0), 4);
  // An intact image still binds after all the refusals, so a refusal leaves nothing behind that
  // blocks a later bind.
  HostImage image(good);
  EXPECT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
}

TEST_F(AeTuning, WrapperImageRelocatesInPlace) {
  HostImage image({{500, 1000, 2304}, {500, 2000, 1280}});
  // These two entries have C++ linkage, so they are looked up by mangled name; changing a
  // parameter type changes the string needed here.
  auto relocate = lib.Get<decltype(QvAe_SetWrapperAeConfig)>("_Z23QvAe_SetWrapperAeConfigP16SWrapperAeConfig");
  auto property = lib.Get<decltype(QvAe_GetWrapperAeProperty)>("_Z25QvAe_GetWrapperAePropertyP13SAeTuningData");
  ASSERT_NE(relocate, nullptr);
  ASSERT_NE(property, nullptr);
  relocate(&image.data->wrapper);
  const SAeConfigData& c = image.data->wrapper.config;
  EXPECT_EQ(c.evpData.count, image.evpWords);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(c.evpData.data), image.evpData);
  EXPECT_EQ(c.rgbCoeff[1], 1024);  // the record's own fields stay
  // The property copy carries its embedded tables; nothing is bound.
  const SAeProperty p = property(image.data);
  EXPECT_EQ(p.metering.tables[0].data, image.data->tables[0].values);
  // Slot 7 of the property is fed by embedded table 6, so the two numberings do not run in step
  // all the way.
  EXPECT_EQ(p.metering.tables[7].data, image.data->tables[6].values);
  EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), 0x72A11014u);
}
