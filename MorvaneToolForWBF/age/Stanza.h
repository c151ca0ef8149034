// age stanzas, the unit of the plugin protocol and of the file header:
//
//   -> TYPE ARG...          one line, arguments of printable ASCII, single spaces
//   BASE64 (64 columns)     body lines; the last one is shorter than 64, maybe empty
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace agep {

struct Stanza {
  Stanza() = default;
  Stanza(std::vector<std::string> a, std::vector<uint8_t> b = {})
      : args(std::move(a)), body(std::move(b)) {}
  Stanza(const Stanza&) = default;
  Stanza(Stanza&&) = default;
  Stanza& operator=(const Stanza&) = default;
  Stanza& operator=(Stanza&&) = default;
  /// Bodies carry file keys and PINs: wiped when the stanza goes.
  ~Stanza();

  std::vector<std::string> args;  // args[0] is the command or the stanza's type
  std::vector<uint8_t> body;

  const std::string& Type() const { return args.front(); }
};

/// The text of a stanza, ending in a newline.
std::string FormatStanza(const Stanza& stanza);

class StanzaReader {
 public:
  /// Gives the next line without its newline; false at the end of the input or on a
  /// line too long to be ours.
  using LineSource = std::function<bool(std::string& line)>;
  explicit StanzaReader(LineSource source) : source_(std::move(source)) {}

  enum class Result { Ok, End, Malformed };
  /// End only when the input ends before a stanza starts.
  Result Read(Stanza& out);

 private:
  bool NextLine(std::string& line);
  LineSource source_;
};

/// Lines from a stream, each at most `maxLine` bytes; the buffers are wiped.
StanzaReader::LineSource LinesFrom(FILE* stream, size_t maxLine = 65536);
/// Lines from a text, for tests and the fuzz target.
StanzaReader::LineSource LinesFrom(std::string_view text);

}  // namespace agep
