// The plugin's side of the age plugin protocol's transport: stanzas on standard input
// and output, phases ended by "done", and the user-facing requests of phase 2.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/age/Stanza.h"
#include "common/Secrets/SecretString.h"

namespace agep {

/// What the owner proof needs from age: show a message, ask for a secret.
class UserChannel {
 public:
  virtual ~UserChannel() = default;
  /// False when age cannot show it.
  virtual bool Message(const std::string& text) = 0;
  /// False when age cannot ask or the user gave nothing.
  virtual bool RequestSecret(const std::string& prompt, secrets::SecretString& secret) = 0;
};

class PluginIo : public UserChannel {
 public:
  PluginIo(FILE* in, FILE* out);

  /// Reads the client's commands up to its "done"; false when the input ends first or
  /// is not stanzas.
  bool ReadClientPhase(std::vector<Stanza>& commands);

  /// Sends a command of our phase and reads the client's answer; nullopt when the
  /// client is gone or answers with something that is not a stanza.
  std::optional<Stanza> Ask(const Stanza& command);
  /// Ends our phase.
  bool Done();

  bool Message(const std::string& text) override;
  bool RequestSecret(const std::string& prompt, secrets::SecretString& secret) override;

 private:
  bool Send(const Stanza& stanza);
  StanzaReader reader_;
  FILE* out_;
};

}  // namespace agep
