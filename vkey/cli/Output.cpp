/*
 * Formats what the vkey command prints, as text for people or JSON for scripts. The functions work
 * only on data already fetched and return strings; printing is left to the caller. The status text
 * passes serials, record names, owners and fingers through printable(), while the JSON forms hand
 * raw strings to the library and share dump() for one encoding policy. Failures have two parts:
 * errorText() words a code, and failureJson() wraps a code and a text.
 */
#include "vkey/cli/Output.h"

#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"

namespace vkey::cli {

namespace {

// `width` is a minimum, padded with zeros: hex(0x1A, 4) gives "001A", while hex(0x12, 1) still
// gives "12". A 32-bit value needs at most 8 digits, so the buffer holds any width up to 15.
std::string hex(uint32_t v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", width, v);
  return buf;
}

// Length of the UTF-8 sequence at `i` (2 to 4), or 0 when the bytes there are not one.
size_t utf8SequenceLength(const std::string& s, size_t i) {
  // Going through unsigned char matters: where char is signed, bytes from 0x80 up would be
  // negative and fail the range tests.
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t length = 0;
  // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is refused before its later bytes are read.
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  // The second byte alone decides these cases: E0 80 is overlong, ED A0 starts the surrogate
  // U+D800, and F4 90 would be U+110000.
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) ||
      (b0 == 0xF4 && b1 > 0x8F))
    return 0;
  return length;
}

// Names, fingers and owners are bytes someone chose: control characters (C0, DEL, C1)
// and bytes that are not UTF-8 are shown as escapes, so that they cannot drive the
// terminal; a backslash is doubled to keep the escapes unambiguous.
std::string printable(const std::string& s) {
  // "\\xHH" for a byte, "\\u00HH" for a C1 control.
  const auto escape = [](bool controlC1, unsigned char value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, controlC1 ? "\\u%04x" : "\\x%02x", value);
    return std::string(buf);
  };
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x80) {
      // A tab comes out as "\x09" and DEL as "\x7f"; other ASCII passes unchanged.
      out += (c < 0x20 || c == 0x7F) ? escape(false, c) : std::string(1, static_cast<char>(c));
      ++i;
    } else if (const size_t length = utf8SequenceLength(s, i); length == 0) {
      // Only the one bad byte is consumed, so the scan picks up again at the next: C3 41 becomes
      // "\xc3" followed by "A".
      out += escape(false, c);
      ++i;
    } else if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      out += escape(true, static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      out.append(s, i, length);
      i += length;
    }
  }
  return out;
}

// The two flags are tested independently, so a record with both reads "crypto, system login
// (...)". Other bits add no words but still show in the raw value at the end.
std::string attrText(const proto::RecordInfo& r) {
  std::string out;
  if (r.attr & FP_ATTR_CRYPTO) out += "crypto";
  if (r.attr & FP_ATTR_WBF) {
    if (!out.empty()) out += ", ";
    out += "system login (owner " + printable(r.owner) + ", sub-factor " +
           std::to_string(r.subFactor) + ")";
  }
  if (out.empty()) out = "not bound";
  return out + " [attr 0x" + hex(r.attr, 1) + "]";
}

// Keys keep the order scripts and people have always seen; names on a key are raw
// bytes, so text that is not UTF-8 is replaced rather than refused.
using Json = nlohmann::ordered_json;

std::string dump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Serves both registering and capturing; `id` is a record number in the first and a sub-factor in
// the second, as the status text labels them.
Json enrollmentJson(const proto::EnrollmentInfo& e) {
  return {{"running", e.running}, {"id", e.id}, {"accepted", e.accepted}};
}

Json recordJson(const proto::RecordInfo& r) {
  return {{"id", r.id},
          {"name", r.name},
          {"attr", r.attr},
          {"owner", r.owner},
          {"subFactor", unsigned(r.subFactor)}};
}

Json keyJson(const proto::KeyStatus& k) {
  // Started as an array so that a key without records gives [] and not null.
  Json records = Json::array();
  for (const proto::RecordInfo& r : k.fp.records) records.push_back(recordJson(r));
  return {{"serial", k.key.serial},
          {"vendorId", hex(k.key.vendorId, 4)},
          {"productId", hex(k.key.productId, 4)},
          {"plugged", k.key.plugged},
          {"deviceInterfaceName", k.key.interfaceName},
          {"deviceInstanceId", k.key.deviceInstanceId},
          {"pinDefault", k.pinDefault},
          {"pinRetriesLeft", k.pinRemaining},
          {"pinMaxRetries", k.pinMaxRetries},
          {"adminPinDefault", k.adminPinDefault},
          {"adminPinRetriesLeft", k.adminPinRemaining},
          {"adminPinMaxRetries", k.adminPinMaxRetries},
          {"hasKeyPair", k.hasKeyPair},
          {"publicKeyFingerprint", k.publicKeyFingerprint},
          {"enrollCount", k.fp.enrollCount},
          {"maxCount", k.fp.maxCount},
          {"captureCount", k.captureCount},
          {"fingerOnSensor", k.fingerOnSensor},
          {"registering", enrollmentJson(k.registering)},
          {"capturing", enrollmentJson(k.capturing)},
          {"sensorWaiters", k.sensorWaiters},
          {"records", std::move(records)}};
}

}  // namespace

std::string statusText(const std::vector<proto::KeyStatus>& keys) {
  if (keys.empty()) return "No keys. Make one with: vkey new\n";
  std::ostringstream out;
  for (const proto::KeyStatus& k : keys) {
    out << "Key " << printable(k.key.serial) << "  VID " << hex(k.key.vendorId, 4) << " PID "
        << hex(k.key.productId, 4) << "  " << (k.key.plugged ? "plugged in" : "unplugged") << "\n";
    out << "  device:    " << printable(k.key.interfaceName) << "\n";
    // Zero tries left is what marks a PIN as locked; there is no separate flag.
    out << "  PIN:       " << (k.pinDefault ? "factory default" : "changed") << ", "
        << k.pinRemaining << " of " << k.pinMaxRetries << " tries left"
        << (k.pinRemaining == 0 ? " (locked)" : "") << "\n";
    out << "  admin PIN: " << (k.adminPinDefault ? "factory default" : "changed") << ", "
        << k.adminPinRemaining << " of " << k.adminPinMaxRetries << " tries left"
        << (k.adminPinRemaining == 0 ? " (locked)" : "") << "\n";
    out << "  key pair:  "
        << (k.hasKeyPair ? "present, public key " + k.publicKeyFingerprint : std::string("none"))
        << "\n";
    out << "  enrolment: " << k.fp.enrollCount << " touches, " << k.captureCount
        << " captures for system login\n";
    out << "  sensor:    "
        << (k.fingerOnSensor.empty() ? std::string("no finger")
                                     : "finger \"" + printable(k.fingerOnSensor) + "\" resting")
        << "\n";
    // Progress lines appear only while the operation runs. Enrolling counts towards enrollCount
    // and capturing towards captureCount, so the two totals must not be swapped.
    if (k.registering.running) {
      out << "  enrolling: record " << k.registering.id << ", " << k.registering.accepted << " of "
          << k.fp.enrollCount << " touches\n";
    }
    if (k.capturing.running) {
      out << "  capturing: sub-factor " << k.capturing.id << ", " << k.capturing.accepted << " of "
          << k.captureCount << " captures\n";
    }
    if (k.sensorWaiters > 0) {
      out << "  waiting:   " << k.sensorWaiters << " call(s) wait for a touch\n";
    }
    out << "  records:   " << k.fp.records.size() << " of " << k.fp.maxCount << "\n";
    for (const proto::RecordInfo& r : k.fp.records) {
      out << "    " << r.id << "  \"" << printable(r.name) << "\"  " << attrText(r) << "\n";
    }
  }
  return out.str();
}

// `daemon` may be null; the "daemon" member is then left out, so the list of keys stands alone.
std::string statusJson(const std::vector<proto::KeyStatus>& keys, const DaemonInfo* daemon) {
  Json list = Json::array();
  for (const proto::KeyStatus& k : keys) list.push_back(keyJson(k));
  Json out = {{"keys", std::move(list)}};
  if (daemon) {
    out["daemon"] = {{"machine", daemon->mode == proto::DaemonMode::Machine},
                     {"socket", daemon->socketPath},
                     {"control", daemon->control}};
  }
  return dump(out);
}

std::string daemonText(const DaemonInfo& daemon) {
  std::string out = daemon.mode == proto::DaemonMode::Machine
                        ? "Daemon: the machine's vkeyd at " + printable(daemon.socketPath) + "\n"
                        : "Daemon: this user's vkeyd at " + printable(daemon.socketPath) + "\n";
  // Explains why a finger may be missing from the status when the connection is not to the control
  // socket.
  if (!daemon.control) {
    out += "Sensor: not shown (only the control socket shows the finger resting on it)\n";
  }
  return out;
}

std::string okJson(const std::string& serial) {
  Json j = {{"ok", true}};
  // An empty serial is left out, giving just {"ok":true}.
  if (!serial.empty()) j["serial"] = serial;
  return dump(j);
}

std::string failureJson(uint32_t code, const std::string& text) {
  // The code is written as a decimal number, while errorText() shows unknown codes in hex.
  return dump({{"ok", false}, {"code", code}, {"error", text}});
}

// Client, protocol and SAR_ codes share one number space here, so a new code must differ from
// every case already listed.
std::string errorText(uint32_t code, const std::string& serial, const std::string& socketPath) {
  switch (code) {
    case client::kNoDaemon:
      return "cannot reach vkeyd at " + socketPath + " (and could not start it)";
    case proto::kNotOnThisSocket:
      return "vkeyd at " + socketPath + " serves this only on its control socket";
    case SAR_INVALIDPARAMERR:
      // The same code is worded by whether the request named a key: with a serial the likely cause
      // is an unknown key, without one only the refusal can be reported.
      return serial.empty() ? "the daemon refused the request"
                            : "no key with serial \"" + serial + "\" (see: vkey status)";
    case SAR_DEVICE_REMOVED:
      return serial.empty() ? "no key is plugged in (see: vkey status, vkey plug SERIAL)"
                            : "key " + serial + " is not plugged in (vkey plug " + serial + ")";
    case SAR_WRITEFILEERR:
      return "the key's state could not be saved";
    case SAR_FILE_ALREADY_EXIST:
      return "a key with that serial exists already";
    case SAR_NO_ROOM:
      return "vkeyd already hosts " + std::to_string(proto::kMaxKeys) +
             " keys, the most it can serve; no new key was made";
    default:
      // Eight digits show the full 32-bit code, so 5 reads 0x00000005.
      return "the key answered error 0x" + hex(code, 8);
  }
}

}  // namespace vkey::cli
