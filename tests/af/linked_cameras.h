// Fixture of the rear AF tests that drive both cameras of one platform: a fake
// host per camera, both tables linked, log capture on.
#pragma once

#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstdint>
#include <memory>

#include "aflib/aflib.h"
#include "host/af_host.h"

namespace aftest {

class LinkedCameras : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    qvlog::StartCapture();
    wide = std::make_unique<fakehost::AfHost>(0, GetParam());
    tele = std::make_unique<fakehost::AfHost>(1, GetParam());
    ASSERT_EQ(AfLib_AfTableLink(wide->func(), wide->ref(), 0), 1);
    ASSERT_EQ(AfLib_AfTableLink(tele->func(), tele->ref(), 1), 1);
  }
  std::unique_ptr<fakehost::AfHost> wide, tele;
};

}  // namespace aftest
