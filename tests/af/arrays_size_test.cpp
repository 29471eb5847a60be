// Flat creators of the array family whose counts multiply past what an
// allocation can hold: refused with null, never a wrapped-around small block.
#include <gtest/gtest.h>

#include <climits>

#include "qv_arrays.h"

TEST(ArraySizes, ThreeCountCreatorsRefuseProductsThatDoNotFit) {
  struct Case {
    int32_t a, b, c;
  } cases[] = {{1 << 30, 1 << 30, 4}, {INT_MAX, INT_MAX, INT_MAX}, {1 << 21, 1 << 21, 1 << 21}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " x " << k.b << " x " << k.c);
    EXPECT_EQ(create_1d_int_array(k.a, k.b, k.c), nullptr);
    EXPECT_EQ(create_1d_unsigned_int_array(k.a, k.b, k.c), nullptr);
    EXPECT_EQ(create_1d_unsigned_short_array_1(k.a, k.b, k.c), nullptr);
  }
  // A negative product is refused as well; a small one still works.
  EXPECT_EQ(create_1d_int_array(-1, 4, 4), nullptr);
  int32_t* ok = create_1d_int_array(9, 1008, 372);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok[9 * 1008 * 372 - 1], 0);
  delete_1d_int_array(ok);
}
