// age's stanza text and its Base64, as the plugin reads and writes them.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/age/Base64.h"
#include "MorvaneToolForWBF/age/Stanza.h"

namespace {

using agep::Stanza;
using agep::StanzaReader;

std::vector<Stanza> ReadAll(const std::string& text, StanzaReader::Result& last) {
  StanzaReader reader(agep::LinesFrom(std::string_view(text)));
  std::vector<Stanza> out;
  Stanza stanza;
  while ((last = reader.Read(stanza)) == StanzaReader::Result::Ok) out.push_back(stanza);
  return out;
}

TEST(Stanza, BodiesRoundTripAtTheLineBoundaries) {
  // 48 bytes fill one line exactly, so an empty line must end the body.
  for (size_t size : {0u, 1u, 47u, 48u, 49u, 96u, 200u}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<uint8_t>(i * 31 + 7);
    const std::string text = agep::FormatStanza(Stanza({"recipient-stanza", "0", "x"}, body)) +
                             agep::FormatStanza(Stanza({"done"}));
    StanzaReader::Result last;
    const auto stanzas = ReadAll(text, last);
    EXPECT_EQ(last, StanzaReader::Result::End);
    ASSERT_EQ(stanzas.size(), 2u);
    EXPECT_EQ(stanzas[0].args, (std::vector<std::string>{"recipient-stanza", "0", "x"}));
    EXPECT_EQ(stanzas[0].body, body);
    EXPECT_EQ(stanzas[1].Type(), "done");
  }
  EXPECT_EQ(agep::FormatStanza(Stanza({"msg"}, {'h', 'i'})), "-> msg\naGk\n");
}

TEST(Stanza, MalformedInputIsRefused) {
  const std::string line64(64, 'A');
  for (const std::string& text : {
           std::string("msg\n\n"),                  // no arrow
           std::string("->\n\n"),                   // no type
           std::string("-> a  b\n\n"),              // empty argument
           std::string("-> a \n\n"),                // trailing space
           std::string("-> a\tb\n\n"),              // not printable
           std::string("-> a\naGk=\n"),             // padding
           std::string("-> a\naGl\n"),              // unused bits set: not canonical
           std::string("-> a\na\n"),                // one character is no byte
           std::string("-> a\n" + line64 + "A\n"),  // line over 64 columns
           std::string("-> a\n" + line64 + "\n"),   // full line, then the input ends
           std::string("-> a\n"),                   // no body line at all
       }) {
    SCOPED_TRACE(text);
    StanzaReader::Result last;
    ReadAll(text, last);
    EXPECT_EQ(last, StanzaReader::Result::Malformed);
  }
}

TEST(Base64, CanonicalWithoutPadding) {
  EXPECT_EQ(agep::Base64Encode(std::vector<uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg");
  EXPECT_EQ(agep::Base64Decode("Zm9vYg"), (std::vector<uint8_t>{'f', 'o', 'o', 'b'}));
  EXPECT_EQ(agep::Base64Decode(""), std::vector<uint8_t>{});
  EXPECT_FALSE(agep::Base64Decode("Zm9vYh"));  // 'h' leaves a bit set
  EXPECT_FALSE(agep::Base64Decode("Zm9vYg=="));
  EXPECT_FALSE(agep::Base64Decode("Zm9v-g"));
}

}  // namespace
