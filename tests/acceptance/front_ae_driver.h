// The front AE driver, compiled apart against the front AE layout (its
// SAeEntry and records keep the rear names): see front_ae_driver.cpp.
#pragma once

#include <memory>

#include "driver.h"

namespace drivers {

class FrontAe : public Driver {
 public:
  FrontAe();
  ~FrontAe() override;
  void Start() override;
  uint64_t Frame(int64_t n) override;
  void Stop() override;

 private:
  struct Host;
  std::unique_ptr<Host> host_;
};

}  // namespace drivers
