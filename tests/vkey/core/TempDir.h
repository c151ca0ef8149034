// A temporary folder removed with everything in it when the test ends.
#ifndef TESTS_VKEY_CORE_TEMPDIR_H
#define TESTS_VKEY_CORE_TEMPDIR_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "vkey/core/VirtualKey.h"

namespace vkey::test {

// The whole content of a file, or empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lower-case hexadecimal of a byte run, as published test vectors write it.
inline std::string ToHex(const uint8_t* data, size_t size) {
  std::string out;
  char byte[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", data[i]);
    out += byte;
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vkey-core-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A new key in factory state with the given serial, in dir.
inline std::unique_ptr<VirtualKey> NewKey(const TempDir& dir, const std::string& serial,
                                          KeyOptions options = {}) {
  options.serial = serial;
  OpenResult result = VirtualKey::Create(StateFileFor(dir.path(), serial), options);
  return std::move(result.key);
}

inline std::unique_ptr<VirtualKey> Reopen(const TempDir& dir, const std::string& serial) {
  return std::move(VirtualKey::Open(StateFileFor(dir.path(), serial)).key);
}

}  // namespace vkey::test

#endif  // TESTS_VKEY_CORE_TEMPDIR_H
