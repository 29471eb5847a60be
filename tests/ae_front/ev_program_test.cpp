// The shared EV-program rewrites on the front layout.
#include <gtest/gtest.h>

#include "ae_tuning.h"

namespace {

using QvAe::CEvProgram;

// Value-initialising the program sets the count and the unused points to 0, so points append from
// index 0 and a test can read a slot past the count as 0.
CEvProgram Program(std::initializer_list<SEvpPoint> points) {
  CEvProgram p{};
  p.m_sceneHeader.avHysteresis = 204;
  for (const SEvpPoint& pt : points) p.m_points[p.m_tableHeader.count++] = pt;
  return p;
}

struct HysteresisCase {
  const char* name;
  int16_t previousAv;
  int16_t tv[3];
};

TEST(FrontEvProgram, HysteresisLowersTheTvAroundTheApertureStepOfThePreviousAv) {
  // With previous Av 300 the step from 200 to 300 lies between points 0 and 1, so both lose the
  // 204 set in Program: 1000 becomes 796. Point 2 has the same Av but is not next to the step and
  // keeps 1200.
  const HysteresisCase cases[] = {
      {"step into the previous Av", 300, {796, 796, 1200}},
      {"previous Av on the first point only", 200, {1000, 1000, 1200}},
      {"no point on the previous Av", 500, {1000, 1000, 1200}},
  };
  for (const HysteresisCase& c : cases) {
    SCOPED_TRACE(c.name);
    CEvProgram p = Program({{200, 1000, 1067, 0}, {300, 1000, 1067, 0}, {300, 1200, 1067, 0}});
    p.ApplyHysterisys(c.previousAv);
    EXPECT_EQ(p.m_points[0].tv, c.tv[0]);
    EXPECT_EQ(p.m_points[1].tv, c.tv[1]);
    EXPECT_EQ(p.m_points[2].tv, c.tv[2]);
  }
}

TEST(FrontEvProgram, SingleOrEmptyProgramKeepsItsTv) {
  CEvProgram one = Program({{300, 1000, 1067, 0}});
  one.ApplyHysterisys(300);
  EXPECT_EQ(one.m_points[0].tv, 1000);
  CEvProgram none = Program({});
  none.ApplyHysterisys(0);
  // Slot 1 lies past the count and must still hold the 0 that Program left there.
  EXPECT_EQ(none.m_points[1].tv, 0);
}

TEST(FrontEvProgram, ManualAvAndTvRewriteEveryPoint) {
  CEvProgram p = Program({{200, 1000, 1067, 0}, {300, 1100, 1200, 0}});
  p.SetManualAv(434);
  p.SetManualTv(1256);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(p.m_points[i].av, 434);
    EXPECT_EQ(p.m_points[i].tv, 1256);
    EXPECT_EQ(p.m_points[i].sv, i == 0 ? 1067 : 1200);
  }
}

}  // namespace
