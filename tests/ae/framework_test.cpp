/*
 * Checks the memory and ownership layer under the exposure code. A pool hands out pieces of a
 * buffer supplied by the caller, and QvAeResource_Init uses it to lay three sensor blocks back to
 * back. The keepers and the context then hold pointers into the selected block, so the tests write
 * to a block directly and read the effect through the keepers or the exported query functions. The
 * buffer has to outlive everything between QvAeResource_Init and QvAeResource_Destory.
 */
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>
#include <vector>

#include "ae_framework.h"
#include "qvae_api.h"

using namespace QvAe;

namespace {

constexpr uint64_t kBlock = sizeof(SAeSensorBlock);
constexpr uint64_t kTotal = 3 * kBlock;

// Keeps the storage beside the pool that serves from it. The alignment gives the offsets in the
// tests a fixed starting point, and Base() exists because SetBuffer takes the address as an
// integer.
struct Pool {
  alignas(8) uint8_t bytes[64];
  CMemoryPool pool{};
  uint64_t Base() const { return reinterpret_cast<uint64_t>(bytes); }
};

}  // namespace

TEST(MemoryPool, ServesRoundedBlocksUntilTheEnd) {
  Pool p;
  std::memset(p.bytes, 0xAB, sizeof p.bytes);
  p.pool.SetBuffer(p.Base(), 18);
  EXPECT_EQ(p.bytes[0], 0);
  EXPECT_EQ(p.bytes[17], 0);
  EXPECT_EQ(p.bytes[18], 0xAB);  // only the given size is cleared
  struct Step {
    uint64_t size;
    int64_t offset;  // -1 = refused
    uint64_t used;
  } steps[] = {
      {0, -1, 0},    // nothing to serve
      {5, 0, 8},     // rounded up to 4
      {4, 8, 12},
      {7, -1, 12},   // more than the free 6 bytes
      {6, -1, 12},   // fits, but the rounding would carry past the end
      {4, 12, 16},
      {2, -1, 16},   // the last 2 bytes: 16 + 2 would round to 20, past the end
  };
  // The steps share one pool, so their order matters: each starts from the used size the previous
  // one left. A refusal must leave that size unchanged, which is why 4 bytes still fit at offset
  // 12 after two refusals.
  for (const Step& s : steps) {
    void* got = p.pool.Obtain(s.size);
    if (s.offset < 0) {
      EXPECT_EQ(got, nullptr) << s.size;
    } else {
      EXPECT_EQ(got, p.bytes + s.offset) << s.size;
    }
    EXPECT_EQ(p.pool.m_bufferUsedSize, s.used) << s.size;
    EXPECT_LE(p.pool.m_bufferUsedSize, p.pool.m_bufferSize);
  }
}

TEST(MemoryPool, RefusalLogsBannerAndState) {
  Pool p;
  p.pool.SetBuffer(p.Base(), 16);
  qvlog::StartCapture();
  EXPECT_EQ(p.pool.Obtain(32), nullptr);
  auto lines = qvlog::Lines();
  // Stops the test here on a wrong count, since the checks below index both lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].priority, 3);
  EXPECT_EQ(lines[0].tag, "QvAe_Debugging");
  EXPECT_EQ(lines[0].text, "__REAR_AELIB_BUILD_CL :31470952 MODEL_NAME : j4 BUILD_P4_CL :31470952");
  char expected[256];
  // The address differs from run to run, so the expected text is formatted here with the same %p.
  std::snprintf(expected, sizeof expected,
                "AE_LIB: Obtain: obtain failed (size=32, freeSize=16, m_pBufferAddress=%p, "
                "m_bufferSize=16, m_bufferUsedSize=0)\n",
                static_cast<void*>(p.bytes));
  EXPECT_EQ(lines[1].text, expected);
}

TEST(MemoryPool, NullBufferServesNothing) {
  CMemoryPool pool{};
  // The claimed size is ignored when the address is 0, so the free size reads 0 and not 100000.
  pool.SetBuffer(0, 100000);
  EXPECT_EQ(pool.Obtain(4), nullptr);
  EXPECT_EQ(pool.getFreeSize(), 0u);
}

// Starts each test with a freshly initialised library on a buffer of exactly three blocks. The
// buffer is filled with ones beforehand, so a zero read later was written by the initialisation.
// Its uint64_t elements give the blocks 8-byte alignment. TearDown runs before the members are
// destroyed, so the library lets go while the buffer still exists.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(buffer.data()), kTotal), 0); }
  void TearDown() override { QvAeResource_Destory(); }
  SAeSensorBlock* Block(int i) { return reinterpret_cast<SAeSensorBlock*>(buffer.data()) + i; }

  std::vector<uint64_t> buffer = std::vector<uint64_t>(kTotal / 8, ~0ull);
};

TEST_F(Resources, ExactBufferLeavesNoFreeSpaceAndBindsTheBuiltInTuning) {
  EXPECT_EQ(CResourceManager::GetInstance()->m_pool.getFreeSize(), 0u);
  EXPECT_EQ(Block(2)->param.entry.aiSceneId, 0);
  EXPECT_EQ(Block(2)->scene.sceneQuantity, 30u);
}

TEST_F(Resources, ConstructorNumbersSensorsAndLeavesThemBeforeTheInitialState) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Block(i)->state.m_values.sensorNumber, i);
    EXPECT_EQ(Block(i)->state.m_eId, CState::kNone);
  }
}

TEST_F(Resources, SelectMovesEveryCurrentPointerAndUnknownIdsKeepIt) {
  CResourceManager* rm = CResourceManager::GetInstance();
  CContext* ctx = CContext::GetInstance();
  CParamKeeper* pk = CParamKeeper::GetInstance();
  CSceneKeeper* sk = CSceneKeeper::GetInstance();
  // Each unknown id follows a valid one and expects that block again: 7 after 1 stays on block 1,
  // 3 after 2 stays on block 2. All the pointers must move together, or one sensor's state would
  // be used with another's parameters.
  struct Step {
    uint32_t id;
    int block;
  } steps[] = {{1, 1}, {7, 1}, {2, 2}, {3, 2}, {0, 0}, {0xFFFFFFFF, 0}};
  for (const Step& s : steps) {
    rm->Select(s.id);
    EXPECT_EQ(ctx->Current(), &Block(s.block)->state) << s.id;
    EXPECT_EQ(ctx->CurrentDebugInfo(), &ctx->m_sDebugInfo[s.block]) << s.id;
    EXPECT_EQ(pk->GetAeEntry(), &Block(s.block)->param.entry) << s.id;
    EXPECT_EQ(sk->m_psArea[kCurrent], &Block(s.block)->scene) << s.id;
    EXPECT_EQ(ctx->m_psControlProperty, &Block(s.block)->param.property.control) << s.id;
    EXPECT_EQ(ctx->m_psMeteringProperty, &Block(s.block)->param.property.metering) << s.id;
  }
}

TEST_F(Resources, MergedStatsPerBitDepth) {
  // 64 x 48 planes: each 16 x 16 block is 4 x 3 samples.
  std::vector<uint16_t> r(64 * 48), g(64 * 48), b(64 * 48);
  for (int row = 0; row < 48; ++row)
    for (int col = 0; col < 64; ++col) {
      r[row * 64 + col] = static_cast<uint16_t>(100 + col);  // block column i: mean 101.5 + 4i
      g[row * 64 + col] = 200;
      b[row * 64 + col] = 0xFFFF;  // clamped to the bit depth
    }
  SAeConfigData config{};
  // The coefficients add up to 2048, which matches the shift by 11 in the luminance formula.
  config.rgbCoeff[0] = 512;
  config.rgbCoeff[1] = 1024;
  config.rgbCoeff[2] = 512;
  Block(0)->scene.config = &config;
  SAeEntry* e = CParamKeeper::GetInstance()->GetAeEntry();
  e->redPlane = r.data();
  e->greenPlane = g.data();
  e->bluePlane = b.data();
  SInternalStats* st = CParamKeeper::GetInstance()->GetInternalStats();
  struct Case {
    int depth;
    uint16_t r0, r15, g, b;
  } cases[] = {
      {12, 101, 161, 200, 4095},
      {10, 406, 646, 800, 4092},  // sums shifted left by 2 before the mean
      {14, 25, 40, 50, 4095},     // sums shifted right by 2
  };
  // Red in block column 0 sums to 1218 over 12 samples. At 12 bits that gives 101, at 10 bits 4872
  // / 12 = 406, and at 14 bits 304 / 12 = 25. Blue is limited first: 1023 x 4 = 4092 at 10 bits.
  for (const Case& c : cases) {
    CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(c.depth, 64, 48);
    EXPECT_EQ(st->r[0], c.r0) << c.depth;
    EXPECT_EQ(st->r[15 * 16 + 15], c.r15) << c.depth;
    EXPECT_EQ(st->g[100], c.g) << c.depth;
    EXPECT_EQ(st->b[37], c.b) << c.depth;
    EXPECT_EQ(st->y[0], (c.r0 * 512 + c.g * 1024 + c.b * 512) >> 11) << c.depth;
  }
  // Other bit depths leave the statistics as they were.
  const SInternalStats before = *st;
  for (int depth : {8, 11, 16}) {
    CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(depth, 64, 48);
    EXPECT_EQ(std::memcmp(&before, st, sizeof before), 0) << depth;
  }
  // Planes too small for a block, or a missing plane, give zeros.
  CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(12, 15, 48);
  EXPECT_EQ(st->r[0], 0);
  EXPECT_EQ(st->y[255], 0);
  // Refills the statistics with a valid frame, so the zeros checked next come from the missing
  // plane and are not left over from the narrow one.
  CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(12, 64, 48);
  e->bluePlane = nullptr;
  CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(12, 64, 48);
  EXPECT_EQ(st->r[0], 0);
  EXPECT_EQ(st->g[0], 0);
}

TEST_F(Resources, AverageYOfTheNineRegions) {
  SInternalStats* st = CParamKeeper::GetInstance()->GetInternalStats();
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col) {
      // The grid splits into bands of 5, 6 and 5 cells in both directions, and regions are
      // numbered row by row.
      const int region = (col <= 4 ? 0 : col <= 10 ? 1 : 2) + 3 * (row <= 4 ? 0 : row <= 10 ? 1 : 2);
      st->y[row * 16 + col] = static_cast<uint16_t>(region * 400 + (col & 1));  // mean region*400 + ~0.5
    }
  uint16_t out[9];
  QvAeGet_AverageY(out);
  // The output is the region mean divided by 16. The odd-column ripple adds less than 1 to the
  // mean and cannot change the result: region 1 gives 408 >> 4 = 25.
  for (int r = 0; r < 9; ++r) EXPECT_EQ(out[r], (r * 400 + 8) >> 4) << r;
  QvAeGet_AverageY(nullptr);
}

TEST_F(Resources, RgbCoefficientQueries) {
  SAeConfigData wide{}, tele{}, superWide{};
  const uint16_t coeff[3][3] = {{612, 1202, 234}, {500, 1300, 248}, {700, 1000, 348}};
  SAeConfigData* configs[3] = {&wide, &tele, &superWide};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(configs[i]->rgbCoeff, coeff[i], sizeof coeff[i]);
    Block(i)->scene.config = configs[i];
  }
  EXPECT_EQ(QvAeConvert_RGB2Y(4095, 4095, 4095), 4095);
  EXPECT_EQ(QvAeConvert_RGB2Y(2048, 0, 0), 612);
  // The three coefficients come back packed in 16-bit fields, red lowest.
  EXPECT_EQ(QvAe_Change_RGBcoef_Target_BaseISO(), 612ull | (1202ull << 16) | (234ull << 32));
  // These two queries scale from 2048 to 256. Red and blue are divided by 8 and truncated, and
  // green takes the rest so that the sum stays 256: 500 gives 62, 248 gives 31, and green is 256 -
  // 62 - 31 = 163, although 1300 / 8 is 162.5.
  EXPECT_EQ(QvAeGet_TeleRGBcoeff(), 62ull | (163ull << 16) | (31ull << 32));
  EXPECT_EQ(QvAeGet_UWRGBcoeff(), 87ull | (126ull << 16) | (43ull << 32));
}

TEST_F(Resources, FaceDetectionInfoClampsTheFaceValue) {
  CContext* ctx = CContext::GetInstance();
  struct Case {
    int16_t face;
    int32_t video;
    // The face value is limited to -1024..1023 and offset by 2048, with 3072 more in video: 2000
    // becomes 1023 + 2048 = 3071, or 6143 in video.
    uint32_t expected;
  } cases[] = {{0, 0, 2048}, {2000, 0, 3071}, {-2000, 0, 1024}, {2000, 1, 6143}, {-2000, 1, 4096}};
  for (const Case& c : cases) {
    ctx->CurrentDebugInfo()->faceValue = c.face;
    ctx->m_psExposureProperty->video = c.video;
    EXPECT_EQ(QvAeGet_faceLuminanceInfo(), c.expected) << c.face << " video " << c.video;
  }
}
