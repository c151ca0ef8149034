#include "vkey/core/Sensor.h"

namespace vkey {

void Sensor::Place(std::string_view finger, bool bad) {
  resting_ = true;
  used_ = false;
  bad_ = bad;
  finger_ = finger;
  ++version_;
}

void Sensor::Lift() {
  if (!resting_) return;
  resting_ = false;
  finger_.clear();
  ++version_;
}

std::optional<Sample> Sensor::TakeUnused() {
  if (!resting_ || used_) return std::nullopt;
  used_ = true;
  return Sample{finger_, bad_};
}

}  // namespace vkey
