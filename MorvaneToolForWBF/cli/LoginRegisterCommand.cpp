// `morvane login-fingers register`: the line that lets a user log in to this machine with
// the login fingerprints on a key (pam_morvane), made from the key's login key.
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/core/PluggedKeys.h"
#include "MorvaneToolForWBF/pam/RegistrationFile.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/wbf/LoginKey.h"
#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

std::wstring Wide(const std::string& text) {
  return EscapeControls(platform::Utf8ToWide(text));
}

// The account by name, or the process's own for an empty name.
bool FindAccount(const std::string& name, std::string* user, uid_t* uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  const int rc = name.empty()
                     ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                     : ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (rc != 0 || !found) return false;
  *user = found->pw_name;
  *uid = found->pw_uid;
  return true;
}

}  // namespace

int RunLoginRegister(CFPDev& session, const Options& options) {
  // Only a root-owned file is read by the module, so only root writes one, and only
  // root speaks for another user.
  const bool writeFile = !options.user.empty();
  if ((writeFile || !options.registrationFile.empty()) && ::geteuid() != 0) {
    PrintError(std::wstring(L"morvane: ") + texts::cli::RegisterNeedsRoot());
    return kExitUsage;
  }
  std::string user;
  uid_t uid = 0;
  if (!FindAccount(options.user, &user, &uid)) {
    PrintError(L"morvane: " + texts::Format(texts::cli::NoSuchUser(), Wide(options.user).c_str()));
    return kExitUsage;
  }
  const wchar_t* deviceName = session.GetDevName();
  const std::string serial =
      core::SerialFromDeviceName(deviceName ? platform::WideToUtf8(deviceName) : "");
  std::array<uint8_t, 64> xy{};
  if (!ReadLoginPublicKey(serial, &xy)) {
    PrintError(L"morvane: " + texts::Format(texts::cli::NoLoginKey(), Wide(serial).c_str()));
    return kExitNoKey;
  }
  // A line without a login record is valid (the finger may be enrolled later), but a
  // person who forgot the enrolment should hear of it now rather than at the login.
  size_t records = 0;
  if (CountLoginRecords(serial, "S-1-22-1-" + std::to_string(uid), &records) && records == 0) {
    PrintError(texts::Format(texts::cli::RegisterWithoutLoginRecord(), Wide(serial).c_str(),
                             Wide(user).c_str()));
  }
  pam_morvane::Registration entry{user, serial, pam_morvane::FromCoordinates(xy)};
  if (!writeFile) {
    const std::string line = pam_morvane::FormatRegistration(user, serial, entry.key);
    if (line.empty()) {
      PrintError(L"morvane: " + texts::Format(texts::cli::NoSuchUser(), Wide(user).c_str()));
      return kExitUsage;
    }
    std::fputs(line.c_str(), stdout);
    return kExitDone;
  }
  const std::string file = options.registrationFile.empty()
                               ? std::string(pam_morvane::kDefaultRegistrationFile)
                               : options.registrationFile;
  if (const std::string error = pam_morvane::AddRegistration(file, entry); !error.empty()) {
    PrintError(L"morvane: " + texts::Format(texts::cli::RegisterFailed(), Wide(error).c_str()));
    return kExitRefused;
  }
  PrintError(texts::Format(texts::cli::Registered(), Wide(user).c_str(), Wide(serial).c_str(),
                           Wide(file).c_str()));
  return kExitDone;
}

}  // namespace cli
