// Focus-value curve analysis: peak and trend tests on FV arrays, next-position
// and step-width helpers, least-squares fits, the lens code seen while the lens
// moves, thin-lens helpers, the boot-time calibration refit and the scalar
// Kalman filters of the shared state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_types.h"
#include "aflib/aflib.h"

// `_PeakInfo` (af_types.h): position > 0 is the estimated peak code; 0 no peak
// yet, -1 falling, -2 valley or flat, -4 frame-count error (FV is then 1).
static_assert(sizeof(_PeakInfo) == 16);
static_assert(offsetof(_PeakInfo, fv) == 8);

// Timing of one frame for the lens code the AF window rows saw while the lens moved.
struct _MovingLensCompParam {
  uint32_t win_start_row;
  uint32_t win_end_row;
  uint32_t move_row;
  int32_t earlier_code;  // 0: use the middle code
  int32_t middle_code;
  int32_t latest_code;
  int32_t exposure_time_us;
  int32_t frame_duration_us;
  double line_time_ms;  // per row
};
static_assert(sizeof(_MovingLensCompParam) == 40);
static_assert(offsetof(_MovingLensCompParam, exposure_time_us) == 24);
static_assert(offsetof(_MovingLensCompParam, line_time_ms) == 32);

inline constexpr int kFvFrameBuffer = 80;  // FV and code samples per scan

// ---- used by the engine --------------------------------------------------
void EstimatePeakPositionByEquiangular(const int32_t* positions, const uint64_t* fv, int32_t buf_size,
                                       uint16_t frame_cnt, _PeakInfo* peak);
int GetFvIncreaseCount(const uint64_t* fv, uint8_t first, uint8_t last);
int GetFvDecreaseCount(const uint64_t* fv, uint8_t first, uint8_t last);
int CheckFvContinuousTrend(const uint64_t* fv, int16_t first, int16_t last);
int32_t DecideNextLensPosition(int cam, const int32_t* table, int32_t step, uint8_t* direction, uint16_t size);
void ChangeScanDirection(uint8_t* direction);
int32_t GetCafMvExpoPosition(int cam, const _MovingLensCompParam* p);
uint16_t GetMovingStepWidth(uint16_t a, uint16_t b);
void Get1stFitting(int cam, uint8_t points, int32_t* codes);
uint32_t MakeEven(uint32_t v);

// Least-squares family behind EstimatePosition.
bool Get1stPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv);
bool Get2ndPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv);
bool Get3rdPolyLSM(int16_t first, int16_t last, double* k, const int32_t* positions, const uint64_t* fv);
bool GetInvert4x4Matrix(const double (*in)[4], double (*out)[4]);

// ---- exported helpers nothing in the library calls ------------------------
AFLIB_EXPORT int32_t GetFvDecreaseCountOfBothSides(int cam, const uint64_t* fv, int32_t length, int32_t last,
                                                   int32_t* peak, int32_t* count, int32_t* rise, int32_t* fall);
AFLIB_EXPORT bool CheckFvDecrese(const uint64_t* fv, int16_t first, uint16_t last);
AFLIB_EXPORT bool CheckPeakIsMax(int cam, int32_t* unused, int32_t a, int32_t b, uint16_t unused2);
AFLIB_EXPORT bool Fitting1stOrder(uint16_t first, uint16_t last, const int32_t* positions, const uint64_t* fv,
                                  double* out);
AFLIB_EXPORT int32_t EstimatePosition(int16_t order, int16_t first, int16_t last, int32_t r, uint16_t n,
                                      const int32_t* positions, const uint64_t* fv);
AFLIB_EXPORT void GetMovingLensCompansateParam(_AfLibVariable* e, _MovingLensCompParam* p);
AFLIB_EXPORT float ConvertObjectDistanceToLensMovement(float distance, float focal_length);
AFLIB_EXPORT int32_t GetSubCameraLensPosition(int cam, int32_t wide_code);
AFLIB_EXPORT int32_t SetWobblingInitialPosition(int cam, uint8_t mode, uint32_t value);
AFLIB_EXPORT bool CheckAbruptExposeChange(int cam, uint16_t a, uint16_t b);
AFLIB_EXPORT void SetROIwithShiftCalwithoutOIS(int cam, uint16_t* start_x, uint16_t* start_y, uint16_t* end_x,
                                               uint16_t* end_y);
AFLIB_EXPORT void SetSubCamAfUsingMainCamPos(int cam);
AFLIB_EXPORT void ShiftMainCamRoiOnLiveBokehMode(int* a, int* b, int* c, int* d);
AFLIB_EXPORT void InitKalmanFilter(int cam, int32_t mode);
AFLIB_EXPORT double UpdateKalmanFilter(int cam, int16_t index, double measurement);
AFLIB_EXPORT int IsNotDarkness();
