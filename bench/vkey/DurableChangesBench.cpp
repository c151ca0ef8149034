// Figure: durable changes per second: V_FP_SetAttr through libSKF, each answered
// only once the key's state file is written, synced and renamed.
#include <chrono>
#include <cstdio>

#include "BenchSupport.h"
#include "vkey/client/Client.h"

using namespace vkey::bench;
using Clock = std::chrono::steady_clock;

int main() {
  // Comes before the library and the client, because its constructor sets the socket path that
  // they are to use.
  BenchDaemon daemon;
  const Library lib = loadLibrary();
  if (!daemon.ok() || !lib.list || !lib.setAttr) {
    std::fprintf(stderr, "cannot start vkeyd or load libSKF.so beside this program\n");
    return 1;
  }
  // One stored record to flip: enrolled with four touches.
  vkey::client::ClientOptions options;
  options.socketPath = daemon.socketPath();
  vkey::client::Client client(options);
  std::vector<vkey::proto::KeyInfo> keys;
  if (client.listKeys(keys) != SAR_OK || keys.empty()) return 1;
  const std::string serial = keys.front().serial;
  const vkey::client::ObjectId login = logIn(client, serial, "740352");
  for (int i = 0; i < 4; ++i) {
    client.touch(serial, "thumb", false);
    // All four touches go to slot 0, the record changed below, and leave it with FP_ATTR_CRYPTO.
    if (client.fpRegister(serial, 0, "thumb", FP_ATTR_CRYPTO, login) != SAR_OK) return 1;
    client.lift(serial);
  }

  Session s;
  // The login above was made through the client; the libSKF session proves the PIN for itself
  // before it changes the record.
  if (openFirstKey(lib, s) != SAR_OK || verifyPin(lib, s, "740352") != SAR_OK) return 1;
  constexpr auto kRun = std::chrono::seconds(5);
  long changes = 0;
  const auto start = Clock::now();
  while (Clock::now() - start < kRun) {
    // Alternates the value so that each call is a real change: the record starts with
    // FP_ATTR_CRYPTO, change 0 clears it, change 1 sets it again.
    if (lib.setAttr(s.dev, 0, (changes & 1) ? FP_ATTR_CRYPTO : 0) != SAR_OK) {
      std::fprintf(stderr, "change failed\n");
      return 1;
    }
    ++changes;
  }
  // Read again because the last change can end after the 5 s limit: 1000 changes in 5.02 s count
  // as 199 per second, not 200.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("durable changes (V_FP_SetAttr): %.0f per second (%ld in %.1f s)\n",
              static_cast<double>(changes) / seconds, changes, seconds);
  closeSession(lib, s);
  return 0;
}
