#include "MorvaneToolForWBF/age/Stanza.h"

#include <memory>

#include "MorvaneToolForWBF/age/Base64.h"
#include "common/Secrets/Wipe.h"

namespace agep {

namespace {

constexpr size_t kLineColumns = 64;
// The protocol's bodies are keys, PINs and messages; anything near this is not ours.
constexpr size_t kMaxBody = 1 << 20;
constexpr size_t kMaxArgs = 64;

void Wipe(std::string& text) {
  if (!text.empty()) secrets::Wipe(text.data(), text.size());
  text.clear();
}

bool IsArgument(std::string_view arg) {
  if (arg.empty()) return false;
  for (char c : arg) {
    if (c < 33 || c > 126) return false;
  }
  return true;
}

}  // namespace

Stanza::~Stanza() {
  if (!body.empty()) secrets::Wipe(body.data(), body.size());
}

std::string FormatStanza(const Stanza& stanza) {
  std::string out = "->";
  for (const std::string& arg : stanza.args) out += " " + arg;
  out += "\n";
  const std::string encoded = Base64Encode(stanza.body);
  size_t at = 0;
  for (; encoded.size() - at >= kLineColumns; at += kLineColumns) {
    out.append(encoded, at, kLineColumns);
    out += "\n";
  }
  out.append(encoded, at, std::string::npos);
  out += "\n";
  return out;
}

bool StanzaReader::NextLine(std::string& line) {
  return source_(line);
}

StanzaReader::Result StanzaReader::Read(Stanza& out) {
  out.args.clear();
  out.body.clear();
  std::string line;
  if (!NextLine(line)) return Result::End;
  if (line.size() < 3 || line.compare(0, 3, "-> ") != 0) return Result::Malformed;
  size_t start = 3;
  while (true) {
    const size_t space = line.find(' ', start);
    const std::string_view arg =
        std::string_view(line).substr(start, space == std::string::npos ? space : space - start);
    if (!IsArgument(arg) || out.args.size() == kMaxArgs) return Result::Malformed;
    out.args.emplace_back(arg);
    if (space == std::string::npos) break;
    start = space + 1;
  }

  while (true) {
    if (!NextLine(line)) return Result::Malformed;
    if (line.size() > kLineColumns) {
      Wipe(line);
      return Result::Malformed;
    }
    auto bytes = Base64Decode(line);
    const bool last = line.size() < kLineColumns;
    Wipe(line);
    if (!bytes || out.body.size() + bytes->size() > kMaxBody) return Result::Malformed;
    out.body.insert(out.body.end(), bytes->begin(), bytes->end());
    if (!bytes->empty()) secrets::Wipe(bytes->data(), bytes->size());
    if (last) return Result::Ok;
  }
}

StanzaReader::LineSource LinesFrom(FILE* stream, size_t maxLine) {
  return [stream, maxLine](std::string& line) {
    Wipe(line);
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') {
      if (line.size() == maxLine) return false;
      line += static_cast<char>(c);
    }
    return c == '\n';
  };
}

StanzaReader::LineSource LinesFrom(std::string_view text) {
  auto rest = std::make_shared<std::string_view>(text);
  return [rest](std::string& line) {
    if (rest->empty()) return false;
    const size_t end = rest->find('\n');
    if (end == std::string_view::npos) return false;  // a line must end
    line.assign(rest->substr(0, end));
    rest->remove_prefix(end + 1);
    return true;
  };
}

}  // namespace agep
