// Exposure units and packing inside the AE framework.
#include <gtest/gtest.h>

#include "ae_core/apex.h"
#include "ae_framework.h"

using namespace QvAe;

// Inputs sit in pairs on both sides of a switch: 112 still gives 100 but 113 gives 125, and 17819
// gives 16000 while 17820 and above come back unchanged.
TEST(AeUnits, NominalIsoSeries) {
  struct Case {
    uint32_t iso, nominal;
  } cases[] = {{0, 0},       {8, 8},         {9, 10},      {11, 10},     {12, 12},
               {112, 100},   {113, 125},     {224, 200},   {225, 250},   {448, 400},
               {449, 500},   {890, 800},     {891, 1000},  {17819, 16000}, {17820, 17820},
               {20000, 20000}};
  for (const Case& c : cases) EXPECT_EQ(CContext::ClipIso(c.iso), c.nominal) << c.iso;
}

// The long delta takes the upper 16 bits, so (5, -3) packs to 0x0005FFFD. Sign-extending the short
// delta into the word would turn the long half of (0, -1) into -1.
TEST(AeUnits, RealTimeHdrDeltasPackAsTwoHalves) {
  struct Case {
    int16_t longDelta, shortDelta;
  } cases[] = {{5, -3}, {-200, 100}, {-1, -1}, {32767, -32768}, {0, -1}};
  for (const Case& c : cases) {
    const uint32_t packed = Fix::PackHalves(c.longDelta, c.shortDelta);
    EXPECT_EQ(Fix::HighHalf(packed), c.longDelta) << c.shortDelta;
    EXPECT_EQ(Fix::LowHalf(packed), c.shortDelta) << c.longDelta;
  }
  // A negative short delta does not reach the long half.
  EXPECT_EQ(Fix::PackHalves(5, -3) >> 16, 5u);
}
