// Test fixture: a real vkeyd on a temporary socket and state folder, libSKF loaded
// with dlopen from the build's bin folder as the tool loads it, and the vkey command.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"
#include "vkey/harness/DaemonHarness.h"

namespace vkey::test {

// The folder that holds vkeyd, vkey and libSKF.so.
std::string binDir();

// The socket every test of this process uses (libSKF reads VKEY_SOCKET once).
// Also points VKEY_STATE_DIR at a temporary folder so nothing touches the home.
const std::filesystem::path& processRoot();
std::string socketPath();

// One vkeyd child process on the process's socket, its output beside the test's.
class DaemonProcess {
 public:
  // Starts vkeyd and waits until its socket answers.
  bool start(const std::filesystem::path& stateDir, const std::vector<std::string>& extra = {});
  void stop() { daemon_.stop(); }   // SIGTERM, then wait
  void crash() { daemon_.kill(); }  // SIGKILL, then wait
  pid_t pid() const { return daemon_.pid(); }

 private:
  harness::Daemon daemon_;
};

// The device library, loaded once per process.
struct Skf {
  SKF_FUNCLIST* list = nullptr;
  PFN_V_FP_GetInfo getInfo = nullptr;
  PFN_V_FP_SetAttr setAttr = nullptr;
  PFN_V_FP_Register registerFinger = nullptr;
  PFN_V_FP_StopRegister stopRegister = nullptr;
  PFN_V_FP_GetStatus getStatus = nullptr;
  PFN_V_FP_Match match = nullptr;
  PFN_V_Mnemonic_GenECCKeyPair genKeyPair = nullptr;
  PFN_V_Mnemonic_RecoverECCKeyPair recoverKeyPair = nullptr;
};
const Skf& skf();

// Device, application "DEFAULT" and container "DEFAULT" of one key, closed in order.
class SkfSession {
 public:
  // Connects to the key with that device-interface name (first listed when empty).
  explicit SkfSession(const std::string& name = "");
  ~SkfSession();
  SkfSession(const SkfSession&) = delete;
  SkfSession& operator=(const SkfSession&) = delete;

  ULONG result() const { return result_; }
  // Puts the application in the user state with the PIN (the factory one by default).
  ULONG login(const std::string& pin = "740352");
  DEVHANDLE dev = nullptr;
  HAPPLICATION app = nullptr;
  HCONTAINER con = nullptr;

 private:
  ULONG result_ = SAR_FAIL;
};

// The user state of this process on a key, made with its PIN (TokenLogin) as the
// changes to the owner's assets ask for, and released when it goes, so that nothing
// later in the process inherits it.
class UserLogin {
 public:
  UserLogin(client::Client& client, const std::string& serial, const std::string& pin = "740352");
  ~UserLogin();
  UserLogin(const UserLogin&) = delete;
  UserLogin& operator=(const UserLogin&) = delete;
  client::ObjectId id() const { return id_; }
  uint32_t result() const { return result_; }

 private:
  client::Client& client_;
  client::ObjectId id_ = 0;
  uint32_t result_ = SAR_FAIL;
};

// The names SKF_EnumDev lists for plugged keys.
std::vector<std::string> enumDevices();

struct CommandResult {
  int exitCode = -1;
  std::string out;
};
// Runs the built vkey command with the test's socket.
CommandResult runVkey(const std::vector<std::string>& args);

// Starts a program with the test's environment (socket, state folder); -1 on failure.
pid_t startProgram(const std::vector<std::string>& args);

// Asks the daemon for the key's status until `ready` holds for it or `limit` passes:
// how a test waits for the key to reach a state (a call waiting for a touch, an
// enrolment gone) without guessing a sleep.
bool waitForKey(client::Client& client, const std::string& serial,
                const std::function<bool(const proto::KeyStatus&)>& ready,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

class KeyFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Restarts the daemon on the same state folder.
  void restartDaemon();
  // Serial and device-interface name of the first key (the one a fresh folder gets).
  std::string firstSerial();
  std::string interfaceNameOf(const std::string& serial);

  std::filesystem::path stateDir;
  DaemonProcess daemon;
  client::Client client{clientOptions()};

 private:
  static client::ClientOptions clientOptions();
};

}  // namespace vkey::test
