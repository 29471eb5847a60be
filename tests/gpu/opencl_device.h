// Whether this machine offers an OpenCL device the GPU library can use (a GPU,
// or the CPU device that stands in for it). Under qemu there is none.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 200
#endif
#include <CL/cl.h>
#include <gtest/gtest.h>

inline bool OpenClDevicePresent() {
  cl_uint platforms = 0;
  if (clGetPlatformIDs(0, nullptr, &platforms) != CL_SUCCESS || platforms == 0) return false;
  cl_platform_id platform = nullptr;
  if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS) return false;
  cl_uint devices = 0;
  return clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU, 0, nullptr, &devices) ==
             CL_SUCCESS &&
         devices > 0;
}

#define SKIP_WITHOUT_OPENCL_DEVICE()                                               \
  do {                                                                             \
    if (!OpenClDevicePresent())                                                    \
      GTEST_SKIP() << "no OpenCL platform with a GPU or CPU device on this machine"; \
  } while (0)
