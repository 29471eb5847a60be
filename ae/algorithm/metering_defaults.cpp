// This build's defaults: the class map and the patch-histogram shares are our
// own values; the class weights and the Bv blend are the wide camera's.
#include "metering_defaults.h"

namespace QvAe::Algorithm::Defaults {

// Centre 2 x 2 is class 0, inner patches (classes 0..6) form an ellipse a
// little wider than high, the frame border is class 13.
const int16_t kClassMap[256] = {
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 12, 12, 12, 11, 11, 10, 10, 10, 10, 11, 11, 12, 12, 12, 13,
    13, 12, 11, 10, 10,  9,  9,  9,  9,  9,  9, 10, 10, 11, 12, 13,
    13, 11, 10,  9,  8,  8,  7,  7,  7,  7,  8,  8,  9, 10, 11, 13,
    13, 10,  9,  8,  7,  6,  5,  5,  5,  5,  6,  7,  8,  9, 10, 13,
    13,  9,  8,  7,  6,  5,  4,  3,  3,  4,  5,  6,  7,  8,  9, 13,
    13,  9,  7,  6,  4,  3,  2,  1,  1,  2,  3,  4,  6,  7,  9, 13,
    13,  8,  7,  5,  4,  2,  1,  0,  0,  1,  2,  4,  5,  7,  8, 13,
    13,  8,  7,  5,  4,  2,  1,  0,  0,  1,  2,  4,  5,  7,  8, 13,
    13,  9,  7,  6,  4,  3,  2,  1,  1,  2,  3,  4,  6,  7,  9, 13,
    13,  9,  8,  7,  6,  5,  4,  3,  3,  4,  5,  6,  7,  8,  9, 13,
    13, 10,  9,  8,  7,  6,  5,  5,  5,  5,  6,  7,  8,  9, 10, 13,
    13, 11, 10,  9,  8,  8,  7,  7,  7,  7,  8,  8,  9, 10, 11, 13,
    13, 12, 11, 10, 10,  9,  9,  6,  6,  9,  9, 10, 10, 11, 12, 13,
    13, 12, 12, 12, 11, 11, 10, 10, 10, 10, 11, 11, 12, 12, 12, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
};

const int16_t kClassWeights1[14] = {140, 128, 120, 92, 60, 48, 36, 26, 18, 16, 10, 8, 4, 4};
const int16_t kClassWeights2[14] = {48, 44, 40, 36, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14};
const int16_t kBvBlendCurve[4] = {0, 256, 2304, 256};

}  // namespace QvAe::Algorithm::Defaults
