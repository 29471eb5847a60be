// The GPU library's form of the array family: zero-filling flat creator,
// releases without a column count, and the flat/row copies of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "qv_arrays_gpu.h"

using ::testing::Each;
using ::testing::ElementsAre;

TEST(GpuArrays, FlatAndRowCopiesRoundTrip) {
  uint16_t* flat = create_1d_unsigned_short_array(3, 4);
  ASSERT_NE(flat, nullptr);
  EXPECT_THAT(std::vector<uint16_t>(flat, flat + 12), Each(0));
  uint16_t** rows = create_2d_unsigned_short_array(4, 3);
  // Counts are passed width first, so these are 3 rows of 4; 10 * r + c gives every cell its own
  // value, exposing swapped indices.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = uint16_t(10 * r + c);
  copy_2d_to_1d_unsinged_short(rows, flat, 4, 3);
  // With 4 columns, index 5 is row 1, column 1 (10 + 1) and index 11 is row 2, column 3 (20 + 3).
  EXPECT_EQ(flat[5], 11);
  EXPECT_EQ(flat[11], 23);
  uint16_t** back = create_2d_unsigned_short_array(4, 3);
  // A row count of 0 must copy nothing: back[2][3] keeps its initial 0, where a full copy would
  // leave 23.
  copy_1d_to_2d_unsinged_short(flat, back, 4, 0);
  EXPECT_EQ(back[2][3], 0);
  copy_1d_to_2d_unsinged_short(flat, back, 4, 3);
  EXPECT_THAT(std::vector<uint16_t>(back[2], back[2] + 4), ElementsAre(20, 21, 22, 23));
  delete_2d_unsigned_short_array(back, 3);
  delete_2d_unsigned_short_array(rows, 3);
  delete_1d_unsigned_short_array(flat);

  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  uint8_t** b = create_2d_unsigned_char_array(3, 2);
  copy_1d_to_2d_unsinged_char(bytes, b, 3, 2);
  // Row 1 starts at flat index 1 * 3 + 0 = 3, which holds 4.
  EXPECT_EQ(b[1][0], 4);
  uint8_t out[6] = {};
  copy_2d_to_1d_unsinged_char(b, out, 3, 2);
  EXPECT_THAT(out, ElementsAre(1, 2, 3, 4, 5, 6));
  delete_2d_unsigned_char_array(b, 2);

  double** d = create_2d_double_array(5, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[1][4], 0.0);
  delete_2d_double_array(d, 2);
  int16_t* s = create_1d_signed_short_array(2, 3);
  EXPECT_THAT(std::vector<int16_t>(s, s + 6), Each(0));
  delete_1d_signed_short_array(s);
  // The release takes the first and last counts, 2 and 3, without the middle 5.
  uint32_t*** cube = create_3d_unsigned_int_array(2, 5, 3);
  delete_3d_unsigned_int_array(cube, 2, 3);
}
