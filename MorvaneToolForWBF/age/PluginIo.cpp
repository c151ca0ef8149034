#include "MorvaneToolForWBF/age/PluginIo.h"

#include "common/Secrets/Wipe.h"

namespace agep {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

PluginIo::PluginIo(FILE* in, FILE* out) : reader_(LinesFrom(in)), out_(out) {}

bool PluginIo::ReadClientPhase(std::vector<Stanza>& commands) {
  while (true) {
    Stanza stanza;
    if (reader_.Read(stanza) != StanzaReader::Result::Ok) return false;
    if (stanza.Type() == "done") return true;
    commands.push_back(std::move(stanza));
  }
}

bool PluginIo::Send(const Stanza& stanza) {
  std::string text = FormatStanza(stanza);
  const bool sent =
      std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0;
  if (!text.empty()) secrets::Wipe(text.data(), text.size());
  return sent;
}

std::optional<Stanza> PluginIo::Ask(const Stanza& command) {
  if (!Send(command)) return std::nullopt;
  Stanza answer;
  if (reader_.Read(answer) != StanzaReader::Result::Ok) return std::nullopt;
  return answer;
}

bool PluginIo::Done() {
  return Send(Stanza({"done"}));
}

bool PluginIo::Message(const std::string& text) {
  const auto answer = Ask(Stanza({"msg"}, Bytes(text)));
  return answer && answer->Type() == "ok";
}

bool PluginIo::RequestSecret(const std::string& prompt, secrets::SecretString& secret) {
  auto answer = Ask(Stanza({"request-secret"}, Bytes(prompt)));
  if (!answer || answer->Type() != "ok" || answer->body.empty()) return false;
  secret.clear();
  secret.append(
      std::string_view(reinterpret_cast<const char*>(answer->body.data()), answer->body.size()));
  return true;
}

}  // namespace agep
