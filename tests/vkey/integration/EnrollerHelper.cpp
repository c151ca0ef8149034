// A client process for the tests that kill one in the middle of an enrolment:
//   vkey_test_enroller register SERIAL ID        V_FP_Register of record ID, again and again
//   vkey_test_enroller register-once SERIAL ID   the same until one touch is accepted,
//                                                then idle with its connection open
//   vkey_test_enroller capture SERIAL SUBFACTOR  begins a framework enrolment, then captures
// It talks to the daemon at VKEY_SOCKET, logs in with the factory PIN first (the key
// enrols only for a process in the user state), and runs until it is killed (or a call
// fails in a way the loop does not expect: then it exits 1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"
#include "vkey/client/TokenClient.h"
#include "vkey/protocol/WinBioCodes.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vkey_test_enroller register|capture SERIAL NUMBER\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string serial = argv[2];
  const auto number = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  vkey::client::ClientOptions options;
  options.startDaemon = false;
  vkey::client::Client client(options);
  uint32_t remaining = 0;
  vkey::client::ObjectId login = 0;
  if (vkey::client::TokenClient(client).login(serial, "740352", remaining, login) != SAR_OK) {
    return 1;
  }
  if (mode == "register" || mode == "register-once") {
    for (;;) {
      const uint32_t code = client.fpRegister(serial, number, "abandoned", FP_ATTR_CRYPTO, login);
      if (code != SAR_OK && code != FP_ERR_NO_FINGER) return 1;
      if (code == SAR_OK && mode == "register-once") break;
    }
    for (;;) ::pause();
  }
  if (mode == "capture") {
    if (client.enrollBegin(serial, "S-1-22-1-4242", static_cast<uint8_t>(number)) !=
        vkey::kWinBioOk) {
      return 1;
    }
    for (;;) {
      uint32_t reject = 0;
      const uint32_t code = client.enrollCapture(serial, reject);
      if (code != vkey::kWinBioMoreData && code != vkey::kWinBioNoSampleYet) return 1;
    }
  }
  return 2;
}
