#include "vkey/core/SetAside.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace vkey {
namespace {

constexpr std::string_view kCorruptInfix = ".corrupt-";

// The age of a copy from its name: unix time, then the number added to tell apart
// copies of one second (1 for none). Nothing for a name this code did not make.
bool CopyAge(std::string_view suffix, std::pair<long long, long long>* age) {
  const size_t dash = suffix.find('-');
  const std::string_view time = suffix.substr(0, dash);
  long long seconds = 0;
  long long number = 1;
  auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), seconds);
  if (ec != std::errc() || end != time.data() + time.size() || time.empty()) return false;
  if (dash != std::string_view::npos) {
    const std::string_view rest = suffix.substr(dash + 1);
    auto [end2, ec2] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec2 != std::errc() || end2 != rest.data() + rest.size() || rest.empty()) return false;
  }
  *age = {seconds, number};
  return true;
}

using Copies = std::vector<std::pair<std::pair<long long, long long>, std::filesystem::path>>;

// The copies set aside from path, newest first.
Copies CopiesOf(const std::filesystem::path& path) {
  const std::string prefix = path.filename().string() + std::string(kCorruptInfix);
  Copies copies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    std::pair<long long, long long> age;
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        CopyAge(std::string_view(name).substr(prefix.size()), &age)) {
      copies.emplace_back(age, entry.path());
    }
  }
  std::sort(copies.begin(), copies.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  return copies;
}

}  // namespace

void SetCorruptFileAside(const std::filesystem::path& path, std::filesystem::path* aside,
                         std::string* error) {
  const long long now = static_cast<long long>(std::time(nullptr));
  // Numbered after every copy of this second, so a new copy is always the newest.
  long long number = 1;
  for (const auto& [age, copy] : CopiesOf(path)) {
    if (age.first == now) number = std::max(number, age.second + 1);
  }
  std::filesystem::path base = path;
  base += std::string(kCorruptInfix) + std::to_string(now);
  int why = 0;
  for (int attempt = 0; attempt < 100; ++attempt, ++number) {
    std::filesystem::path target = base;
    if (number > 1) target += "-" + std::to_string(number);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      *aside = target;
      const Copies copies = CopiesOf(path);
      std::error_code ec;
      for (size_t i = kKeptCorruptCopies; i < copies.size(); ++i) {
        std::filesystem::remove(copies[i].second, ec);
      }
      return;
    }
    why = errno;
    if (why != EEXIST) break;
  }
  *error += std::string("; could not move it aside: ") + std::strerror(why);
}

}  // namespace vkey
