// Drives the management window offscreen against a real vkeyd on a temporary socket
// and state folder: prepares the key through the daemon, opens the window, and answers
// every modal window (message boxes, the authentication window, the name dialog).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DaemonFixture.h"
#include "MorvaneToolForWBF/MorvaneWin.h"

namespace managetest {

// The message of the stand-in authentication box the tests answer.
inline constexpr const wchar_t* kAuthMarker = L"[authenticate]";

struct SeenBox {
  std::wstring caption;
  std::wstring text;
  bool question = false;
};

struct Row {
  std::wstring id;
  std::wstring name;
  bool crypt = false;
  std::wstring cryptText;
  bool wbf = false;
  bool deleteVisible = false;
};

class MorvaneFixture : public vkey::test::KeyFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // --- the key, through the daemon ---
  void ChangePin(const std::string& newPin = "Abc123");
  // The user state of this process for one change made through the daemon, with the
  // key's PIN as the fixture last set it; released with the object, so the window's
  // own actions never ride on it.
  std::unique_ptr<vkey::test::UserLogin> OwnerLogin();
  std::string GenerateKeyPair();
  std::vector<std::uint8_t> PublicKeyBytes();
  // Enrols `finger` into the store as record `id` with four touches.
  void SeedCryptoFinger(std::uint32_t id, const std::string& finger,
                        std::uint32_t attr = FP_ATTR_CRYPTO);
  // A framework enrolment of `finger` for the current user at sub-factor `subFactor`.
  void SeedLoginFinger(const std::string& finger, std::uint8_t subFactor);
  vkey::proto::FpInfo KeyRecords();
  void Touch(const std::string& finger);
  void Lift();

  // --- the window ---
  // `library`: the device library the session loads (the build's own by default).
  CMorvaneWin& Open(bool keyPairPresent = true, const std::string& library = "");
  void CloseWindow();
  int Page() { return window->CurrentPage(); }
  std::wstring Text(const std::wstring& control);
  std::vector<Row> Rows(const std::wstring& list);
  // Runs UI work until `done` holds (at most `seconds`).
  bool Settle(const std::function<bool()>& done, int seconds = 10);
  // The texts of the boxes seen so far, then forgets them.
  std::vector<std::wstring> TakeBoxTexts();

  std::string serial;
  std::unique_ptr<CMorvaneWin> window;
  std::vector<SeenBox> boxes;
  std::deque<toolkit::UINT> questionAnswers;  // IDYES when empty
  // The stand-in box's yes proves the owner to the key on the window's session, with
  // this PIN (what ChangePin last set), as the real window's PIN check does.
  bool authAnswer = true;
  int authCount = 0;
  std::string keyPin = "740352";
  // Runs once the stand-in's proof succeeded, right before the window acts.
  std::function<void()> afterProof;
  std::wstring fingerName = L"thumb";
  // With the real authentication window, the PIN the answer types into it.
  void UseRealAuthentication();
  std::wstring logonPin = L"Abc123";
  int nameDialogs = 0;

 private:
  bool savedEnglish_ = false;
};

}  // namespace managetest
