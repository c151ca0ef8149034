#include "MorvaneToolForWBF/pam/LoginFlow.h"

#include <openssl/rand.h>
#include <pwd.h>
#include <security/pam_ext.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/pam/InterruptWatch.h"
#include "MorvaneToolForWBF/pam/KeyService.h"
#include "MorvaneToolForWBF/pam/ModuleLog.h"
#include "MorvaneToolForWBF/pam/ModuleTexts.h"
#include "MorvaneToolForWBF/pam/ProofCheck.h"
#include "MorvaneToolForWBF/pam/RegistrationFile.h"
#include "MorvaneToolForWBF/pam/SessionOrigin.h"
#include "common/SkfAbi/SkfApi.h"
#include "vkey/protocol/LoginProof.h"

namespace pam_morvane {
namespace {

// The key's answers to a login proof (vkey/protocol/README.md, "Login proofs").
constexpr uint32_t kNoLoginRecord = 0x0B000008u;

std::string Hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

// A registered key that may answer for the user.
struct Candidate {
  std::string serial;
  LoginPublicKey key{};
};

class Flow {
 public:
  Flow(pam_handle_t* pamh, const ModuleOptions& options)
      : pamh_(pamh), options_(options), log_(pamh, options) {}

  int Run();

 private:
  int Unavailable(const std::string& why) {
    log_.Notice(why + "; the finger is not used for " + user_);
    return PAM_AUTHINFO_UNAVAIL;
  }
  bool FindUser();
  // The plugged keys registered for the user whose login key still matches and that
  // hold a login record of the user; each one left out is logged.
  std::vector<Candidate> Candidates(KeyService& service, const std::vector<Registration>& mine);
  int Wait(KeyService& service, std::vector<Candidate> keys);
  void Tell(int style, const std::string& text) {
    pam_prompt(pamh_, style, nullptr, "%s", text.c_str());
  }

  pam_handle_t* pamh_;
  const ModuleOptions& options_;
  ModuleLog log_;
  std::string user_;
  std::string identity_;
};

bool Flow::FindUser() {
  const char* user = nullptr;
  if (pam_get_user(pamh_, &user, nullptr) != PAM_SUCCESS || !user || !*user) return false;
  user_ = user;
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return false;
  }
  // The identity the key stores as a login record's owner.
  identity_ = "S-1-22-1-" + std::to_string(found->pw_uid);
  return true;
}

int Flow::Run() {
  for (const std::string& ignored : options_.ignored) log_.Notice("ignored option " + ignored);
  if (!FindUser()) return Unavailable("no such user");
  if (const std::string remote = RemoteSession(pamh_); !remote.empty()) return Unavailable(remote);

  const RegistrationFile file = ReadRegistrationFile(options_.authFile);
  if (file.status != ReadStatus::Ok) return Unavailable(file.error);
  std::vector<Registration> mine;
  for (const Registration& e : file.entries) {
    if (e.user == user_) mine.push_back(e);
  }
  if (mine.empty()) return Unavailable("no key is registered in " + options_.authFile);

  std::string error;
  std::unique_ptr<KeyService> service =
      KeyService::Connect(options_.socket, options_.serviceUser, &error);
  if (!service) return Unavailable(error);
  std::vector<Candidate> keys = Candidates(*service, mine);
  if (keys.empty()) return Unavailable("no registered key with a login fingerprint is plugged in");
  return Wait(*service, std::move(keys));
}

std::vector<Candidate> Flow::Candidates(KeyService& service,
                                        const std::vector<Registration>& mine) {
  std::vector<Candidate> keys;
  std::vector<std::string> plugged;
  if (const uint32_t rc = service.PluggedKeys(&plugged); rc != 0) {
    log_.Notice("the key daemon did not list its keys (" + Hex(rc) + ")");
    return keys;
  }
  for (const std::string& serial : plugged) {
    const std::optional<Registration> entry = FindRegistration(mine, user_, serial);
    if (!entry) {
      log_.Debug("the key " + serial + " is not registered for " + user_);
      continue;
    }
    LoginPublicKey current{};
    if (service.LoginKey(serial, &current) != 0) continue;
    if (current != entry->key) {
      log_.Notice("the login key of " + serial + " is not the one registered for " + user_ +
                  " in " + options_.authFile +
                  " (the key was reset, or the line is for another key): register it again");
      continue;
    }
    size_t records = 0;
    if (service.LoginRecords(serial, identity_, &records) != 0 || records == 0) {
      log_.Notice("the key " + serial + " holds no login fingerprint of " + user_);
      continue;
    }
    keys.push_back({serial, entry->key});
  }
  return keys;
}

int Flow::Wait(KeyService& service, std::vector<Candidate> keys) {
  std::string serials;
  for (const Candidate& k : keys) serials += (serials.empty() ? "" : ", ") + k.serial;
  const bool chinese = ChineseLocale();
  Tell(PAM_TEXT_INFO, TouchPrompt(chinese, serials));

  const InterruptWatch interrupt;
  const auto deadline = std::chrono::steady_clock::now() + options_.timeout;
  unsigned misses = 0;
  // Each request waits about a quarter of a second on its key; the keys take turns.
  for (size_t turn = 0;; ++turn) {
    if (interrupt.Interrupted()) return Unavailable("interrupted while waiting for a finger");
    if (std::chrono::steady_clock::now() >= deadline) {
      if (misses > 0) {
        log_.Notice("no finger of " + user_ + " matched before the wait ended");
        return PAM_AUTH_ERR;
      }
      return Unavailable("no finger touched the key before the wait ended");
    }
    if (keys.empty()) return Unavailable("no registered key is left plugged in");
    const Candidate& key = keys[turn % keys.size()];
    std::array<uint8_t, vkey::proto::kLoginChallengeSize> challenge{};
    if (RAND_bytes(challenge.data(), static_cast<int>(challenge.size())) != 1) {
      return Unavailable("no random challenge could be made");
    }
    ProofAnswer answer;
    const uint32_t rc = service.Prove(key.serial, identity_, challenge, &answer);
    switch (rc) {
      case SAR_OK:
        if (VerifyLoginProof(key.key, challenge, identity_, answer.recordId, key.serial, answer.r,
                             answer.s)) {
          log_.Debug(user_ + " proved with login record " + std::to_string(answer.recordId) +
                     " of " + key.serial);
          return PAM_SUCCESS;
        }
        // Only the registered login key can have made a valid answer: whoever answered
        // this is not the key, so nothing more is asked of it.
        log_.Notice("the answer for " + key.serial +
                    " does not verify against the login key "
                    "registered for " +
                    user_ + "; refused");
        return PAM_AUTH_ERR;
      case FP_ERR_NO_FINGER:
      case FP_ERR_IMAGE:
        continue;
      case FP_ERR_NO_MATCH:
        ++misses;
        log_.Notice("a finger on " + key.serial + " matched no login fingerprint of " + user_ +
                    " (" + std::to_string(misses) + " of " + std::to_string(options_.maxTries) +
                    ")");
        if (misses >= options_.maxTries) return PAM_MAXTRIES;
        Tell(PAM_ERROR_MSG, NotRecognised(chinese, misses, options_.maxTries));
        continue;
      case SAR_PIN_LOCKED:
        log_.Notice("the key " + key.serial +
                    " refuses fingers after repeated misses until its PIN is used");
        if (misses > 0) return PAM_MAXTRIES;
        break;
      case SAR_DEVICE_REMOVED:
      case SAR_INVALIDPARAMERR:
        log_.Notice("the key " + key.serial + " was pulled out");
        break;
      case kNoLoginRecord:
        log_.Notice("the key " + key.serial + " no longer holds a login fingerprint of " + user_);
        break;
      case kServiceBroken:
        return Unavailable("the key daemon broke off");
      default:
        return Unavailable("the key " + key.serial + " answered " + Hex(rc));
    }
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(turn % keys.size()));
  }
}

}  // namespace

int AuthenticateWithFinger(pam_handle_t* pamh, const ModuleOptions& options) {
  return Flow(pamh, options).Run();
}

}  // namespace pam_morvane
