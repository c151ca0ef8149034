#include "vkey/cli/Output.h"

#include <cstdio>
#include <sstream>

#include "common/Dev/SkfApi.h"
#include "vkey/client/Client.h"

namespace vkey::cli {

namespace {

std::string hex(uint32_t v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", width, v);
  return buf;
}

std::string attrText(const proto::RecordInfo& r) {
  std::string out;
  if (r.attr & FP_ATTR_CRYPTO) out += "crypto";
  if (r.attr & FP_ATTR_WBF) {
    if (!out.empty()) out += ", ";
    out += "system login (owner " + r.owner + ", sub-factor " + std::to_string(r.subFactor) + ")";
  }
  if (out.empty()) out = "not bound";
  return out + " [attr 0x" + hex(r.attr, 1) + "]";
}

std::string enrollmentJson(const proto::EnrollmentInfo& e) {
  return std::string("{\"running\":") + (e.running ? "true" : "false") +
         ",\"id\":" + std::to_string(e.id) + ",\"accepted\":" + std::to_string(e.accepted) + "}";
}

}  // namespace

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00" + hex(c, 2);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string statusText(const std::vector<proto::KeyStatus>& keys) {
  if (keys.empty()) return "No keys. Make one with: vkey new\n";
  std::ostringstream out;
  for (const proto::KeyStatus& k : keys) {
    out << "Key " << k.key.serial << "  VID " << hex(k.key.vendorId, 4) << " PID "
        << hex(k.key.productId, 4) << "  " << (k.key.plugged ? "plugged in" : "unplugged") << "\n";
    out << "  device:    " << k.key.interfaceName << "\n";
    out << "  PIN:       " << (k.pinDefault ? "factory default" : "changed") << ", "
        << k.pinRemaining << " of " << k.pinMaxRetries << " tries left"
        << (k.pinRemaining == 0 ? " (locked)" : "") << "\n";
    out << "  key pair:  "
        << (k.hasKeyPair ? "present, public key " + k.publicKeyFingerprint : std::string("none"))
        << "\n";
    out << "  enrolment: " << k.fp.enrollCount << " touches, " << k.captureCount
        << " captures for system login\n";
    out << "  sensor:    "
        << (k.fingerOnSensor.empty() ? std::string("no finger")
                                     : "finger \"" + k.fingerOnSensor + "\" resting")
        << "\n";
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
      out << "    " << r.id << "  \"" << r.name << "\"  " << attrText(r) << "\n";
    }
  }
  return out.str();
}

std::string statusJson(const std::vector<proto::KeyStatus>& keys) {
  std::ostringstream out;
  out << "{\"keys\":[";
  for (size_t i = 0; i < keys.size(); ++i) {
    const proto::KeyStatus& k = keys[i];
    if (i) out << ",";
    out << "{\"serial\":" << jsonString(k.key.serial) << ",\"vendorId\":\""
        << hex(k.key.vendorId, 4) << "\",\"productId\":\"" << hex(k.key.productId, 4)
        << "\",\"plugged\":" << (k.key.plugged ? "true" : "false")
        << ",\"deviceInterfaceName\":" << jsonString(k.key.interfaceName)
        << ",\"deviceInstanceId\":" << jsonString(k.key.deviceInstanceId)
        << ",\"pinDefault\":" << (k.pinDefault ? "true" : "false")
        << ",\"pinRetriesLeft\":" << k.pinRemaining << ",\"pinMaxRetries\":" << k.pinMaxRetries
        << ",\"hasKeyPair\":" << (k.hasKeyPair ? "true" : "false")
        << ",\"publicKeyFingerprint\":" << jsonString(k.publicKeyFingerprint)
        << ",\"enrollCount\":" << k.fp.enrollCount << ",\"maxCount\":" << k.fp.maxCount
        << ",\"captureCount\":" << k.captureCount
        << ",\"fingerOnSensor\":" << jsonString(k.fingerOnSensor)
        << ",\"registering\":" << enrollmentJson(k.registering)
        << ",\"capturing\":" << enrollmentJson(k.capturing)
        << ",\"sensorWaiters\":" << k.sensorWaiters << ",\"records\":[";
    for (size_t j = 0; j < k.fp.records.size(); ++j) {
      const proto::RecordInfo& r = k.fp.records[j];
      if (j) out << ",";
      out << "{\"id\":" << r.id << ",\"name\":" << jsonString(r.name) << ",\"attr\":" << r.attr
          << ",\"owner\":" << jsonString(r.owner) << ",\"subFactor\":" << unsigned(r.subFactor)
          << "}";
    }
    out << "]}";
  }
  out << "]}\n";
  return out.str();
}

std::string errorText(uint32_t code, const std::string& serial, const std::string& socketPath) {
  switch (code) {
    case client::kNoDaemon:
      return "cannot reach vkeyd at " + socketPath + " (and could not start it)";
    case SAR_INVALIDPARAMERR:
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
      return "the key answered error 0x" + hex(code, 8);
  }
}

}  // namespace vkey::cli
