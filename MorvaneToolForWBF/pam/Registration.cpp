/*
 * Converts between the text of a registration file and its entries, and looks entries up. Parsing
 * walks the text line by line, splits each into views, checks every field and copies it into an
 * entry only then; the first bad line discards all entries gathered so far. Formatting applies the
 * same user and serial checks as parsing, so a name that the parser would refuse is not written.
 */
#include "MorvaneToolForWBF/pam/Registration.h"

#include <algorithm>

namespace pam_morvane {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A field: printable ASCII without blanks; what a user name or serial may hold.
bool IsFieldText(std::string_view s, size_t maxBytes) {
  if (s.empty() || s.size() > maxBytes) return false;
  // '#' is barred everywhere in the field, so a written line cannot turn into a comment line.
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7F && c != '#'; });
}

bool IsSerial(std::string_view s) {
  if (s.empty() || s.size() > kMaxSerial) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects 130 hex digits for 65 bytes; the pair "4b" gives 4 << 4 | 11 = 75. On failure key may be
// partly overwritten, so the caller must drop it.
bool ParseKey(std::string_view hex, LoginPublicKey* key) {
  if (hex.size() != key->size() * 2) return false;
  for (size_t i = 0; i < key->size(); ++i) {
    const int hi = HexDigit(hex[2 * i]);
    const int lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    (*key)[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return (*key)[0] == 0x04;  // an uncompressed point
}

// Runs of blanks count as one separator and no field is ever empty. The results are views into
// line and live only as long as the text behind it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) break;
    size_t end = pos;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

}  // namespace

ParsedRegistrations ParseRegistrations(std::string_view text) {
  ParsedRegistrations out;
  if (text.size() > kMaxRegistrationBytes) {
    out.error = "the file is larger than 1 MiB";
    return out;
  }
  size_t number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // Counts blank and comment lines too, so the number in an error matches what an editor shows.
    ++number;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // On a last line without a newline this passes text.size(), which ends the loop.
    pos = end + 1;
    // Clearing the entries keeps a caller from using the lines before the bad one; the non-empty
    // error marks the refusal.
    const auto refuse = [&](const char* why) {
      out.entries.clear();
      out.error = "line " + std::to_string(number) + ": " + why;
      return out;
    };
    // The longest valid line with single blanks needs 256 + 1 + 32 + 1 + 130 = 420 bytes, so the
    // limit leaves room for extra blanks.
    if (line.size() > kMaxRegistrationLine) return refuse("longer than 1024 bytes");
    // '\r' is not a blank here, so a CRLF ending would otherwise stick to the key and break its
    // length check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = Fields(line);
    // A comment may be indented, but '#' after the fields does not start one: it adds a field and
    // the line is refused.
    if (f.empty() || f[0].front() == '#') continue;
    if (f.size() != 3) return refuse("not three fields: user, serial, login key");
    Registration entry;
    if (!IsFieldText(f[0], kMaxUserName)) return refuse("not a user name");
    if (!IsSerial(f[1])) return refuse("not a key serial");
    if (!ParseKey(f[2], &entry.key)) return refuse("not a login key (04 and 128 hex digits)");
    entry.user = f[0];
    entry.serial = f[1];
    // Uses the lookup's own matching, so two lines whose serials differ only in letter case are
    // duplicates.
    if (FindRegistration(out.entries, entry.user, entry.serial)) {
      return refuse("the user and key are registered twice");
    }
    out.entries.push_back(std::move(entry));
  }
  return out;
}

std::string FormatRegistration(std::string_view user, std::string_view serial,
                               const LoginPublicKey& key) {
  if (!IsFieldText(user, kMaxUserName) || !IsSerial(serial)) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line;
  line.append(user).append(" ").append(serial).append(" ");
  for (const uint8_t b : key) {
    line += kDigits[b >> 4];
    line += kDigits[b & 0xF];
  }
  line += '\n';
  return line;
}

LoginPublicKey FromCoordinates(const std::array<uint8_t, 64>& xy) {
  LoginPublicKey key{};
  key[0] = 0x04;
  // X and Y fill bytes 1 to 64, behind the 0x04 marker.
  std::copy(xy.begin(), xy.end(), key.begin() + 1);
  return key;
}

// Returns a copy, so the result outlives entries. The user name must match exactly, letter case
// included.
std::optional<Registration> FindRegistration(const std::vector<Registration>& entries,
                                             std::string_view user, std::string_view serial) {
  for (const Registration& e : entries) {
    // Serials are compared without letter case, as the key resolves them.
    if (e.user == user && e.serial.size() == serial.size() &&
        std::equal(e.serial.begin(), e.serial.end(), serial.begin(),
                   [](char a, char b) { return (a | 0x20) == (b | 0x20); })) {
      return e;
    }
  }
  return std::nullopt;
}

}  // namespace pam_morvane
