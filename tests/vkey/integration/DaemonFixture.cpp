/*
 * Gives the integration tests a running daemon, the device library and the command-line tool, all
 * tied to one temporary folder per process. The first use of that folder creates it and exports
 * the socket and state paths, so child processes and the library inherit them. A test's setup then
 * picks a new state folder and starts the daemon on the shared socket path, and its teardown stops
 * the daemon so the next test can take the socket. Tests reach the daemon through the fixture's
 * client, through library sessions or through spawned programs, and poll its status to learn when
 * a key has reached a state.
 */
#include "DaemonFixture.h"

#include "vkey/client/TokenClient.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vkey::test {

namespace fs = std::filesystem;

std::string binDir() {
  return VKEY_BIN_DIR;
}

const fs::path& processRoot() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* root = [] {
    char tmpl[] = "/tmp/vkey-it-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made) std::abort();
    const auto* dir = new fs::path(made);
    ::setenv("VKEY_SOCKET", (*dir / "run" / "vkeyd.sock").c_str(), 1);
    ::setenv("VKEY_STATE_DIR", (*dir / "default-state").c_str(), 1);
    // Runs on a normal exit only, so a forked child must leave with _exit or it would delete the
    // folder its parent still uses. The error_code overload keeps a failed removal from throwing
    // during exit.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(processRoot(), ec);
    });
    return dir;
  }();
  return *root;
}

std::string socketPath() {
  return (processRoot() / "run" / "vkeyd.sock").string();
}

namespace {

// A negative stdoutFd leaves the child's standard output inherited. The program is args[0], taken
// as a path with no PATH search, so args must not be empty.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  std::vector<char*> argv;
  // posix_spawn takes mutable char pointers, so argv points into this copy, which must stay
  // unchanged until the call returns.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

bool DaemonProcess::start(const fs::path& stateDir, const std::vector<std::string>& extra) {
  harness::DaemonOptions options;
  options.program = binDir() + "/vkeyd";
  options.socketPath = socketPath();
  options.stateDir = stateDir.string();
  options.extraArgs = extra;
  return daemon_.start(options);
}

// The static remembers a failed load too: list then stays null for the whole process, which is
// what SetUp checks before a test goes on.
const Skf& skf() {
  static const Skf loaded = [] {
    processRoot();  // the environment must be set before libSKF's first call
    Skf s;
    // Loaded for the whole process and never closed, as the tool does.
    void* lib = ::dlopen((binDir() + "/libSKF.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return s;
    auto getList = reinterpret_cast<PFN_SKF_GetFuncList>(::dlsym(lib, "SKF_GetFuncList"));
    if (getList) getList(&s.list);
    s.getInfo = reinterpret_cast<PFN_V_FP_GetInfo>(::dlsym(lib, "V_FP_GetInfo"));
    s.setAttr = reinterpret_cast<PFN_V_FP_SetAttr>(::dlsym(lib, "V_FP_SetAttr"));
    s.registerFinger = reinterpret_cast<PFN_V_FP_Register>(::dlsym(lib, "V_FP_Register"));
    s.stopRegister = reinterpret_cast<PFN_V_FP_StopRegister>(::dlsym(lib, "V_FP_StopRegister"));
    s.getStatus = reinterpret_cast<PFN_V_FP_GetStatus>(::dlsym(lib, "V_FP_GetStatus"));
    s.match = reinterpret_cast<PFN_V_FP_Match>(::dlsym(lib, "V_FP_Match"));
    s.genKeyPair =
        reinterpret_cast<PFN_V_Mnemonic_GenECCKeyPair>(::dlsym(lib, "V_Mnemonic_GenECCKeyPair"));
    s.recoverKeyPair = reinterpret_cast<PFN_V_Mnemonic_RecoverECCKeyPair>(
        ::dlsym(lib, "V_Mnemonic_RecoverECCKeyPair"));
    return s;
  }();
  return loaded;
}

UserLogin::UserLogin(client::Client& client, const std::string& serial, const std::string& pin)
    : client_(client) {
  uint32_t remaining = 0;
  result_ = client::TokenClient(client_).login(serial, pin, remaining, id_);
  // A constructor cannot use ASSERT, so a failed login marks the test as failed but lets it
  // continue; callers that depend on the login can check result().
  EXPECT_EQ(result_, SAR_OK) << "login on " << serial;
}

UserLogin::~UserLogin() {
  if (id_ != 0) client::TokenClient(client_).release(id_);
}

std::vector<std::string> enumDevices() {
  std::vector<std::string> names;
  ULONG size = 0;
  // The first call passes no buffer and only asks for the size; the second fills a buffer of that
  // size.
  if (skf().list->SKF_EnumDev(1, nullptr, &size) != SAR_OK) return names;
  std::vector<char> buf(size);
  if (skf().list->SKF_EnumDev(1, buf.data(), &size) != SAR_OK) return names;
  // Names lie end to end, each closed by a NUL, and an empty name ends the list: for "A\0BC\0\0",
  // p stops at offsets 0 and 2, then the loop ends at 5.
  for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

SkfSession::SkfSession(const std::string& name) {
  const SKF_FUNCLIST& f = *skf().list;
  std::string target = name;
  if (target.empty()) {
    const auto names = enumDevices();
    // With no key listed, result_ keeps its initial SAR_FAIL and all handles stay null.
    if (names.empty()) return;
    target = names.front();
  }
  result_ = f.SKF_ConnectDev(target.data(), &dev);
  if (result_ != SAR_OK) return;
  char appName[] = "DEFAULT";
  result_ = f.SKF_OpenApplication(dev, appName, &app);
  if (result_ != SAR_OK) return;
  result_ = f.SKF_OpenContainer(app, appName, &con);
}

ULONG SkfSession::login(const std::string& pin) {
  std::string typed = pin;
  ULONG triesLeft = 0;
  return skf().list->SKF_VerifyPIN(app, SKF_USER_TYPE, typed.data(), &triesLeft);
}

SkfSession::~SkfSession() {
  const SKF_FUNCLIST& f = *skf().list;
  // Handles close in the reverse of their opening order, and the null checks cover a session whose
  // constructor stopped partway.
  if (con) f.SKF_CloseContainer(con);
  if (app) f.SKF_CloseApplication(app);
  if (dev) f.SKF_DisConnectDev(dev);
}

CommandResult runVkey(const std::vector<std::string>& args) {
  CommandResult result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  std::vector<std::string> full = {binDir() + "/vkey"};
  full.insert(full.end(), args.begin(), args.end());
  const pid_t pid = spawn(full, pipeFds[1]);
  ::close(pipeFds[1]);
  std::array<char, 4096> buf;
  ssize_t n;
  // The parent's write end is closed by now, otherwise this loop would never see end of file.
  // Draining the pipe before waitpid matters as well: a child with more output than the pipe holds
  // would block and never exit.
  while ((n = ::read(pipeFds[0], buf.data(), buf.size())) > 0) {
    result.out.append(buf.data(), static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  // The pid check keeps a failed spawn from turning into waitpid(-1), which would reap some other
  // child. exitCode stays -1 if the command did not start or was ended by a signal.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

// The caller owns the returned process and has to reap it with waitpid.
pid_t startProgram(const std::vector<std::string>& args) {
  processRoot();  // the environment names the test's socket
  return spawn(args, -1);
}

bool waitForKey(client::Client& client, const std::string& serial,
                const std::function<bool(const proto::KeyStatus&)>& ready,
                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The status is asked for at least once, even with a zero limit. A failed call or an unlisted
  // serial counts as not ready and is tried again.
  do {
    std::vector<proto::KeyStatus> keys;
    if (client.controlStatus(keys) == SAR_OK) {  // the side that shows the sensor
      for (const proto::KeyStatus& k : keys) {
        if (k.key.serial == serial && ready(k)) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

client::ClientOptions KeyFixture::clientOptions() {
  client::ClientOptions options;
  options.socketPath = socketPath();
  options.startDaemon = false;  // the fixture's daemon, or nothing
  return options;
}

void KeyFixture::SetUp() {
  static std::atomic<int> counter{0};
  // Numbers the folders state-0, state-1 and so on, so no test in this process sees keys left by
  // an earlier one.
  stateDir = processRoot() / ("state-" + std::to_string(counter++));
  ASSERT_NE(skf().list, nullptr) << "libSKF.so not loadable from " << binDir();
  ASSERT_TRUE(daemon.start(stateDir));
}

void KeyFixture::TearDown() {
  daemon.stop();
}

void KeyFixture::restartDaemon() {
  daemon.stop();
  ASSERT_TRUE(daemon.start(stateDir));
}

// A failed or empty listing gives an empty string; only the failed call is reported as a test
// failure here.
std::string KeyFixture::firstSerial() {
  std::vector<proto::KeyInfo> keys;
  EXPECT_EQ(client.listKeys(keys), SAR_OK);
  return keys.empty() ? std::string() : keys.front().serial;
}

std::string KeyFixture::interfaceNameOf(const std::string& serial) {
  std::vector<proto::KeyInfo> keys;
  EXPECT_EQ(client.listKeys(keys), SAR_OK);
  for (const auto& k : keys) {
    if (k.serial == serial) return k.interfaceName;
  }
  return {};
}

}  // namespace vkey::test
