// age-plugin-morvane: age's plugin for the fingerprint key. Started by age with
// --age-plugin=recipient-v1 or identity-v1; started by a person, it prints the names of
// the plugged keys.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/age/KeyDirectory.h"
#include "MorvaneToolForWBF/age/PluginIo.h"
#include "MorvaneToolForWBF/age/PluginTexts.h"
#include "MorvaneToolForWBF/age/Sm2Stanza.h"
#include "MorvaneToolForWBF/age/StateMachines.h"
#include "MorvaneToolForWBF/core/AgeNames.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/Library.h"
#include "platform/base/Utf8.h"

namespace {

// How long a finger-first identity waits for a touch before it asks for the PIN.
constexpr std::chrono::seconds kFingerWait{30};

constexpr char kHelp[] =
    "Usage: age-plugin-morvane [OPTION]\n"
    "Lets age encrypt files to the fingerprint key and decrypt them with it.\n"
    "\n"
    "  --identity        print the identity and the recipient of each plugged key\n"
    "  --pin-first       with --identity: the identity asks for the PIN first and\n"
    "                    takes a bound finger as the fallback (the default is the\n"
    "                    finger first, then the PIN)\n"
    "  --list            print the recipient of each plugged key\n"
    "  --help            print this help\n"
    "  --version         print the version\n"
    "\n"
    "age starts the plugin itself with --age-plugin=recipient-v1 or identity-v1.\n"
    "\n"
    "Examples:\n"
    "  age-plugin-morvane --identity > key.txt\n"
    "  age -r age1morvane1... -o secret.age secret.txt\n"
    "  age -d -i key.txt -o secret.txt secret.age\n"
    "\n"
    "Exit status: 0 done, 1 no key or a key without a key pair, 2 bad usage.\n";

struct KeyNames {
  std::string serial;
  std::string recipient;
  core::KeyTag tag{};
};

// The names of every plugged key with a key pair; keys without one are reported.
int ReadKeyNames(std::vector<KeyNames>& out) {
  CFPDev session;
  std::vector<agep::PluggedKey> keys;
  const ULONG rc = agep::ListPluggedKeys(session, keys);
  if (rc != SAR_OK) {
    std::fprintf(stderr, "age-plugin-morvane: the keys cannot be listed: %s\n",
                 platform::WideToUtf8(GetDevErrorText(rc)).c_str());
    return 1;
  }
  if (keys.empty()) {
    std::fprintf(stderr, "age-plugin-morvane: no key is plugged in\n");
    return 1;
  }
  for (const agep::PluggedKey& key : keys) {
    core::CompressedPoint point{};
    if (session.ConnectTo(key.deviceName) != SAR_OK ||
        agep::ReadPublicPoint(session, point) != SAR_OK) {
      std::fprintf(stderr, "age-plugin-morvane: %s\n", agep::text::NoKeyPair(key.serial).c_str());
      continue;
    }
    out.push_back({key.serial, core::EncodeAgeRecipient(point), agep::KeyTagOf(point)});
  }
  session.Disconnect();
  return out.empty() ? 1 : 0;
}

int PrintIdentities(core::FirstProof first) {
  std::vector<KeyNames> names;
  const int rc = ReadKeyNames(names);
  for (const KeyNames& key : names) {
    const core::AgeIdentity identity{key.serial, key.tag, first};
    std::printf("# serial: %s\n# proof: %s\n# recipient: %s\n%s\n", key.serial.c_str(),
                first == core::FirstProof::Pin ? "PIN first, then a bound finger"
                                               : "a bound finger first, then the PIN",
                key.recipient.c_str(), core::EncodeAgeIdentity(identity).c_str());
  }
  return rc;
}

int PrintRecipients() {
  std::vector<KeyNames> names;
  const int rc = ReadKeyNames(names);
  for (const KeyNames& key : names) {
    std::printf("# serial: %s\n%s\n", key.serial.c_str(), key.recipient.c_str());
  }
  return rc;
}

// recipient-v1 wraps file keys with OpenSSL: it runs in the program beside this one,
// which takes over this process and its pipes, so that the other paths never load the
// library.
int ExecRecipientV1() {
  const std::string wrapper = platform::GetProgramFolder() + "morvane-age-wrap";
  char name[] = "morvane-age-wrap";
  char machine[] = "--age-plugin=recipient-v1";
  char* const argv[] = {name, machine, nullptr};
  ::execv(wrapper.c_str(), argv);
  std::fprintf(stderr, "age-plugin-morvane: cannot start %s: %s\n", wrapper.c_str(),
               std::strerror(errno));
  return 1;
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "age-plugin-morvane: %s\nTry 'age-plugin-morvane --help'.\n",
               message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The process sees PINs and file keys: no core dumps, no other process reading it.
  prctl(PR_SET_DUMPABLE, 0);
  // A client that goes away is seen as a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);

  std::string stateMachine;
  bool identity = false;
  bool list = false;
  bool pinFirst = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--age-plugin=", 0) == 0) {
      stateMachine = arg.substr(13);
    } else if (arg == "--identity") {
      identity = true;
    } else if (arg == "--pin-first") {
      pinFirst = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("age-plugin-morvane 1.0\n");
      return 0;
    } else {
      return Usage("unknown option " + arg);
    }
  }

  if (!stateMachine.empty()) {
    if (identity || list || pinFirst) return Usage("--age-plugin stands alone");
    if (stateMachine == "recipient-v1") return ExecRecipientV1();
    agep::PluginIo io(stdin, stdout);
    if (stateMachine == "identity-v1") return agep::RunIdentityV1(io, kFingerWait);
    std::fprintf(stderr, "age-plugin-morvane: unknown state machine %s\n", stateMachine.c_str());
    return 1;
  }
  if (identity && list) return Usage("--identity and --list exclude each other");
  if (pinFirst && !identity) return Usage("--pin-first goes with --identity");
  if (identity) return PrintIdentities(pinFirst ? core::FirstProof::Pin : core::FirstProof::Finger);
  if (list) return PrintRecipients();
  return Usage("an option is needed");
}
