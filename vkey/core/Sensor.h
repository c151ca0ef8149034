// The key's sensor: a named virtual finger is placed, rests and is lifted. Each
// placement serves one sample; a call takes a placement that no earlier call used.
// Not locked itself: the key guards it with its own mutex.
#ifndef VKEY_CORE_SENSOR_H
#define VKEY_CORE_SENSOR_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vkey {

struct Sample {
  std::string finger;
  bool bad = false;
};

class Sensor {
 public:
  // Places finger; a finger already resting is lifted first.
  void Place(std::string_view finger, bool bad);
  void Lift();

  bool Resting() const { return resting_; }
  const std::string& RestingFinger() const { return finger_; }
  // Changes whenever a finger is placed or lifted.
  uint64_t Version() const { return version_; }

  // The resting placement if no call has used it yet; marks it used.
  std::optional<Sample> TakeUnused();

 private:
  bool resting_ = false;
  bool used_ = false;
  bool bad_ = false;
  std::string finger_;
  uint64_t version_ = 0;
};

}  // namespace vkey

#endif  // VKEY_CORE_SENSOR_H
