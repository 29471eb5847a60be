// The front AE library started in-process for the metering's unit tests: the
// state, algorithm, property, entry, statistics, debug block and scene area
// they read and write, bound as a frame binds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ae_framework.h"
#include "qvae_api.h"

class FrontMeteringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace QvAe;
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(buffer.data()), buffer.size()), 0);
    st = CContext::GetInstance()->Current();
    ASSERT_NE(st, nullptr);
    st->m_metering.UpdateParameter();
    a = &st->m_metering.m_algorithm;
    mp = CParamKeeper::GetInstance()->GetMeteringProperty();
    entry = CParamKeeper::GetInstance()->GetAeEntry();
    stats = CParamKeeper::GetInstance()->GetInternalStats();
    debug = CContext::GetInstance()->CurrentDebugInfo();
    scene = CSceneKeeper::GetInstance()->m_psArea;
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(stats, nullptr);
  }
  void TearDown() override { QvAeResource_Destory(); }

  // The newest Bv: set A's LV ring at its write index.
  void NewestBv(int16_t bv) {
    auto& r = st->m_main.lvRing;
    r.m_items[r.m_index] = bv;
  }

  std::vector<uint8_t> buffer = std::vector<uint8_t>(16712);
  QvAe::CState* st = nullptr;
  QvAe::CAlgorithm* a = nullptr;
  SMeteringProperty* mp = nullptr;
  SAeEntry* entry = nullptr;
  SInternalStats* stats = nullptr;
  SAeDebugInfo* debug = nullptr;
  SAeSceneArea* scene = nullptr;
};
