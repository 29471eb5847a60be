// Built-in and host tuning through the exported entries, as a host uses them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvae_api.h"

namespace {

constexpr uint64_t kTotal = 3 * 23208;

class Library {
 public:
  Library() {
    const char* dir = std::getenv("QV_LIB_DIR");
    std::string path = std::string(dir ? dir : ".") + "/N47WU_libQvAe.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  bool Loaded() const { return handle_ != nullptr; }
  template <typename F>
  F* Get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// Bytes followed by an inaccessible page: a write past the end faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(uint64_t size) : size_(size) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    span_ = ((size + page - 1) / page + 1) * page;
    map_ = static_cast<uint8_t*>(
        mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(map_ + span_ - page, page, PROT_NONE);
    base_ = map_ + span_ - page - size;
    base_ -= reinterpret_cast<uintptr_t>(base_) % 8;  // records need 8-byte alignment
  }
  ~GuardedBuffer() { munmap(map_, span_); }
  uint64_t Address() const { return reinterpret_cast<uint64_t>(base_); }
  uint8_t* Bytes() const { return base_; }

 private:
  uint64_t size_, span_;
  uint8_t* map_;
  uint8_t* base_;
};

#define AE_FN(name) lib.Get<decltype(name)>(#name)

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

struct Point {
  int16_t av, tv, sv;
};

// A host tuning image: property image, embedded tables and a flat
// configuration image whose EV-program data holds one scene.
class HostImage {
 public:
  HostImage(const std::vector<Point>& points, uint16_t hysteresis = 204) {
    std::vector<uint16_t> evp = {10, 1, 0, 0};
    const size_t record = evp.size();
    evp.insert(evp.end(), {0, hysteresis, 0, 0, static_cast<uint16_t>(points.size())});
    evp.insert(evp.end(), {0, 0, 0, 0, 0, 1024, 2657});
    for (const Point& p : points)
      evp.insert(evp.end(), {static_cast<uint16_t>(p.av), static_cast<uint16_t>(p.tv),
                             static_cast<uint16_t>(p.sv), 0});
    for (int k = 1; k < 7; ++k) evp.push_back(0);
    evp[record] = static_cast<uint16_t>(evp.size() - record);
    evpWords = evp.size();
    const size_t evpAt = QvAe::kWrapperSlots[std::size(QvAe::kWrapperSlots) - 1].at;
    size = offsetof(SAeTuningData, wrapper) + evpAt + 2 + 2 * evp.size();
    buffer = std::make_unique<GuardedBuffer>(size);
    bytes = buffer->Bytes();
    std::memset(bytes, 0, size);
    data = reinterpret_cast<SAeTuningData*>(bytes);
    SAeProperty& p = data->property;
    p.exposure.manualAv = 500;
    p.exposure.zoom = 100;
    p.control.initialProperEv = 2000;
    p.metering.targetLevel = 2200;
    data->tables[0].count = 2;
    data->tables[0].values[0] = 77;
    SAeConfigData& c = data->wrapper.config;
    c.version = 0x12345678;
    c.rgbCoeff[0] = 512;
    c.rgbCoeff[1] = 1024;
    c.rgbCoeff[2] = 512;
    c.calcExpTimeFunc = 0xDEADBEEF;  // never taken as code
    uint8_t* image = reinterpret_cast<uint8_t*>(&data->wrapper);
    const uint16_t count = static_cast<uint16_t>(evp.size());
    std::memcpy(image + evpAt, &count, 2);
    std::memcpy(image + evpAt + 2, evp.data(), 2 * evp.size());
    evpData = reinterpret_cast<uint16_t*>(image + evpAt + 2);
  }
  SAeTuningData* data;
  uint16_t* evpData;
  size_t evpWords;

 private:
  size_t size;
  std::unique_ptr<GuardedBuffer> buffer;
  uint8_t* bytes;
};

}  // namespace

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
  AE_FN(QvAeResource_GetAeProperty)()->exposure.manualAv = 1;
  EXPECT_EQ(AE_FN(QvAeResourceSetTuningData)(kCamTele), 0);
  EXPECT_EQ(propertyOf(kCamTele)->exposure.manualAv, 434);
  EXPECT_EQ(propertyOf(kCamTele)->exposure.svOffset, -206);
}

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
  HostImage image(good);
  EXPECT_EQ(AE_FN(QvAe_SetAeTuningData)(image.data), 0);
}

TEST_F(AeTuning, WrapperImageRelocatesInPlace) {
  HostImage image({{500, 1000, 2304}, {500, 2000, 1280}});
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
  EXPECT_EQ(p.metering.tables[7].data, image.data->tables[6].values);
  EXPECT_EQ(AE_FN(QvAeResource_GetConfigDataVersion)(), 0x72A11014u);
}
