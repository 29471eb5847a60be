// The nominal ISO series the EXIF and ISO answers snap to.
#include "ae_framework.h"

namespace QvAe {

// Snaps an ISO to the nominal step with the first exclusive upper bound above it: 110 is not below
// 90 but is below 113, so it gives 100.
uint32_t CContext::ClipIso(uint32_t iso) {
  struct Step {
    uint32_t below, nominal;
  };
  static constexpr Step kSteps[] = {
      {12, 10},      {15, 12},      {18, 16},      {23, 20},      {29, 25},     {36, 32},
      {45, 40},      {57, 50},      {72, 64},      {90, 80},      {113, 100},   {142, 125},
      {179, 160},    {225, 200},    {283, 250},    {357, 320},    {449, 400},   {566, 500},
      {713, 640},    {891, 800},    {1122, 1000},  {1414, 1250},  {1782, 1600}, {2245, 2000},
      {2828, 2500},  {3564, 3200},  {4490, 4000},  {5657, 5000},  {7127, 6400}, {8909, 8000},
      {11220, 10000}, {14140, 12500}, {17820, 16000}};
  if (iso < 9) return iso;
  for (const Step& s : kSteps)
    if (iso < s.below) return s.nominal;
  // From 17820 up no bound matches and the value passes through.
  return iso;
}

}  // namespace QvAe
