// A test fixture holding the front AE library as a host starts it: loaded,
// initialised on a guarded work buffer, its state machine started, and its
// property, entry and debug records at hand.
#pragma once

#include <gtest/gtest.h>

#include "front_dl_host.h"

namespace frontae {

template <class Base = ::testing::Test>
class FrontSession : public Base {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(FRONT_FN(lib, QvAeResource_Init)(work.Address(), kBlockSize), 0);
    ASSERT_EQ(FRONT_FN(lib, QvAeState_Init)(), 0);
    property = FRONT_FN(lib, QvAeResource_GetAeProperty)();
    entry = FRONT_FN(lib, QvAeResource_GetAeEntry)();
    debug = FRONT_FN(lib, QvAe_Get_DebugInfo)();
  }
  void TearDown() override { FRONT_FN(lib, QvAeResource_Destory)(); }

  Library lib;
  GuardedBuffer work{kBlockSize};
  SAeProperty* property = nullptr;
  SAeEntry* entry = nullptr;
  SAeDebugInfo* debug = nullptr;
};

}  // namespace frontae
