// Dual-camera calibration through the exported entries: the module block's
// flat-field records give the sensitivity ratios, the current sensor's ratio
// its Sv offset, and the tele and super-wide EXIF ISO their offsets.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>
#include <string>
#include <vector>

#include "ae/ae_dl_host.h"
#include "ae_calibration.h"

namespace {

#define AE_FN(name) lib.Get<decltype(name)>(#name)

constexpr uint32_t kWideFirst = 24, kTeleFirst = 58, kSuperWideFirst = 160;
constexpr uint32_t kWideSecond = 194, kSuperWideSecond = 228, kTeleSecond = 262;
constexpr size_t kBlockSize = 300;

// A record every sensor model reads as valid: timing factors 160 (wide),
// 100 (tele) and 80 (super-wide), exposure 1000 x 10, flat levels 500.
SAeCalRecord ValidRecord() {
  SAeCalRecord r{};
  const uint16_t timing[5] = {100, 10, 10, 10, 100};
  std::memcpy(r.timing, timing, sizeof timing);
  r.expA = 1000;
  r.expB = 10;
  for (int16_t& l : r.level) l = 500;
  return r;
}

// The host's calibration block: six records at their offsets, the block
// itself at an odd address as factory data may be.
class CalBlock {
 public:
  CalBlock() : bytes_(kBlockSize + 1) {
    for (uint32_t at : {kWideFirst, kTeleFirst, kSuperWideFirst, kWideSecond, kSuperWideSecond, kTeleSecond})
      Set(at, ValidRecord());
  }
  void Set(uint32_t at, const SAeCalRecord& r) { std::memcpy(Data() + at, &r, sizeof r); }
  uint8_t* Data() { return bytes_.data() + 1; }

 private:
  std::vector<uint8_t> bytes_;
};

class AeCalibration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // Sv offset of a sensor after QvAeUpdate_DualSensitivity on it.
  int16_t UpdatedOffset(EDualCamID id) {
    AE_FN(QvAeCamera_Select)(id);
    AE_FN(QvAeUpdate_DualSensitivity)();
    return AE_FN(QvAeResource_GetAeProperty)()->exposure.svOffset;
  }
  // The three ratio slots (+702, +704, +710), the same in every sensor's
  // debug block.
  std::vector<int16_t> Ratios() {
    std::vector<int16_t> r;
    for (EDualCamID id : {kCamWide, kCamTele, kCamSuperWide}) {
      AE_FN(QvAeCamera_Select)(id);
      const SAeDebugInfo* d = AE_FN(QvAe_Get_DebugInfo)();
      if (!r.empty()) {
        EXPECT_EQ(d->wideCalRatio, r[0]) << id;
        EXPECT_EQ(d->teleCalRatio, r[1]) << id;
        EXPECT_EQ(d->superWideCalRatio, r[2]) << id;
      } else {
        r = {d->wideCalRatio, d->teleCalRatio, d->superWideCalRatio};
      }
    }
    return r;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const qvlog::Line& l : qvlog::Lines()) {
      EXPECT_EQ(l.priority, 3) << l.text;
      EXPECT_EQ(l.tag, "QvAe_Debugging") << l.text;
      t.push_back(l.text);
    }
    return t;
  }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

const char kTeleInvalid[] = "[AE] [Dual Cal] Cal Data not valid\n";
const char kSuperWideInvalid[] = "[AE] [SUPERWIDE Cal] Cal Data not valid\n";

}  // namespace

TEST_F(AeCalibration, IdenticalRecordsGiveUnitRatiosAndTheSensorsOffsets) {
  CalBlock block;
  qvlog::StartCapture();
  AE_FN(QvAeCalibration_Initailze)(block.Data());
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Ratios(), (std::vector<int16_t>{1024, 1024, 1024}));
  // Stored tele ratio 28.515625 -> 29, 1244 - 1445; super-wide 43.95 -> 44.
  EXPECT_EQ(UpdatedOffset(kCamTele), -201);
  EXPECT_EQ(UpdatedOffset(kCamSuperWide), -47);
  EXPECT_EQ(UpdatedOffset(kCamWide), -66);  // the wide offset is never changed
}

TEST_F(AeCalibration, RatiosAreRelativeToTheWideSensor) {
  CalBlock block;
  SAeCalRecord half = ValidRecord();
  for (int16_t& l : half.level) l = 250;
  block.Set(kWideSecond, half);  // the wide sensor reads twice as sensitive
  SAeCalRecord tele = ValidRecord();
  tele.expB = 20;  // the same levels in twice the tele time
  block.Set(kTeleSecond, tele);
  AE_FN(QvAeCalibration_Initailze)(block.Data());
  // Wide 2; tele 2 / 2 = 1 relative; super-wide 1 / 2.
  EXPECT_EQ(Ratios(), (std::vector<int16_t>{2048, 1024, 512}));
  EXPECT_EQ(UpdatedOffset(kCamTele), -201);
  // 43.95 / 2 = 21.97 -> 22: 1142 - 1445.
  EXPECT_EQ(UpdatedOffset(kCamSuperWide), -303);
}

TEST_F(AeCalibration, RecordChecksDecideWhichSensorsAreCalibrated) {
  auto levels = [](int16_t a, int16_t b) {
    SAeCalRecord r = ValidRecord();
    r.level[1] = a;
    r.level[2] = b;
    return r;
  };
  auto withWord = [](int word, uint16_t value) {
    SAeCalRecord r = ValidRecord();
    uint16_t w[12];
    std::memcpy(w, &r, sizeof r);
    w[word] = value;
    std::memcpy(&r, w, sizeof r);
    return r;
  };
  struct Case {
    const char* what;
    uint32_t at;
    SAeCalRecord record;
    int16_t tele, superWide;  // offsets after the update
    bool teleLog, superWideLog;
  } cases[] = {
      // A wide pair whose averaged levels differ by 51 fails, and with it
      // tele and super-wide: they keep their built-in offsets.
      {"wide levels 100/151", kWideSecond, levels(100, 151), -206, -47, true, true},
      {"wide levels 100/150", kWideSecond, levels(100, 150), -201, -47, false, false},
      {"wide level 99", kWideFirst, levels(99, 120), -206, -47, true, true},
      {"wide level 1001", kWideFirst, levels(1001, 1000), -206, -47, true, true},
      {"wide timing 0", kWideFirst, withWord(2, 0), -206, -47, true, true},
      {"wide exposure 0xFFFF", kWideSecond, withWord(6, 0xFFFF), -206, -47, true, true},
      // Word +14 is not checked.
      {"wide exposure b 0", kWideSecond, withWord(7, 0), -201, -47, false, false},
      {"tele level 0", kTeleSecond, withWord(10, 0), -206, -47, true, false},
      {"tele timing 0xFFFF", kTeleFirst, withWord(4, 0xFFFF), -206, -47, true, false},
      {"super-wide level 2000", kSuperWideFirst, withWord(11, 2000), -201, -47, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AE_FN(QvAeResource_Destory)();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    CalBlock block;
    block.Set(c.at, c.record);
    if (c.at == kWideSecond) block.Set(kWideFirst, c.record);  // keep the wide ratio 1
    qvlog::StartCapture();
    AE_FN(QvAeCalibration_Initailze)(block.Data());
    std::vector<std::string> expected;
    if (c.teleLog) expected.push_back(kTeleInvalid);
    if (c.superWideLog) expected.push_back(kSuperWideInvalid);
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(UpdatedOffset(kCamTele), c.tele);
    EXPECT_EQ(UpdatedOffset(kCamSuperWide), c.superWide);
    EXPECT_EQ(UpdatedOffset(kCamWide), -66);
  }
}

TEST_F(AeCalibration, NullBlockLogsBothSensorsAndChangesNoProperty) {
  CalBlock block;
  AE_FN(QvAeCalibration_Initailze)(block.Data());  // an earlier valid calibration
  qvlog::StartCapture();
  AE_FN(QvAeCalibration_Initailze)(nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kTeleInvalid, kSuperWideInvalid}));
  // The wide state stays as it was; tele and super-wide are invalid.
  EXPECT_EQ(Ratios(), (std::vector<int16_t>{1024, 1024, 1024}));
  EXPECT_EQ(UpdatedOffset(kCamTele), -206);
  EXPECT_EQ(UpdatedOffset(kCamSuperWide), -47);
  // The wide flag survives: a valid tele pair calibrates again without it.
  SAeCalRecord bad = ValidRecord();
  bad.level[0] = 0;
  block.Set(kWideFirst, bad);
  AE_FN(QvAeCalibration_Initailze)(block.Data());
  EXPECT_EQ(UpdatedOffset(kCamTele), -201);
}

TEST_F(AeCalibration, InvalidTimingGivesUnitRatiosWithTheSensorsLog) {
  struct Case {
    const char* what;
    uint32_t at;
    uint16_t timing[5];
    int16_t shift;
    std::vector<int16_t> ratios;
    std::string log;
  } cases[] = {
      // 16 x 1 x 1 / 10^9 truncates to a zero timing factor: no time.
      {"wide first", kWideFirst, {1, 1000, 1000, 1000, 1}, 0, {1024, 1024, 1024},
       "[AeConfig_calcExpTime][1583] fail. Invalid IMX555 calibration data."},
      {"wide second", kWideSecond, {1, 1000, 1000, 1000, 1}, 0, {1024, 1024, 1024},
       "[AeConfig_calcExpTime][1583] fail. Invalid IMX555 calibration data."},
      {"tele first", kTeleFirst, {1, 10, 1000, 1000, 1}, 0, {1024, 1024, 1024},
       "[AeConfig_calcExpTime][1375] fail. Invalid hi-847 calibration data."},
      {"super-wide shift 3", kSuperWideSecond, {100, 10, 10, 10, 100}, 3, {1024, 1024, 1024},
       "[AeConfig_calcExpTime][1406] fail. Invalid super-wide calibration data."},
      {"super-wide shift -1", kSuperWideFirst, {100, 10, 10, 10, 100}, -1, {1024, 1024, 1024},
       "[AeConfig_calcExpTime][1406] fail. Invalid super-wide calibration data."},
      // A timing factor beyond 32 bits (16 x 65534 x 65534) is exact: a tiny
      // first time, a huge wide ratio that the debug slot holds at its limit.
      {"wide large words", kWideFirst, {65534, 1, 1, 1, 65534}, 0, {32767, 0, 0}, ""},
      {"super-wide shift 2", kSuperWideSecond, {100, 10, 10, 10, 100}, 2, {1024, 1024, 4096}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalBlock block;
    SAeCalRecord r = ValidRecord();
    std::memcpy(r.timing, c.timing, sizeof r.timing);
    r.timingShift = c.shift;
    block.Set(c.at, r);
    qvlog::StartCapture();
    AE_FN(QvAeCalibration_Initailze)(block.Data());
    EXPECT_EQ(Texts(), c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
    EXPECT_EQ(Ratios(), c.ratios);
  }
}

TEST_F(AeCalibration, TeleAndSuperWideExifIsoFollowTheCalibratedOffsets) {
  auto iso = AE_FN(QvAeResource_Sv2stdISO);
  struct Case {
    EDualCamID id;
    int16_t sv;
    uint32_t before, after;
  } cases[] = {
      // Before calibration the EXIF offset word is 0: 100 x 2^(206/256) = 174 -> 160.
      {kCamTele, 1486, 160, 100},
      {kCamSuperWide, 1327, 125, 100},  // 113 -> 125
      {kCamWide, 1346, 100, 100},       // the property's -66 either way
  };
  for (const Case& c : cases) {
    AE_FN(QvAeCamera_Select)(c.id);
    EXPECT_EQ(iso(c.sv, 1), c.before) << c.id;
  }
  CalBlock block;
  AE_FN(QvAeCalibration_Initailze)(block.Data());
  for (const Case& c : cases) {
    AE_FN(QvAeCamera_Select)(c.id);
    EXPECT_EQ(iso(c.sv, 1), c.after) << c.id;
    // The EXIF offset stays after the property takes the calibrated one.
    AE_FN(QvAeUpdate_DualSensitivity)();
    EXPECT_EQ(iso(c.sv, 1), c.after) << c.id;
  }
}

TEST_F(AeCalibration, EntriesWaitForTheResources) {
  AE_FN(QvAeResource_Destory)();
  CalBlock block;
  AE_FN(QvAeCalibration_Initailze)(block.Data());
  AE_FN(QvAeUpdate_DualSensitivity)();
  EXPECT_EQ(AE_FN(QvAe_Get_DebugInfo)(), nullptr);
}
