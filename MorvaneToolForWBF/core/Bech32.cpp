#include "MorvaneToolForWBF/core/Bech32.h"

#include <array>

namespace core {

namespace {

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
// Far above any name of ours; it only keeps a hostile argument from costing much.
constexpr size_t kMaxTextLength = 1024;

uint32_t Polymod(const std::vector<uint8_t>& values) {
  constexpr std::array<uint32_t, 5> kGenerator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                  0x2a1462b3};
  uint32_t checksum = 1;
  for (uint8_t value : values) {
    const uint32_t top = checksum >> 25;
    checksum = ((checksum & 0x1ffffff) << 5) ^ value;
    for (size_t i = 0; i < kGenerator.size(); ++i) {
      if ((top >> i) & 1) checksum ^= kGenerator[i];
    }
  }
  return checksum;
}

std::vector<uint8_t> ExpandHrp(const std::string& hrp) {
  std::vector<uint8_t> out;
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) >> 5);
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) & 31);
  return out;
}

// Regroups bits; `pad` adds zero bits at the end, otherwise leftover bits must be
// fewer than `from` and zero.
std::optional<std::vector<uint8_t>> ConvertBits(const std::vector<uint8_t>& in, int from, int to,
                                                bool pad) {
  uint32_t accumulator = 0;
  int bits = 0;
  std::vector<uint8_t> out;
  const uint32_t mask = (1u << to) - 1;
  for (uint8_t value : in) {
    accumulator = (accumulator << from) | value;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push_back(static_cast<uint8_t>((accumulator >> bits) & mask));
    }
  }
  if (pad) {
    if (bits > 0) out.push_back(static_cast<uint8_t>((accumulator << (to - bits)) & mask));
  } else if (bits >= from || ((accumulator << (to - bits)) & mask) != 0) {
    return std::nullopt;
  }
  return out;
}

char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// 0 lower, 1 upper, 2 mixed; characters without case do not count.
int CaseOf(const std::string& text) {
  bool lower = false;
  bool upper = false;
  for (char c : text) {
    lower |= c >= 'a' && c <= 'z';
    upper |= c >= 'A' && c <= 'Z';
  }
  return lower && upper ? 2 : (upper ? 1 : 0);
}

}  // namespace

std::string Bech32Encode(const std::string& hrp, const std::vector<uint8_t>& bytes) {
  if (hrp.empty()) return {};
  for (char c : hrp) {
    if (c < 33 || c > 126) return {};
  }
  const int letterCase = CaseOf(hrp);
  if (letterCase == 2) return {};
  std::string lowerHrp;
  for (char c : hrp) lowerHrp += ToLower(c);

  const std::vector<uint8_t> values = *ConvertBits(bytes, 8, 5, true);
  std::vector<uint8_t> checked = ExpandHrp(lowerHrp);
  checked.insert(checked.end(), values.begin(), values.end());
  checked.insert(checked.end(), 6, 0);
  const uint32_t checksum = Polymod(checked) ^ 1;

  std::string out = lowerHrp + "1";
  for (uint8_t v : values) out += kCharset[v];
  for (int i = 0; i < 6; ++i) out += kCharset[(checksum >> (5 * (5 - i))) & 31];
  if (letterCase == 1) {
    for (char& c : out) c = ToUpper(c);
  }
  return out;
}

std::optional<Bech32Data> Bech32Decode(const std::string& text) {
  if (text.size() > kMaxTextLength || CaseOf(text) == 2) return std::nullopt;
  std::string lower;
  for (char c : text) {
    if (c < 33 || c > 126) return std::nullopt;
    lower += ToLower(c);
  }
  const size_t separator = lower.rfind('1');
  if (separator == std::string::npos || separator == 0 || separator + 7 > lower.size()) {
    return std::nullopt;
  }
  Bech32Data result;
  result.hrp = lower.substr(0, separator);
  std::vector<uint8_t> values;
  for (size_t i = separator + 1; i < lower.size(); ++i) {
    const char* found = nullptr;
    for (const char* p = kCharset; *p != '\0'; ++p) {
      if (*p == lower[i]) found = p;
    }
    if (found == nullptr) return std::nullopt;
    values.push_back(static_cast<uint8_t>(found - kCharset));
  }
  std::vector<uint8_t> checked = ExpandHrp(result.hrp);
  checked.insert(checked.end(), values.begin(), values.end());
  if (Polymod(checked) != 1) return std::nullopt;
  values.resize(values.size() - 6);
  auto bytes = ConvertBits(values, 5, 8, false);
  if (!bytes) return std::nullopt;
  result.bytes = std::move(*bytes);
  return result;
}

}  // namespace core
