/*
 * Gives the software-key benchmarks a private vkeyd and two ways to work with its key: libSKF
 * loaded with dlopen, and the client library. BenchDaemon exports the socket and state paths and
 * then starts the daemon, so it has to exist before anything that finds the daemon through
 * VKEY_SOCKET. On the libSKF side loadLibrary comes first, then openFirstKey, verifyPin where
 * changes are made, and closeSession, with Session carrying the handles. On the client side logIn
 * yields the id that fillWithRecords passes with each enrolment.
 */
#include "BenchSupport.h"

#include "vkey/client/TokenClient.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

namespace vkey::bench {

namespace {

// Goes by the executable's real path, so vkeyd and libSKF.so are found from whatever directory the
// benchmark is started in.
std::string programFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

}  // namespace

BenchDaemon::BenchDaemon() {
  // Without a temporary folder nothing is started; callers learn of this, as of a failed start,
  // through ok().
  if (root_.path().empty()) return;
  socket_ = root_.path() + "/run/vkeyd.sock";
  const std::string stateDir = root_.path() + "/state";
  ::setenv("VKEY_SOCKET", socket_.c_str(), 1);
  ::setenv("VKEY_STATE_DIR", stateDir.c_str(), 1);
  harness::DaemonOptions options;
  options.program = programFolder() + "/vkeyd";
  options.socketPath = socket_;
  options.stateDir = stateDir;
  options.startLimit = std::chrono::seconds(5);
  daemon_.start(options);
}

// The daemon stops before its folder goes.
BenchDaemon::~BenchDaemon() {
  daemon_.stop();
}

Library loadLibrary() {
  Library lib;
  // The handle stays open, because the pointers kept in Library lead into the loaded code.
  void* handle = ::dlopen((programFolder() + "/libSKF.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return lib;
  auto getList = reinterpret_cast<PFN_SKF_GetFuncList>(::dlsym(handle, "SKF_GetFuncList"));
  if (getList) getList(&lib.list);
  // A missing symbol leaves its member null, so callers test the ones they need.
  lib.getInfo = reinterpret_cast<PFN_V_FP_GetInfo>(::dlsym(handle, "V_FP_GetInfo"));
  lib.setAttr = reinterpret_cast<PFN_V_FP_SetAttr>(::dlsym(handle, "V_FP_SetAttr"));
  lib.registerFinger = reinterpret_cast<PFN_V_FP_Register>(::dlsym(handle, "V_FP_Register"));
  lib.getStatus = reinterpret_cast<PFN_V_FP_GetStatus>(::dlsym(handle, "V_FP_GetStatus"));
  return lib;
}

// Needs a non-null lib.list. The first SKF_EnumDev call only asks for the buffer size, the second
// fills in the names, and the first name is connected. On failure the handles opened so far stay
// in `s` for closeSession to release.
ULONG openFirstKey(const Library& lib, Session& s) {
  const SKF_FUNCLIST& f = *lib.list;
  ULONG size = 0;
  ULONG code = f.SKF_EnumDev(1, nullptr, &size);
  if (code != SAR_OK) return code;
  std::vector<char> names(size);
  code = f.SKF_EnumDev(1, names.data(), &size);
  if (code != SAR_OK) return code;
  code = f.SKF_ConnectDev(names.data(), &s.dev);
  if (code != SAR_OK) return code;
  char name[] = "DEFAULT";
  code = f.SKF_OpenApplication(s.dev, name, &s.app);
  if (code != SAR_OK) return code;
  return f.SKF_OpenContainer(s.app, name, &s.con);
}

// Closes in the reverse order of opening and skips null handles, so it also suits a session that
// was only partly opened. The reset makes a second call harmless.
void closeSession(const Library& lib, Session& s) {
  const SKF_FUNCLIST& f = *lib.list;
  if (s.con) f.SKF_CloseContainer(s.con);
  if (s.app) f.SKF_CloseApplication(s.app);
  if (s.dev) f.SKF_DisConnectDev(s.dev);
  s = Session{};
}

ULONG refreshFingerprintList(const Library& lib) {
  Session s;
  ULONG code = openFirstKey(lib, s);
  FP_RECORD records[FP_MAX_RECORDS] = {};
  FP_INFO info{};
  info.pRecords = records;
  if (code == SAR_OK) code = lib.getInfo(s.dev, &info);
  // Runs after a failure too; `code` keeps the first error.
  closeSession(lib, s);
  return code;
}

vkey::client::ObjectId logIn(vkey::client::Client& client, const std::string& serial,
                             const std::string& pin) {
  std::uint32_t remaining = 0;
  vkey::client::ObjectId login = 0;
  // Any failed login gives 0, not just a refused PIN.
  if (vkey::client::TokenClient(client).login(serial, pin, remaining, login) != SAR_OK) return 0;
  return login;
}

ULONG verifyPin(const Library& lib, const Session& s, const std::string& pin) {
  // SKF_VerifyPIN takes a writable buffer, hence the copy.
  std::string typed = pin;
  ULONG triesLeft = 0;
  return lib.list->SKF_VerifyPIN(s.app, SKF_USER_TYPE, typed.data(), &triesLeft);
}

void fillWithRecords(vkey::client::Client& client, const std::string& serial,
                     vkey::client::ObjectId login) {
  // The results of the calls are ignored, so a caller that depends on a full key has to read the
  // records back.
  for (std::uint32_t id = 0; id < FP_MAX_RECORDS; ++id) {
    const std::string finger = "finger" + std::to_string(id);
    for (int touch = 0; touch < 4; ++touch) {
      client.touch(serial, finger, false);
      client.fpRegister(serial, id, finger, id % 2 == 0 ? FP_ATTR_CRYPTO : 0, login);
      client.lift(serial);
    }
  }
}

double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // Covers the calling thread only; 2 s and 500000000 ns give 2.5.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace vkey::bench
