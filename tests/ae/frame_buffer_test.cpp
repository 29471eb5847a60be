/*
 * Checks the ring buffers that smooth values over past pushes, mostly by feeding known sequences
 * and comparing the results with hand-computed weighted means. Each buffer takes its behaviour
 * from the table in m_psFunc, which either picks a weight row from the speed argument or has no
 * filter at all. Later tests cover the resets that refill a filter from earlier items, and the
 * rings whose usable length follows property flags reached through the CContext instance, which
 * therefore has to be installed before the first push.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ae_framework.h"
#include "frame_buffers.h"

using namespace QvAe;
using namespace QvAe::FrameBuffer;

namespace {

// Starting from zeros, push n returns 1000 times the sum of the n newest weights over the row's
// total, so the returned sequence exposes the weights themselves.
std::vector<int16_t> StepResponse(CFrameBuffer<int16_t, 16>* b, int16_t speed, int pushes) {
  std::vector<int16_t> out;
  for (int k = 0; k < pushes; ++k) out.push_back(b->PushAndFilter(1000, speed));
  return out;
}

}  // namespace

TEST(EvFilter, SettledBufferReturnsItsValueForEverySpeed) {
  SFrameBuffers set{};
  SelfConstructorForFilterdBuffer(&set.filter, &set.video);
  SelfConstructorForEvLvBuffer(&set.evRing, &set.lvRing);
  // A weighted mean of equal items must give that item back exactly, whichever row the speed
  // selects. The loop stops below 256 because larger speeds bypass the filter and would prove
  // nothing.
  for (int speed = -32768; speed < 256; speed += 37) {
    ResetBuffer(&set, -1234, 0);
    ASSERT_EQ(set.filter.PushAndFilter(-1234, static_cast<int16_t>(speed)), -1234) << speed;
    ResetVideoBuffer(&set, 777, 0);
    ASSERT_EQ(set.video.PushAndFilter(777, static_cast<int16_t>(speed)), 777) << speed;
  }
}

TEST(EvFilter, StepResponsePerSpeedRow) {
  struct Case {
    int16_t speed;
    std::vector<int16_t> expected;  // after 1, 2, 3, 4, 11 pushes of 1000 onto zeros
  } cases[] = {
      {0, {100, 200, 300, 400, 1000}},     // newest 10 averaged
      {-1, {100, 200, 300, 400, 1000}},    // the sign bit carries into row 0
      {63, {100, 200, 300, 400, 1000}},
      {64, {294, 529, 705, 823, 1000}},    // 5, 4, 3, 2, 1, 1, 1 over 17
      {127, {294, 529, 705, 823, 1000}},
      {128, {500, 833, 1000, 1000, 1000}}, // 3, 2, 1 over 6
      {192, {1000, 1000, 1000, 1000, 1000}},
      {-65, {1000, 1000, 1000, 1000, 1000}},  // (-2 + 1) & 3 = row 3
  };
  // A fresh zeroed buffer per case keeps one row's pushes out of the next. got[10] is the eleventh
  // push, one more than the longest row needs to be full of 1000s.
  for (const Case& c : cases) {
    CFrameBuffer<int16_t, 16> b{};
    b.m_psFunc = &sFilterdEvBufferFunc;
    const std::vector<int16_t> got = StepResponse(&b, c.speed, 11);
    EXPECT_EQ((std::vector<int16_t>{got[0], got[1], got[2], got[3], got[10]}), c.expected) << c.speed;
  }
}

TEST(EvFilter, RampAndUnfilteredSpeeds) {
  CFrameBuffer<int16_t, 16> b{};
  b.m_psFunc = &sFilterdEvBufferFunc;
  int16_t out = 0;
  for (int k = 0; k < 16; ++k) out = b.PushAndFilter(static_cast<int16_t>(k * 100), 0);
  EXPECT_EQ(out, 1050);  // mean of 600 .. 1500
  // Above 255 the value passes unfiltered but is still stored.
  EXPECT_EQ(b.PushAndFilter(-3000, 256), -3000);
  EXPECT_EQ(b.PushAndFilter(1700, 192), 1700);
  EXPECT_EQ(b.PushAndFilter(1800, 128), (-3000 * 1 + 1700 * 2 + 1800 * 3) / 6);
}

TEST(VideoFilter, StepResponsePerRow) {
  // Two buffers keep the sums of the two rows apart. The quotients truncate: 1000 / 64 is 15 and
  // 5000 / 44 is 113. The three newest weights of row 1 are 5 each.
  CFrameBuffer<int16_t, 64> avg{}, weighted{};
  avg.m_psFunc = weighted.m_psFunc = &sVideoFilterEvBufferFunc;
  EXPECT_EQ(avg.PushAndFilter(1000, 0), 1000 / 64);
  EXPECT_EQ(avg.PushAndFilter(1000, -1), 2000 / 64);   // bit 7 XOR sign: row 0
  EXPECT_EQ(weighted.PushAndFilter(1000, 128), 5000 / 44);
  EXPECT_EQ(weighted.PushAndFilter(1000, 200), 10000 / 44);
  EXPECT_EQ(weighted.PushAndFilter(1000, -129), 15000 / 44);  // bit 7 clear XOR sign: row 1
}

TEST(FrameBuffer, TablesWithoutFilterStoreNothing) {
  CFrameBuffer<int16_t, 3> ring{};
  ring.m_psFunc = &sEvLvBufferFunc;
  EXPECT_EQ(ring.PushAndFilter(50, 0), 0);
  EXPECT_EQ(ring.m_index, 0);
  EXPECT_EQ(ring.m_items[0], 0);
  CFrameBuffer<int16_t, 2> plain{};
  EXPECT_EQ(plain.PushAndFilter(50, 0), 0);  // default table
}

TEST(FrameBuffer, ResetsSeedFromTheRings) {
  CFrameBuffer<int16_t, 16> f{};
  f.m_psFunc = &sFilterdEvBufferFunc;
  f.m_items[15] = 400;  // index 0: the last written item is the last slot
  EXPECT_EQ(ResetFilterEv(&f, 25), 425);
  f.Push(10);
  f.Push(20);
  // The seed is the newest item plus the offset, 20 - 5 = 15; it replaces every slot and the write
  // index returns to 0.
  EXPECT_EQ(ResetFilterEv(&f, -5), 15);
  for (int16_t v : f.m_items) EXPECT_EQ(v, 15);
  EXPECT_EQ(f.m_index, 0);

  SFrameBuffers set{};
  SelfConstructorForEvLvBuffer(&set.evRing, &set.lvRing);
  set.evRing.Push(100);
  set.evRing.Push(200);  // write index 2 holds the oldest item
  set.evRing.m_items[2] = 300;
  // Here the seed is the oldest item of the ring, 300 + 10 = 310; the newest item, 200, would have
  // given 210.
  EXPECT_EQ(ResetVideoFilterEv(&set.video, set.evRing, 10), 310);
  EXPECT_EQ(set.video.m_items[63], 310);

  // The third ring takes the first value minus the second, but not below 0: 100 - 300 gives 0, and
  // 300 - 100 below gives 200.
  ResetRthdr(&set, 100, 300);
  EXPECT_EQ(set.rtHdr[0].m_items[1], 100);
  EXPECT_EQ(set.rtHdr[1].m_items[0], 300);
  EXPECT_EQ(set.rtHdr[2].m_items[0], 0);
  ResetRthdr(&set, 300, 100);
  EXPECT_EQ(set.rtHdr[2].m_items[1], 200);
}

class PropertyRings : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.m_psExposureProperty = &property.exposure;
    ctx.m_psMeteringProperty = &property.metering;
    CContext::SetInstance(&ctx);
  }
  // The context is a member of the fixture, so the global pointer must be cleared before the
  // fixture is destroyed.
  void TearDown() override { CContext::SetInstance(nullptr); }
  CContext ctx{};
  SAeProperty property{};
};

TEST_F(PropertyRings, HdrAutoRingWrapsAfterFiveOnHdrAutoFrames) {
  CFrameBuffer<uint32_t, 10> ring{};
  SelfConstructorForHdrAutoDetectionBuffer(&ring);
  property.metering.hdrAutoThisFrame = 1;
  for (int k = 0; k < 5; ++k) ring.Push(k + 1);
  EXPECT_EQ(ring.m_index, 0);
  property.metering.hdrAutoState[1] = 1;  // the word that switches the offset off
  for (int k = 0; k < 5; ++k) ring.Push(k + 1);
  EXPECT_EQ(ring.m_index, 5);
}

TEST_F(PropertyRings, OffsetEvRingFollowsTheVideoFlagAtOnce) {
  CFrameBuffer<int16_t, 8> ring{};
  SelfConstructorForOffsetEvBuffer(&ring);
  property.exposure.video = 1;
  for (int k = 0; k < 5; ++k) ring.Push(1);
  EXPECT_EQ(ring.m_index, 5);
  property.exposure.video = 0;
  ring.Push(2);  // index 5 lies past the 3-item ring: it wraps
  EXPECT_EQ(ring.m_index, 0);
  // Three pushes go once round the short ring: the index moves 0, 1, 2 and back to 0.
  ring.Push(3);
  ring.Push(4);
  ring.Push(5);
  EXPECT_EQ(ring.m_index, 0);
}
