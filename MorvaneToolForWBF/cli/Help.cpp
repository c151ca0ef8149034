#include "MorvaneToolForWBF/cli/Help.h"

namespace cli {

namespace {

constexpr const char* kProgramHelp = R"(Usage: morvane COMMAND [ACTION] [OPTIONS]
Prepare and maintain the fingerprint security key from the command line.

Commands:
  status [--json]                 the key, its PIN state, key pair and fingerprints
  pin change                      change the key's PIN
  pin unblock                     set a new PIN with the administrator PIN (a locked PIN too)
  keypair generate [--yes]        generate the key pair; prints the mnemonic words once
  keypair recover [--yes]         recover the key pair from the mnemonic words
  fingers list                    list the fingerprints stored in the key
  fingers enrol NAME              enrol an encryption fingerprint
  fingers bind ID | unbind ID     bind or unbind a fingerprint for encryption
  fingers delete ID               delete a fingerprint
  login-fingers enrol             enrol a system login fingerprint on the key's sensor
  login-fingers clear             remove every system login fingerprint

Options:
  --pin-stdin       read PINs (and mnemonic words) from standard input, one per line
  --finger          authenticate with a bound fingerprint instead of the PIN
  --yes             replace an existing key pair without asking
  --json            print the status as one JSON object
  --timeout SECONDS how long an enrolment waits for each touch (default 60)
  -h, --help        show this help; `morvane COMMAND --help` shows a command's help
  --version         show the version

PINs and mnemonic words are never taken from the arguments or the environment: they
are read from the terminal without echo, or from standard input with --pin-stdin.
Every change to the key asks for authentication first (PIN or --finger). Messages
follow the tool's language setting; errors go to standard error.

Exit status:
  0  done
  1  refused by the key or by the user (wrong PIN, Ctrl+C, timed out)
  2  usage error
  3  no key (the connection failed)
)";

constexpr const char* kStatusHelp = R"(Usage: morvane status [--json]
Shows whether a key answers, whether its PIN is still the factory one, whether it holds
a key pair (with the first 8 bytes of the SHA-256 of its public point), the age
recipient that files are encrypted to (see age-plugin-morvane), and its fingerprints:
id, name, bound for encryption, system login. With --json prints one object: key,
pinDefault, keyPair, publicKey, ageRecipient, records[id, name, crypto, login], or
key false and error.
)";

constexpr const char* kPinHelp = R"(Usage: morvane pin change [--pin-stdin]
       morvane pin unblock [--pin-stdin]
change asks for the old PIN, the new PIN and the new PIN again, without echo; with
--pin-stdin reads the three as lines of standard input. The new PIN has 6 to 16 letters
and digits and differs from the old one.
unblock asks for the key's administrator PIN (the software key leaves the factory with
12345678), then the new PIN twice, and sets the new PIN with all its tries, also when
wrong tries have locked the PIN; the key pair and the fingerprints stay. A wrong
administrator PIN costs one of its own tries, and once they are used up it stays locked.
)";

constexpr const char* kKeyPairHelp =
    R"(Usage: morvane keypair generate|recover [--yes] [--pin-stdin | --finger]
generate makes a new SM2 key pair and prints its twelve mnemonic words once on standard
output; write them down. recover reads the words (a prompt without echo on a terminal,
else one line of standard input) and makes the same key pair again. Either replaces an
existing key pair: on a terminal the question is asked, elsewhere --yes is needed.
With --pin-stdin the words line comes before the PIN line.
)";

constexpr const char* kFingersHelp = R"(Usage: morvane fingers list
       morvane fingers enrol NAME [--timeout SECONDS] [--pin-stdin | --finger]
       morvane fingers bind|unbind|delete ID [--pin-stdin | --finger]
enrol shows its progress ("touch 2 of 4") on standard error and prints the new id on
standard output; Ctrl+C stops it and the key's enrolment. bind and unbind set whether
a fingerprint serves encryption; delete removes it from the key.
)";

constexpr const char* kLoginHelp =
    R"(Usage: morvane login-fingers enrol|clear [--pin-stdin | --finger]
enrol adds a system login fingerprint of the current user on the key's sensor (Ctrl+C
cancels); clear removes the user's login templates and every login fingerprint of the
key.
)";

}  // namespace

std::string HelpText(const std::string& command) {
  if (command.empty()) return kProgramHelp;
  if (command == "status") return kStatusHelp;
  if (command == "pin") return kPinHelp;
  if (command == "keypair") return kKeyPairHelp;
  if (command == "fingers") return kFingersHelp;
  if (command == "login-fingers") return kLoginHelp;
  return "";
}

}  // namespace cli
