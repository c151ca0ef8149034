// recipient-v1: phase 1 collects recipients, identities and file keys; phase 2 reports
// every recipient that cannot be wrapped to, or else sends all stanzas.

#include <string>
#include <vector>

#include "MorvaneToolForWBF/age/HostWrap.h"
#include "MorvaneToolForWBF/age/KeyDirectory.h"
#include "MorvaneToolForWBF/age/PluginTexts.h"
#include "MorvaneToolForWBF/age/StateMachines.h"
#include "common/Secrets/Wipe.h"

namespace agep {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The public key of the plugged key an identity names; empty with a reason otherwise.
std::optional<core::CompressedPoint> PointOfIdentity(const std::string& text, std::string& why) {
  const auto identity = core::DecodeAgeIdentity(text);
  if (!identity) {
    why = "not an identity of this plugin";
    return std::nullopt;
  }
  CFPDev session;
  if (ConnectBySerial(session, identity->serial) != SAR_OK) {
    why = text::NotPlugged(identity->serial);
    return std::nullopt;
  }
  core::CompressedPoint point{};
  if (ReadPublicPoint(session, point) != SAR_OK) {
    why = text::NoKeyPair(identity->serial);
    return std::nullopt;
  }
  if (KeyTagOf(point) != identity->keyTag) {
    why = "the key " + identity->serial + " holds another key pair than this identity names";
    return std::nullopt;
  }
  return point;
}

}  // namespace

int RunRecipientV1(PluginIo& io) {
  std::vector<Stanza> commands;
  if (!io.ReadClientPhase(commands)) return 1;

  std::vector<core::CompressedPoint> points;
  std::vector<FileKey> fileKeys;
  std::vector<Stanza> errors;
  size_t recipientIndex = 0;
  size_t identityIndex = 0;
  for (const Stanza& command : commands) {
    if (command.Type() == "add-recipient" && command.args.size() == 2) {
      const auto point = core::DecodeAgeRecipient(command.args[1]);
      if (!point || !IsSm2Point(*point)) {
        errors.push_back(Stanza({"error", "recipient", std::to_string(recipientIndex)},
                                Bytes("not a valid recipient of this plugin")));
      } else {
        points.push_back(*point);
      }
      ++recipientIndex;
    } else if (command.Type() == "add-identity" && command.args.size() == 2) {
      std::string why;
      const auto point = PointOfIdentity(command.args[1], why);
      if (!point) {
        errors.push_back(Stanza({"error", "identity", std::to_string(identityIndex)}, Bytes(why)));
      } else {
        points.push_back(*point);
      }
      ++identityIndex;
    } else if (command.Type() == "wrap-file-key") {
      if (command.body.size() != kFileKeySize) {
        errors.push_back(Stanza({"error", "internal"}, Bytes("a file key is not 16 bytes")));
        continue;
      }
      FileKey key{};
      for (size_t i = 0; i < key.size(); ++i) key[i] = command.body[i];
      fileKeys.push_back(key);
    }
    // Anything else (labels, grease) asks nothing of us.
  }

  // Nothing is sent unless every file key wraps to every recipient.
  std::vector<Stanza> stanzas;
  for (size_t file = 0; file < fileKeys.size() && errors.empty(); ++file) {
    for (const core::CompressedPoint& point : points) {
      std::string why;
      auto stanza = WrapFileKey(point, fileKeys[file], why);
      if (!stanza) {
        errors.push_back(Stanza({"error", "internal"}, Bytes(why)));
        break;
      }
      stanza->args.insert(stanza->args.begin(), {"recipient-stanza", std::to_string(file)});
      stanzas.push_back(std::move(*stanza));
    }
  }
  for (FileKey& key : fileKeys) secrets::Wipe(key.data(), key.size());

  const std::vector<Stanza>& toSend = errors.empty() ? stanzas : errors;
  for (const Stanza& stanza : toSend) {
    if (!io.Ask(stanza)) return 1;
  }
  return io.Done() ? 0 : 1;
}

}  // namespace agep
