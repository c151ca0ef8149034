/*
 * Finds a command's help by exact name and converts the catalogue's wide text to UTF-8. An empty
 * name selects the program's help, and an unmatched one leaves the pointer null, which becomes an
 * empty string.
 */
#include "MorvaneToolForWBF/cli/Help.h"

#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "platform/base/Utf8.h"

namespace cli {

std::string HelpText(const std::string& command) {
  namespace t = texts::cli;
  const wchar_t* text = nullptr;
  if (command.empty()) text = t::ProgramHelp();
  if (command == "status") text = t::StatusHelp();
  if (command == "keys") text = t::KeysHelp();
  if (command == "pin") text = t::PinHelp();
  if (command == "keypair") text = t::KeyPairHelp();
  if (command == "fingers") text = t::FingersHelp();
  if (command == "login-fingers") text = t::LoginFingersHelp();
  return text != nullptr ? platform::WideToUtf8(text) : std::string();
}

}  // namespace cli
