#include "BenchSupport.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "vkey/client/Connection.h"

extern char** environ;

namespace vkey::bench {

namespace {

std::string programFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

}  // namespace

BenchDaemon::BenchDaemon() {
  char tmpl[] = "/tmp/vkey-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return;
  root_ = tmpl;
  socket_ = root_ + "/run/vkeyd.sock";
  ::setenv("VKEY_SOCKET", socket_.c_str(), 1);
  ::setenv("VKEY_STATE_DIR", (root_ + "/state").c_str(), 1);
  std::vector<std::string> args = {programFolder() + "/vkeyd", "--socket", socket_, "--state-dir",
                                   root_ + "/state"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  for (int i = 0; i < 500; ++i) {
    client::ConnectError err;
    if (client::Connection::open(socket_, err).valid()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

BenchDaemon::~BenchDaemon() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

Library loadLibrary() {
  Library lib;
  void* handle = ::dlopen((programFolder() + "/libSKF.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return lib;
  auto getList = reinterpret_cast<PFN_SKF_GetFuncList>(::dlsym(handle, "SKF_GetFuncList"));
  if (getList) getList(&lib.list);
  lib.getInfo = reinterpret_cast<PFN_V_FP_GetInfo>(::dlsym(handle, "V_FP_GetInfo"));
  lib.setAttr = reinterpret_cast<PFN_V_FP_SetAttr>(::dlsym(handle, "V_FP_SetAttr"));
  lib.registerFinger = reinterpret_cast<PFN_V_FP_Register>(::dlsym(handle, "V_FP_Register"));
  lib.getStatus = reinterpret_cast<PFN_V_FP_GetStatus>(::dlsym(handle, "V_FP_GetStatus"));
  return lib;
}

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
  closeSession(lib, s);
  return code;
}

void fillWithRecords(vkey::client::Client& client, const std::string& serial) {
  for (std::uint32_t id = 0; id < FP_MAX_RECORDS; ++id) {
    const std::string finger = "finger" + std::to_string(id);
    for (int touch = 0; touch < 4; ++touch) {
      client.touch(serial, finger, false);
      client.fpRegister(serial, id, finger, id % 2 == 0 ? FP_ATTR_CRYPTO : 0);
      client.lift(serial);
    }
  }
}

double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double threadCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace vkey::bench
