#include "vkey/core/StateFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <vector>

#include "common/Secrets/Wipe.h"
#include "vkey/core/SetAside.h"
#include "vkey/core/Sm2Derivation.h"
#include "vkey/core/VirtualKey.h"

namespace vkey {
namespace {

constexpr std::string_view kMagic = "vkey-state 1";
constexpr std::string_view kChecksumField = "sha256 ";
constexpr size_t kMaxLineFields = 6;
constexpr size_t kReadChunk = 4096;
// Room for a later, stronger count, but never one that makes a PIN check take seconds:
// the count comes from a file anyone with the user's rights can edit.
constexpr uint32_t kMaxPinIterations = 2 * kPinHashIterations;

std::atomic<FolderSyncFunction> g_folderSync{&::fsync};

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Wipes a string that held key material when it goes out of scope.
struct WipeOnExit {
  std::string& text;
  ~WipeOnExit() { secrets::Wipe(text.data(), text.size()); }
};

std::string Hex(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0xF];
  }
  return out;
}

std::string HexString(std::string_view s) {
  if (s.empty()) return "-";
  return Hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseHexBytes(std::string_view text, uint8_t* out, size_t size) {
  if (text.size() != size * 2) return false;
  for (size_t i = 0; i < size; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool ParseHexString(std::string_view text, size_t maxBytes, std::string* out) {
  out->clear();
  if (text == "-") return true;
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > maxBytes) return false;
  out->resize(text.size() / 2);
  return ParseHexBytes(text, reinterpret_cast<uint8_t*>(out->data()), out->size());
}

bool ParseNumber(std::string_view text, int base, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size() && *out <= max;
}

template <typename T>
bool ParseField(std::string_view text, int base, uint64_t max, T* out) {
  uint64_t value = 0;
  if (!ParseNumber(text, base, max, &value)) return false;
  *out = static_cast<T>(value);
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos <= line.size() && fields.size() <= kMaxLineFields) {
    const size_t space = line.find(' ', pos);
    const size_t end = space == std::string_view::npos ? line.size() : space;
    fields.push_back(line.substr(pos, end - pos));
    if (space == std::string_view::npos) break;
    pos = space + 1;
  }
  return fields;
}

std::string Sha256Hex(std::string_view text) {
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest.data());
  return Hex(digest.data(), digest.size());
}

bool ParseRecord(const std::vector<std::string_view>& f, StoredRecord* record) {
  return f.size() == 6 && ParseField(f[1], 10, kMaxRecordCount - 1, &record->id) &&
         ParseField(f[2], 16, 0xFFFFFFFFu, &record->attr) &&
         ParseHexString(f[3], FP_NAME_SIZE - 1, &record->name) &&
         record->name.find('\0') == std::string::npos &&
         ParseHexString(f[4], kMaxIdentityBytes, &record->owner) &&
         ParseHexString(f[5], kMaxFingerNameBytes, &record->finger) && !record->finger.empty();
}

// Parses one "name value..." line into state; false on any fault.
bool ParseLine(const std::vector<std::string_view>& f, KeyState* s, std::set<std::string>* seen,
               std::string* error) {
  const std::string name(f[0]);
  if (name != "record" && !seen->insert(name).second) {
    *error = "field repeated: " + name;
    return false;
  }
  const bool one = f.size() == 2;
  bool ok = false;
  if (name == "serial") {
    ok = one && IsValidSerial(f[1]);
    if (ok) s->serial = std::string(f[1]);
  } else if (name == "vendor") {
    ok = one && f[1].size() == 4 && ParseField(f[1], 16, 0xFFFF, &s->vendorId);
  } else if (name == "product") {
    ok = one && f[1].size() == 4 && ParseField(f[1], 16, 0xFFFF, &s->productId);
  } else if (name == "plugged") {
    ok = one && ParseField(f[1], 10, 1, &s->plugged);
  } else if (name == "enroll_count") {
    ok = one && ParseField(f[1], 10, kMaxEnrollCount, &s->enrollCount) && s->enrollCount > 0;
  } else if (name == "capture_count") {
    ok = one && ParseField(f[1], 10, kMaxEnrollCount, &s->captureCount) && s->captureCount > 0;
  } else if (name == "pin_salt") {
    ok = one && ParseHexBytes(f[1], s->pin.salt.data(), s->pin.salt.size());
  } else if (name == "pin_hash") {
    ok = one && ParseHexBytes(f[1], s->pin.hash.data(), s->pin.hash.size());
  } else if (name == "pin_iterations") {
    ok = one && ParseField(f[1], 10, kMaxPinIterations, &s->pin.iterations) &&
         s->pin.iterations >= kPinHashIterations;
  } else if (name == "pin_default") {
    ok = one && ParseField(f[1], 10, 1, &s->pinDefault);
  } else if (name == "pin_retries") {
    ok = one && ParseField(f[1], 10, kPinMaxRetries, &s->pinRetries);
  } else if (name == "admin_pin_salt") {
    ok = one && ParseHexBytes(f[1], s->adminPin.salt.data(), s->adminPin.salt.size());
  } else if (name == "admin_pin_hash") {
    ok = one && ParseHexBytes(f[1], s->adminPin.hash.data(), s->adminPin.hash.size());
  } else if (name == "admin_pin_iterations") {
    ok = one && ParseField(f[1], 10, kMaxPinIterations, &s->adminPin.iterations) &&
         s->adminPin.iterations >= kPinHashIterations;
  } else if (name == "admin_pin_default") {
    ok = one && ParseField(f[1], 10, 1, &s->adminPinDefault);
  } else if (name == "admin_pin_retries") {
    ok = one && ParseField(f[1], 10, kAdminPinMaxRetries, &s->adminPinRetries);
  } else if (name == "match_failures") {
    ok = one && ParseField(f[1], 10, kMatchFailureLimit, &s->matchFailures);
  } else if (name == "private_key") {
    if (one && f[1] == "-") {
      s->hasKeyPair = false;
      ok = true;
    } else {
      ok = one && ParseHexBytes(f[1], s->privateKey.data(), s->privateKey.size()) &&
           sm2::IsValidPrivateKey(s->privateKey) &&
           sm2::PublicKey(s->privateKey, &s->publicX, &s->publicY);
      s->hasKeyPair = ok;
    }
  } else if (name == "login_key") {
    ok = one && ParseHexBytes(f[1], s->loginPrivateKey.data(), s->loginPrivateKey.size()) &&
         sm2::IsValidPrivateKey(s->loginPrivateKey) &&
         sm2::PublicKey(s->loginPrivateKey, &s->loginPublicX, &s->loginPublicY);
    s->hasLoginKey = ok;
  } else if (name == "dev_auth_failures") {
    ok = one && ParseField(f[1], 10, kDevAuthMaxFailures, &s->devAuthFailures);
  } else if (name == "dev_auth_key") {
    ok = one && ParseHexBytes(f[1], s->devAuthKey.data(), s->devAuthKey.size());
  } else if (name == "label") {
    ok = one && ParseHexString(f[1], kMaxLabelBytes, &s->label) &&
         s->label.find('\0') == std::string::npos;
  } else if (name == "record") {
    StoredRecord record;
    ok = s->records.size() < kMaxRecordCount && ParseRecord(f, &record) &&
         (s->records.empty() || s->records.back().id < record.id);
    if (ok) s->records.push_back(std::move(record));
  } else {
    *error = "unknown field: " + name;
    return false;
  }
  if (!ok) *error = "bad value for " + name;
  return ok;
}

}  // namespace

std::string SerializeState(const KeyState& s) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vendor %04X\nproduct %04X\n", s.vendorId, s.productId);
  std::string text;
  // Room for the whole file at once: a growing string would leave freed copies of the
  // private key behind.
  text.reserve(kMaxStateFileBytes);
  text += kMagic;
  text += "\nserial " + s.serial + "\n";
  text += ids;
  text += "plugged " + std::to_string(s.plugged ? 1 : 0) + "\n";
  text += "enroll_count " + std::to_string(s.enrollCount) + "\n";
  text += "capture_count " + std::to_string(s.captureCount) + "\n";
  text += "pin_salt " + Hex(s.pin.salt.data(), s.pin.salt.size()) + "\n";
  text += "pin_hash " + Hex(s.pin.hash.data(), s.pin.hash.size()) + "\n";
  text += "pin_iterations " + std::to_string(s.pin.iterations) + "\n";
  text += "pin_default " + std::to_string(s.pinDefault ? 1 : 0) + "\n";
  text += "pin_retries " + std::to_string(s.pinRetries) + "\n";
  text += "match_failures " + std::to_string(s.matchFailures) + "\n";
  if (s.hasAdminPin) {
    text += "admin_pin_salt " + Hex(s.adminPin.salt.data(), s.adminPin.salt.size()) + "\n";
    text += "admin_pin_hash " + Hex(s.adminPin.hash.data(), s.adminPin.hash.size()) + "\n";
    text += "admin_pin_iterations " + std::to_string(s.adminPin.iterations) + "\n";
    text += "admin_pin_default " + std::to_string(s.adminPinDefault ? 1 : 0) + "\n";
    text += "admin_pin_retries " + std::to_string(s.adminPinRetries) + "\n";
  }
  text += "private_key ";
  if (s.hasKeyPair) {
    std::string key = Hex(s.privateKey.data(), s.privateKey.size());
    text += key;
    secrets::Wipe(key.data(), key.size());
  } else {
    text += "-";
  }
  text += "\n";
  if (s.hasLoginKey) {
    std::string key = Hex(s.loginPrivateKey.data(), s.loginPrivateKey.size());
    text += "login_key ";
    text += key;
    text += "\n";
    secrets::Wipe(key.data(), key.size());
  }
  if (s.devAuthFailures != 0) {
    text += "dev_auth_failures " + std::to_string(s.devAuthFailures) + "\n";
  }
  if (s.devAuthKey != KeyState::DefaultDevAuthKey()) {
    text += "dev_auth_key " + Hex(s.devAuthKey.data(), s.devAuthKey.size()) + "\n";
  }
  if (s.label != kDefaultLabel) text += "label " + HexString(s.label) + "\n";
  for (const StoredRecord& r : s.records) {
    char attr[16];
    std::snprintf(attr, sizeof attr, "%X", r.attr);
    text += "record " + std::to_string(r.id) + " " + attr + " " + HexString(r.name) + " " +
            HexString(r.owner) + " " + HexString(r.finger) + "\n";
  }
  return SignStateText(std::move(text));
}

std::string SignStateText(std::string body) {
  const std::string checksum = Sha256Hex(body);
  body += kChecksumField;
  body += checksum + "\n";
  return body;
}

bool ParseState(std::string_view text, KeyState* out, std::string* error) {
  error->clear();
  if (text.size() > kMaxStateFileBytes) {
    *error = "state file too large";
    return false;
  }
  // The checksum line is the last line; everything before it is covered.
  if (text.empty() || text.back() != '\n') {
    *error = "state file truncated";
    return false;
  }
  const size_t lastStart = text.rfind('\n', text.size() - 2);
  const size_t bodyEnd = lastStart == std::string_view::npos ? 0 : lastStart + 1;
  const std::string_view body = text.substr(0, bodyEnd);
  const std::string_view last = text.substr(bodyEnd, text.size() - 1 - bodyEnd);
  if (last.substr(0, kChecksumField.size()) != kChecksumField ||
      last.substr(kChecksumField.size()) != Sha256Hex(body)) {
    *error = "state file checksum mismatch";
    return false;
  }
  if (body.substr(0, kMagic.size() + 1) != std::string(kMagic) + "\n") {
    *error = "not a version 1 state file";
    return false;
  }

  KeyState s;
  std::set<std::string> seen;
  size_t pos = kMagic.size() + 1;
  while (pos < body.size()) {
    const size_t end = body.find('\n', pos);
    const std::vector<std::string_view> fields = SplitFields(body.substr(pos, end - pos));
    if (fields.size() > kMaxLineFields || !ParseLine(fields, &s, &seen, error)) {
      if (error->empty()) *error = "malformed line";
      return false;
    }
    pos = end + 1;
  }
  static const char* const kRequired[] = {
      "serial",        "vendor",         "product",    "plugged",        "enroll_count",
      "capture_count", "pin_salt",       "pin_hash",   "pin_iterations", "pin_default",
      "pin_retries",   "match_failures", "private_key"};
  for (const char* field : kRequired) {
    if (!seen.count(field)) {
      *error = std::string("missing field: ") + field;
      return false;
    }
  }
  // The administrator PIN is all there or, in files older than it, not at all.
  static const char* const kAdminFields[] = {"admin_pin_salt", "admin_pin_hash",
                                             "admin_pin_iterations", "admin_pin_default",
                                             "admin_pin_retries"};
  size_t adminFields = 0;
  for (const char* field : kAdminFields) adminFields += seen.count(field);
  if (adminFields != 0 && adminFields != std::size(kAdminFields)) {
    *error = "incomplete administrator PIN";
    return false;
  }
  s.hasAdminPin = adminFields != 0;
  *out = s;
  return true;
}

LoadResult LoadStateFile(const std::filesystem::path& path, KeyState* out, std::string* error,
                         std::filesystem::path* movedAside) {
  std::string text;
  text.reserve(kMaxStateFileBytes + kReadChunk);  // never moved while it grows
  WipeOnExit wipe{text};
  {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 && errno == ENOENT) return LoadResult::kMissing;
    bool readOk = fd.get() >= 0;
    char buffer[kReadChunk];
    while (readOk) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        readOk = n == 0;
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > kMaxStateFileBytes) break;  // ParseState rejects it
    }
    secrets::Wipe(buffer, sizeof buffer);
    KeyState parsed;
    if (!readOk) {
      *error = std::string("cannot read state file: ") + std::strerror(errno);
    } else if (ParseState(text, &parsed, error)) {
      // A copied or renamed file would give two keys one serial and one device name.
      if (path.filename().string() == parsed.serial + std::string(kStateFileSuffix)) {
        *out = parsed;
        return LoadResult::kOk;
      }
      *error = "the serial inside (" + parsed.serial + ") does not match the file name";
    }
  }
  SetCorruptFileAside(path, movedAside, error);
  return LoadResult::kCorrupt;
}

FolderSyncFunction SetFolderSyncForTesting(FolderSyncFunction sync) {
  return g_folderSync.exchange(sync ? sync : &::fsync);
}

bool SaveStateFile(const std::filesystem::path& path, const KeyState& state, std::string* error,
                   std::string* warning) {
  if (warning) warning->clear();
  std::string text = SerializeState(state);
  WipeOnExit wipe{text};
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      *error = std::string("cannot create ") + temp.string() + ": " + std::strerror(errno);
      return false;
    }
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = std::string("cannot write state: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
      }
      written += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0 || !fd.Close()) {
      *error = std::string("cannot sync state: ") + std::strerror(errno);
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = std::string("cannot replace state file: ") + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // From here on the new state is what a restart loads, so the save has happened:
  // a folder that cannot be synced only leaves the rename less durable.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  std::string syncError;
  for (int attempt = 0; attempt < 2; ++attempt) {
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0 && g_folderSync.load()(dirFd.get()) == 0) return true;
    syncError = std::strerror(errno);
  }
  if (warning) {
    *warning = "saved " + path.string() + " but its folder could not be synced: " + syncError;
  }
  return true;
}

}  // namespace vkey
