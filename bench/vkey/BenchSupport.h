// Shared by the software-key benchmarks: a vkeyd on a temporary socket and state
// folder, and libSKF loaded with dlopen from the bin folder, as the tool loads it.
#pragma once

#include <sys/types.h>

#include <string>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"
#include "vkey/harness/DaemonHarness.h"

namespace vkey::bench {

struct Library {
  SKF_FUNCLIST* list = nullptr;
  PFN_V_FP_GetInfo getInfo = nullptr;
  PFN_V_FP_SetAttr setAttr = nullptr;
  PFN_V_FP_Register registerFinger = nullptr;
  PFN_V_FP_GetStatus getStatus = nullptr;
};

// Starts vkeyd (beside this program) on a fresh temporary folder and points
// VKEY_SOCKET at it; stops it and removes the folder when destroyed.
class BenchDaemon {
 public:
  BenchDaemon();
  ~BenchDaemon();
  BenchDaemon(const BenchDaemon&) = delete;
  BenchDaemon& operator=(const BenchDaemon&) = delete;

  bool ok() const { return daemon_.running(); }
  pid_t pid() const { return daemon_.pid(); }
  const std::string& socketPath() const { return socket_; }

 private:
  harness::TempFolder root_{"vkey-bench"};
  std::string socket_;
  harness::Daemon daemon_;
};

// Loads libSKF.so from this program's folder; list is null on failure.
Library loadLibrary();

// Device, application and container of the first key.
struct Session {
  DEVHANDLE dev = nullptr;
  HAPPLICATION app = nullptr;
  HCONTAINER con = nullptr;
};
ULONG openFirstKey(const Library& lib, Session& s);
void closeSession(const Library& lib, Session& s);

// One full fingerprint-list refresh as the tool does it: open the first key, read its
// records, close everything.
ULONG refreshFingerprintList(const Library& lib);

// A login of this process on the key with its PIN: the user state its changes need.
// 0 when the PIN is refused.
vkey::client::ObjectId logIn(vkey::client::Client& client, const std::string& serial,
                             const std::string& pin);
// Puts the session's application in the user state with the PIN.
ULONG verifyPin(const Library& lib, const Session& s, const std::string& pin);

// Enrols a record in every slot of the key (even ids bound for encryption), four
// touches each, as a key in long use would hold; `login` is the owner's.
void fillWithRecords(vkey::client::Client& client, const std::string& serial,
                     vkey::client::ObjectId login);

// CPU seconds (user + system) the process has used, from /proc/PID/stat.
using harness::processCpuSeconds;
double threadCpuSeconds();

}  // namespace vkey::bench
