// identity-v1: phase 1 collects identities and the files' stanzas; phase 2 checks their
// shape, then for each file tries the identities whose key pair a stanza names, proving
// the owner once per identity and unwrapping inside the key.
//
// When age may go on to its next identity: a key that is not plugged in, or an owner who
// gave no proof, is told as a message and the file key is simply not sent. A key that
// refuses (wrong or locked PIN, another key pair, pulled out) is an error for the
// identity, and a stanza of ours that is malformed or does not unwrap is an error for
// the stanza; age stops at either.
#include <string.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/age/KeyDirectory.h"
#include "MorvaneToolForWBF/age/KeyUnwrap.h"
#include "MorvaneToolForWBF/age/OwnerProof.h"
#include "MorvaneToolForWBF/age/PluginTexts.h"
#include "MorvaneToolForWBF/age/Sm2Stanza.h"
#include "MorvaneToolForWBF/age/StateMachines.h"
#include "common/Secrets/Wipe.h"

namespace agep {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

struct FileStanza {
  size_t indexInFile;
  Sm2Stanza stanza;
};

struct FileEntry {
  bool malformed = false;
  std::vector<FileStanza> ours;
};

// One identity's key, connected and proven at most once for all files.
struct IdentitySession {
  core::AgeIdentity identity;
  CFPDev session;
  bool ready = false;
  bool unusable = false;
};

std::optional<size_t> ParseIndex(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  return value;
}

class IdentityRun {
 public:
  IdentityRun(PluginIo& io, std::chrono::milliseconds fingerWait)
      : io_(io), fingerWait_(fingerWait) {}

  bool Collect(const std::vector<Stanza>& commands, std::vector<std::string>& identityTexts) {
    std::map<size_t, size_t> stanzasPerFile;
    for (const Stanza& command : commands) {
      if (command.Type() == "add-identity" && command.args.size() == 2) {
        identityTexts.push_back(command.args[1]);
      } else if (command.Type() == "recipient-stanza" && command.args.size() >= 3) {
        const auto file = ParseIndex(command.args[1]);
        if (!file) return false;
        const size_t indexInFile = stanzasPerFile[*file]++;
        FileEntry& entry = files_[*file];
        if (command.args[2] != kSm2StanzaType) continue;  // not ours: ignored
        const Stanza stanza(std::vector<std::string>(command.args.begin() + 2, command.args.end()),
                            command.body);
        auto parsed = ParseSm2Stanza(stanza);
        if (!parsed) {
          entry.malformed = true;
          errors_.push_back(
              Stanza({"error", "stanza", command.args[1], std::to_string(indexInFile)},
                     Bytes("malformed " + std::string(kSm2StanzaType) + " stanza")));
          continue;
        }
        entry.ours.push_back({indexInFile, std::move(*parsed)});
      }
    }
    return true;
  }

  int Run(const std::vector<Stanza>& commands) {
    std::vector<std::string> identityTexts;
    if (!Collect(commands, identityTexts)) {
      return Finish({Stanza({"error", "internal"}, Bytes("a file index is not a number"))});
    }
    for (size_t i = 0; i < identityTexts.size(); ++i) {
      auto decoded = core::DecodeAgeIdentity(identityTexts[i]);
      if (!decoded) {
        identityErrors_.push_back(Stanza({"error", "identity", std::to_string(i)},
                                         Bytes("not a valid identity of this plugin")));
        continue;
      }
      auto session = std::make_unique<IdentitySession>();
      session->identity = std::move(*decoded);
      identities_.push_back(std::move(session));
    }
    // Invalid identities stop everything before any key is asked.
    if (!identityErrors_.empty()) return Finish(identityErrors_);
    for (const Stanza& error : errors_) {
      if (!io_.Ask(error)) return 1;
    }
    for (auto& [file, entry] : files_) {
      if (entry.malformed || entry.ours.empty()) continue;
      if (!UnwrapFile(file, entry)) return 1;
    }
    return io_.Done() ? 0 : 1;
  }

 private:
  int Finish(const std::vector<Stanza>& errors) {
    for (const Stanza& error : errors) {
      if (!io_.Ask(error)) return 1;
    }
    return io_.Done() ? 0 : 1;
  }

  bool SendIdentityError(size_t index, const std::string& why) {
    identities_[index]->unusable = true;
    return io_.Ask(Stanza({"error", "identity", std::to_string(index)}, Bytes(why))).has_value();
  }

  // Connects and proves the owner; false only when the client is gone.
  bool Prepare(size_t index) {
    IdentitySession& s = *identities_[index];
    const std::string& serial = s.identity.serial;
    if (ConnectBySerial(s.session, serial) != SAR_OK) {
      s.unusable = true;
      io_.Message(text::NotPlugged(serial));
      return true;
    }
    core::CompressedPoint point{};
    if (ReadPublicPoint(s.session, point) != SAR_OK) {
      return SendIdentityError(index, text::NoKeyPair(serial));
    }
    if (KeyTagOf(point) != s.identity.keyTag) {
      return SendIdentityError(index, text::OtherKeyPair(serial));
    }
    OwnerProof proof(s.session, io_, serial, fingerWait_);
    const ProofResult result = proof.Run(s.identity.first);
    if (result.outcome == ProofOutcome::Refused) return SendIdentityError(index, result.reason);
    if (result.outcome == ProofOutcome::NotGiven) {
      s.unusable = true;
      io_.Message(result.reason);
      return true;
    }
    s.ready = true;
    return true;
  }

  bool UnwrapFile(size_t file, const FileEntry& entry) {
    for (size_t index = 0; index < identities_.size(); ++index) {
      IdentitySession& s = *identities_[index];
      for (const FileStanza& candidate : entry.ours) {
        if (candidate.stanza.tag != s.identity.keyTag || s.unusable) continue;
        if (!s.ready && !Prepare(index)) return false;
        if (!s.ready) break;
        FileKey fileKey{};
        const ULONG rc = UnwrapFileKey(s.session, candidate.stanza, fileKey);
        if (rc == SAR_OK) {
          const bool sent = io_.Ask(Stanza({"file-key", std::to_string(file)},
                                           std::vector<uint8_t>(fileKey.begin(), fileKey.end())))
                                .has_value();
          secrets::Wipe(fileKey.data(), fileKey.size());
          return sent;
        }
        if (!IsPlugged(s.identity.serial)) {
          return SendIdentityError(index, text::Removed(s.identity.serial));
        }
        return io_
            .Ask(Stanza(
                {"error", "stanza", std::to_string(file), std::to_string(candidate.indexInFile)},
                Bytes(text::UnwrapFailed(s.identity.serial))))
            .has_value();
      }
    }
    return true;
  }

  PluginIo& io_;
  std::chrono::milliseconds fingerWait_;
  std::map<size_t, FileEntry> files_;
  std::vector<Stanza> errors_;
  std::vector<Stanza> identityErrors_;
  std::vector<std::unique_ptr<IdentitySession>> identities_;
};

}  // namespace

int RunIdentityV1(PluginIo& io, std::chrono::milliseconds fingerWait) {
  std::vector<Stanza> commands;
  if (!io.ReadClientPhase(commands)) return 1;
  IdentityRun run(io, fingerWait);
  return run.Run(commands);
}

}  // namespace agep
