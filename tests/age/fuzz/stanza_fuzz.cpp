// Fuzz target for the stanza reader and the morvane-sm2 stanza and DER parsers: any
// text is read as stanzas; every stanza read is written back and read again unchanged,
// and is parsed as ours.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MorvaneToolForWBF/age/Sm2Stanza.h"
#include "MorvaneToolForWBF/age/Stanza.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  agep::StanzaReader reader(agep::LinesFrom(std::string_view(text)));
  agep::Stanza stanza;
  while (reader.Read(stanza) == agep::StanzaReader::Result::Ok) {
    const std::string again = agep::FormatStanza(stanza);
    agep::StanzaReader second(agep::LinesFrom(std::string_view(again)));
    agep::Stanza copy;
    if (second.Read(copy) != agep::StanzaReader::Result::Ok || copy.args != stanza.args ||
        copy.body != stanza.body) {
      __builtin_trap();
    }
    agep::ParseSm2Stanza(stanza);
    agep::DerCiphertextToCipherBlob(stanza.body);
  }
  return 0;
}
