#include "tests/app/MorvaneTestSupport.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/ui/CheckFPName.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "platform/base/Language.h"
#include "platform/toolkit/TestHooks.h"
#include "vkey/protocol/WinBioCodes.h"

namespace managetest {

using namespace toolkit;
namespace drive = toolkit::testing;

namespace {

// The paint manager is reached through the concrete window classes, so a dialog of another type
// gives null even if it has the control. A new kind of dialog needs its own branch here.
CControlUI* FindIn(WindowImplBase& window, const wchar_t* name) {
  if (auto* base = dynamic_cast<CMyBaseWin*>(&window))
    return base->PaintManager().FindControl(name);
  if (auto* dialog = dynamic_cast<CheckFPName*>(&window))
    return dialog->PaintManager().FindControl(name);
  return nullptr;
}

// Builds the identity from the user id of the test process; user 1000 gives S-1-22-1-1000.
std::string CurrentUserIdentity() {
  return "S-1-22-1-" + std::to_string(::getuid());
}

}  // namespace

void MorvaneFixture::SetUp() {
  KeyFixture::SetUp();
  // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
  // checked here before the key is used.
  if (HasFatalFailure()) return;
  serial = firstSerial();
  savedEnglish_ = g_isEnglish;
  g_isEnglish = true;
  // The chord state belongs to the class, not to one window, so a Ctrl or Shift left over from an
  // earlier test would otherwise count in this one.
  CMorvaneWin::KeyChord().Reset();

  ManageServices services;
  // Shows a question box with kAuthMarker as its text. The hook below recognises it, counts it and
  // answers with authAnswer; only after a yes is the PIN verified on the session.
  services.authenticate = [this](WindowImplBase* owner, CFPDev* session) {
    if (ShowQuestionBox(owner->GetHWND(), kAuthMarker) != IDYES) return false;
    // The key acts only for the user state, which the real window's check makes on
    // this session; the stand-in makes it the same way.
    if (session == nullptr) return false;
    if (!session->IsConnected() && session->Connect() != 0) return false;
    ULONG triesLeft = 0;
    if (session->VerifyPIN(std::wstring(keyPin.begin(), keyPin.end()), triesLeft) != 0) {
      return false;
    }
    // Runs after the key has accepted the PIN and before the caller goes on, which lets a test
    // change something between the two.
    if (afterProof) afterProof();
    return true;
  };
  CMorvaneWin::SetServices(std::move(services));

  // Every path closes the dialog, because the code that opened it is waiting for its result.
  SetModalHook([this](WindowImplBase& w) {
    if (dynamic_cast<CMsgWin*>(&w) != nullptr) {
      CControlUI* text = FindIn(w, L"msgText");
      CControlUI* caption = FindIn(w, L"caption");
      CControlUI* cancel = FindIn(w, L"cancelBtn");
      const std::wstring message = text != nullptr ? text->GetText() : L"";
      // Checked before the box is recorded, so authentications never show up in boxes.
      if (message == kAuthMarker) {
        ++authCount;
        w.Close(authAnswer ? IDYES : IDNO);
        return;
      }
      // A visible cancel button is what tells a question from a plain message.
      const bool question = cancel != nullptr && cancel->GetOwnVisible();
      boxes.push_back({caption != nullptr ? caption->GetText() : L"", message, question});
      UINT answer = IDOK;
      if (question) {
        // Answers are used up from the front, and a question without one gets yes. With {IDNO},
        // the first question is declined and a second one confirmed.
        answer = questionAnswers.empty() ? IDYES : questionAnswers.front();
        if (!questionAnswers.empty()) questionAnswers.pop_front();
      }
      w.Close(answer);
      return;
    }
    if (dynamic_cast<CLogonWin*>(&w) != nullptr) {
      // Opens in password mode with the field focused: type the PIN, press Enter.
      ++authCount;
      drive::TypeText(w, logonPin);
      drive::PressKey(w, VK_RETURN);
      drive::ProcessEvents();
      // A PIN that is not accepted can leave the dialog open; cancelling it keeps the test from
      // hanging.
      if (!w.IsClosed()) w.Close(IDCANCEL);
      return;
    }
    if (dynamic_cast<CheckFPName*>(&w) != nullptr) {
      ++nameDialogs;
      if (CControlUI* edit = FindIn(w, L"checkFPNameEdit")) edit->SetText(fingerName);
      if (CControlUI* confirm = FindIn(w, L"checkFPNameConfirmBtn")) drive::Click(confirm);
      drive::ProcessEvents();
      if (!w.IsClosed()) w.Close(IDCANCEL);
      return;
    }
    w.Close(IDCANCEL);
  });
}

void MorvaneFixture::UseRealAuthentication() {
  // Starts from the installed services, so only the authentication is replaced. The hook then
  // types logonPin into the real logon window, and authCount still counts.
  ManageServices services = CMorvaneWin::Services();
  services.authenticate = [](WindowImplBase* owner, CFPDev* session) {
    return RunLogonWin(owner, session);
  };
  CMorvaneWin::SetServices(std::move(services));
}

void MorvaneFixture::TearDown() {
  // Comes first because the hook and the services refer to this fixture and may still be called
  // while the window closes.
  CloseWindow();
  SetModalHook({});
  CMorvaneWin::SetServices({});
  // The timeout is shared by the whole class, so a value shortened by one test would reach the
  // next.
  CMorvaneWin::SetEnrolTouchTimeoutForTest(std::chrono::seconds(60));
  g_isEnglish = savedEnglish_;
  KeyFixture::TearDown();
}

// Works only while the key has the factory PIN 740352, so once per fresh key. keyPin follows only
// after success, which keeps OwnerLogin in step with the key.
void MorvaneFixture::ChangePin(const std::string& newPin) {
  uint32_t remaining = 0;
  ASSERT_EQ(client.changePin(serial, "740352", newPin, remaining), 0u);
  keyPin = newPin;
}

// Logs in with keyPin. Callers hold the returned object for as long as they use its id.
std::unique_ptr<vkey::test::UserLogin> MorvaneFixture::OwnerLogin() {
  return std::make_unique<vkey::test::UserLogin>(client, serial, keyPin);
}

std::string MorvaneFixture::GenerateKeyPair() {
  const auto owner = OwnerLogin();
  vkey::client::PublicKey key{};
  std::string words;
  // EXPECT, because ASSERT returns without a value and is allowed only in void functions.
  EXPECT_EQ(client.genKeyPair(serial, owner->id(), key, words), 0u);
  return words;
}

// Returns an empty vector when the export fails. Two failures compare equal, so a caller that
// needs a real key should check for empty as well.
std::vector<std::uint8_t> MorvaneFixture::PublicKeyBytes() {
  vkey::client::PublicKey key{};
  if (client.exportPublicKey(serial, key) != 0) return {};
  return {key.begin(), key.end()};
}

void MorvaneFixture::SeedCryptoFinger(std::uint32_t id, const std::string& finger,
                                      std::uint32_t attr) {
  const auto owner = OwnerLogin();
  // Four rounds of touch, register and lift complete one finger. It is always registered with
  // FP_ATTR_CRYPTO, and another attribute is set only once the record is complete.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, finger, false), 0u);
    ASSERT_EQ(client.fpRegister(serial, id, finger, FP_ATTR_CRYPTO, owner->id()), 0u);
    ASSERT_EQ(client.lift(serial), 0u);
  }
  if (attr != FP_ATTR_CRYPTO) {
    ASSERT_EQ(client.fpSetAttr(serial, id, attr, owner->id()), 0u);
  }
}

void MorvaneFixture::SeedLoginFinger(const std::string& finger, std::uint8_t subFactor) {
  const auto owner = OwnerLogin();
  ASSERT_EQ(client.enrollBegin(serial, CurrentUserIdentity(), subFactor), vkey::kWinBioOk);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, finger, false), 0u);
    uint32_t reject = 0;
    // The result is not checked here; the commit after the four rounds has to succeed.
    client.enrollCapture(serial, reject);
    ASSERT_EQ(client.lift(serial), 0u);
  }
  ASSERT_EQ(client.enrollCommit(serial), vkey::kWinBioOk);
}

vkey::proto::FpInfo MorvaneFixture::KeyRecords() {
  vkey::proto::FpInfo info;
  EXPECT_EQ(client.fpGetInfo(serial, info), 0u);
  return info;
}

void MorvaneFixture::Touch(const std::string& finger) {
  ASSERT_EQ(client.touch(serial, finger, false), 0u);
}

void MorvaneFixture::Lift() {
  ASSERT_EQ(client.lift(serial), 0u);
}

// An empty library means the SKF.dll in the test binaries' folder. The returned reference is valid
// until CloseWindow destroys the window.
CMorvaneWin& MorvaneFixture::Open(bool keyPairPresent, const std::string& library) {
  window = std::make_unique<CMorvaneWin>(
      keyPairPresent,
      std::make_unique<CFPDev>(library.empty() ? vkey::test::binDir() + "/SKF.dll" : library));
  window->Create(nullptr, L"Management tool - Tarnic", 0x96C80000, 0x00000100);
  window->CenterWindow();
  window->ShowWindow(true, true);
  // Lets the events queued during start-up run, so callers can check the page and the boxes
  // straight away.
  drive::ProcessEvents();
  return *window;
}

// May be called again after a test has closed the window itself, as TearDown does. Workers are
// stopped before the object is destroyed.
void MorvaneFixture::CloseWindow() {
  if (!window) return;
  if (!window->IsClosed()) window->StopWorkersAndClose(IDCANCEL);
  Settle([&] { return window->IsClosed(); });
  window.reset();
}

std::wstring MorvaneFixture::Text(const std::wstring& control) {
  CControlUI* found = window->Find(control);
  // A marker instead of an empty text, so that a misspelled control name does not pass for an
  // empty field.
  return found != nullptr ? found->GetText() : L"<missing>";
}

std::vector<Row> MorvaneFixture::Rows(const std::wstring& listName) {
  std::vector<Row> rows;
  auto* list = dynamic_cast<CListUI*>(window->Find(listName));
  // A missing list looks the same as an empty one to the caller.
  if (list == nullptr) return rows;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* row = dynamic_cast<CContainerUI*>(list->GetItemAt(i));
    if (row == nullptr) continue;
    auto text = [&](const wchar_t* name) {
      CControlUI* c = row->FindSubControl(name);
      return c != nullptr ? c->GetText() : L"";
    };
    auto checked = [&](const wchar_t* name) {
      auto* box = dynamic_cast<CCheckBoxUI*>(row->FindSubControl(name));
      return box != nullptr && box->GetCheck();
    };
    CControlUI* del = row->FindSubControl(L"fpItemDeleteBtn");
    // The values follow the order of the fields in Row. The last one is true only if the delete
    // button is both visible and enabled.
    rows.push_back({text(L"fpItemFidLabel"), text(L"fpItemNameBtn"),
                    checked(L"fpItemCryptCheckBox"), text(L"fpItemCryptText"),
                    checked(L"fpItemWBFCheckBox"),
                    del != nullptr && del->GetOwnVisible() && del->IsEnabled()});
  }
  return rows;
}

// Checks the condition before the time, so one that already holds returns at once. Events are
// processed in each round, because work finished on other threads may need them to reach the
// window.
bool MorvaneFixture::Settle(const std::function<bool()>& done, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    drive::ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Takes the texts in the order the boxes appeared and empties the record, so the next call reports
// only newer ones.
std::vector<std::wstring> MorvaneFixture::TakeBoxTexts() {
  std::vector<std::wstring> texts;
  for (const SeenBox& box : boxes) texts.push_back(box.text);
  boxes.clear();
  return texts;
}

}  // namespace managetest
