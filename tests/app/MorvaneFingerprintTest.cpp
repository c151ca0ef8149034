// The fingerprint lists and the encryption fingerprint enrolment: rows by attribute,
// the touch-by-touch enrolment with its prompts, timeout, cancellation, the full store,
// binding, the system-login box refusal, and one enrolment at a time.
#include <gtest/gtest.h>

#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "platform/base/OsVersion.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using managetest::MorvaneFixture;
using managetest::Row;

// Prepares a key through the client, opens the management window on it and compares what the lists
// and prompts show with the records the key holds. Seeding comes before the window opens, because
// opening fills the lists. Enrolment runs on a worker thread, so the tests put a finger down or
// lift it and then settle until the prompt, the lift count or the worker's end shows that the step
// was taken. Message boxes, name dialogs and authentications are answered and counted by the
// fixture, which lets a test prove that a refusal came before any question.
class MorvaneFingerprints : public MorvaneFixture {
 protected:
  // Takes the key off its factory PIN and gives it a key pair; each test does this before opening
  // the window.
  void ReadyKey() {
    ChangePin();
    GenerateKeyPair();
  }
  void Click(CControlUI* control) {
    // Reports a control that was not found, but returns from this helper only, so the calling test
    // goes on to its own checks.
    ASSERT_NE(control, nullptr);
    drive::Click(control);
    drive::ProcessEvents();
  }
  // The control `name` of the row showing `id` in `list`.
  CControlUI* InRow(const wchar_t* list, int id, const wchar_t* name) {
    auto* rows = dynamic_cast<CListUI*>(window->Find(list));
    for (int i = 0; rows != nullptr && i < rows->GetCount(); ++i) {
      auto* row = dynamic_cast<CContainerUI*>(rows->GetItemAt(i));
      // Rows carry their fingerprint id as decimal text, so a row is found by id even after it has
      // moved in the list.
      if (row != nullptr && row->GetUserData() == std::to_wstring(id))
        return row->FindSubControl(name);
    }
    return nullptr;
  }
  std::vector<std::wstring> Ids(const wchar_t* list) {
    std::vector<std::wstring> ids;
    for (const Row& row : Rows(list)) ids.push_back(row.id);
    return ids;
  }
  std::uint32_t KeyAttr(std::uint32_t id) {
    for (const auto& record : KeyRecords().records)
      if (record.id == id) return record.attr;
    // Stands for a missing record; zero would not do, since it is the valid attribute of an
    // unbound fingerprint.
    return 0xFFFFFFFF;
  }
  bool MessageHas(const std::wstring& part) {
    return Text(L"fpCryptoEnrollMsgText").find(part) != std::wstring::npos;
  }
  void StartCryptoEnrolment() {
    window->SelectPage(PAGE_CRYPTO);
    Click(window->Find(L"fpCryptoAddBtn"));
    // By now the authentication and the name dialog have been answered, so a running worker means
    // that the enrolment is waiting for touches.
    ASSERT_TRUE(window->IsWorkerActive());
  }
};

TEST_F(MorvaneFingerprints, RowsGoToTheirListByAttribute) {
  ReadyKey();
  SeedCryptoFinger(0, "index");
  SeedCryptoFinger(1, "middle", 0);
  SeedLoginFinger("ring", 8);
  const auto records = KeyRecords().records;
  ASSERT_EQ(records.size(), 3u);
  // The key picks the id of a login fingerprint, so it is read back instead of assumed.
  const std::uint32_t loginId = records[2].id;
  // With both bits set the record must appear in the login list alone: the login bit decides the
  // list, the encryption bit only the bound box.
  ASSERT_EQ(client.fpSetAttr(serial, loginId, FP_ATTR_WBF | FP_ATTR_CRYPTO, OwnerLogin()->id()),
            0u);
  Open();

  const auto crypto = Rows(L"fpCryptoList");
  ASSERT_EQ(crypto.size(), 2u);
  EXPECT_EQ(crypto[0].id, L"0");
  EXPECT_EQ(crypto[0].name, L"index");
  EXPECT_TRUE(crypto[0].crypt);
  EXPECT_EQ(crypto[0].cryptText, L"Bound");
  EXPECT_FALSE(crypto[0].wbf);
  EXPECT_TRUE(crypto[0].deleteVisible);
  EXPECT_FALSE(crypto[1].crypt);
  EXPECT_EQ(crypto[1].cryptText, L"Unbound");

  const auto login = Rows(L"fpWBFList");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(login[0].id, std::to_wstring(loginId));
  EXPECT_TRUE(login[0].crypt);
  EXPECT_TRUE(login[0].wbf);
  EXPECT_FALSE(login[0].deleteVisible);
  // Building rows with checked boxes started nothing.
  EXPECT_TRUE(boxes.empty());
  // Checking a box by hand would ask for authentication, so a count of zero shows that filling the
  // rows did not pass for clicks.
  EXPECT_EQ(authCount, 0);

  FP_RECORD found{};
  // The lookup returns 0 and fills the record when the id is known. It returns -1 for id 5, which
  // no record has, and for a null target even though id 0 exists.
  EXPECT_EQ(window->Lists().FindFPRecord(1, &found), 0);
  EXPECT_EQ(found.uAttr, 0u);
  EXPECT_EQ(window->Lists().FindFPRecord(5, &found), -1);
  EXPECT_EQ(window->Lists().FindFPRecord(0, nullptr), -1);
}

TEST_F(MorvaneFingerprints, FourTouchEnrolmentAddsTheRow) {
  ReadyKey();
  Open();
  StartCryptoEnrolment();
  EXPECT_EQ(authCount, 1);
  EXPECT_EQ(nameDialogs, 1);
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), L"Please press your finger for 3 seconds!");
  for (int n = 1; n <= 4; ++n) {
    Touch("thumb");
    if (n < 4) {
      // Gives "(1 / 4)" to "(3 / 4)"; the fourth touch completes the enrolment and has no count to
      // wait for.
      const std::wstring count = L"(" + std::to_wstring(n) + L" / 4)";
      ASSERT_TRUE(Settle([&] { return MessageHas(count); })) << n;
      EXPECT_TRUE(MessageHas(L"Please press your finger again for 3 seconds."));
    } else {
      // A placement lifted before the worker's register call took it serves nothing:
      // the last touch stays until the key has stored the record.
      ASSERT_TRUE(Settle([&] { return KeyRecords().records.size() == 1; }));
    }
    Lift();
    // The next touch must come after the worker saw this one lifted.
    if (n < 4) {
      ASSERT_TRUE(Settle([&] { return window->LiftsSeen() == n; })) << n;
    }
  }
  ASSERT_TRUE(
      Settle([&] { return !window->IsWorkerActive() && Rows(L"fpCryptoList").size() == 1; }));
  drive::ProcessEvents();
  const Row row = Rows(L"fpCryptoList")[0];
  EXPECT_EQ(row.id, L"0");
  EXPECT_EQ(row.name, L"thumb");
  EXPECT_TRUE(row.crypt);
  // Success clears the prompt, and the session is disconnected again once the worker has ended.
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), L"");
  EXPECT_EQ(KeyAttr(0), FP_ATTR_CRYPTO);
  EXPECT_FALSE(window->Session()->IsConnected());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneFingerprints, KeyPluggedInAfterStartCountsItsOwnTouches) {
  ReadyKey();
  ASSERT_EQ(client.unplug(serial), 0u);
  Open();
  // Takes the box raised by the failed list fill, so that the check for no boxes at the end covers
  // the enrolment alone.
  EXPECT_EQ(TakeBoxTexts().size(), 1u);  // the list fill could not connect
  ASSERT_EQ(client.plug(serial), 0u);
  StartCryptoEnrolment();
  for (int n = 1; n <= 4; ++n) {
    Touch("thumb");
    if (n < 4) {
      const std::wstring count = L"(" + std::to_wstring(n) + L" / 4)";
      ASSERT_TRUE(Settle([&] { return MessageHas(count); })) << n;
      Lift();
      // The lift count grows over the whole enrolment, so after touch n it must be exactly n; a
      // lift counted before the first touch would break this.
      ASSERT_TRUE(Settle([&] { return window->LiftsSeen() == n; })) << n;
    }
  }
  // The fourth touch ends the enrolment as a success: the row, no timeout text.
  ASSERT_TRUE(Settle([&] { return !window->IsWorkerActive(); }));
  Lift();
  drive::ProcessEvents();
  EXPECT_EQ(Ids(L"fpCryptoList"), std::vector<std::wstring>{L"0"});
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), L"");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneFingerprints, PlainTouchPromptsOnNewerSystems) {
  ReadyKey();
  // The version code is replaced before the enrolment starts, as it decides the wording; -1 at the
  // end takes the replacement back for the tests that follow.
  platform::SetOsVersionCodeForTest(4);
  Open();
  StartCryptoEnrolment();
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), L"Please press your finger!");
  Touch("thumb");
  EXPECT_TRUE(Settle([&] { return MessageHas(L"Please press your finger again.(1 / 4)"); }));
  Lift();
  platform::SetOsVersionCodeForTest(-1);
}

TEST_F(MorvaneFingerprints, TouchTimeoutStopsAndKeepsItsMessage) {
  ReadyKey();
  CMorvaneWin::SetEnrolTouchTimeoutForTest(std::chrono::milliseconds(600));
  Open();
  StartCryptoEnrolment();
  ASSERT_TRUE(Settle([&] { return !window->IsWorkerActive(); }));
  drive::ProcessEvents();
  // The timeout text outlives the worker, unlike a cancelled enrolment, which leaves the prompt
  // empty.
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), texts::TimedOut());
  EXPECT_TRUE(Rows(L"fpCryptoList").empty());
  EXPECT_TRUE(KeyRecords().records.empty());
}

TEST_F(MorvaneFingerprints, AFingerLeftOnTheSensorStillTimesOut) {
  ReadyKey();
  // The limit leaves room for the first touch to be counted; what then runs out is the wait for
  // the lift.
  CMorvaneWin::SetEnrolTouchTimeoutForTest(std::chrono::milliseconds(1500));
  Open();
  StartCryptoEnrolment();
  Touch("thumb");  // and never lifted
  ASSERT_TRUE(Settle([&] { return MessageHas(L"(1 / 4)"); }));
  ASSERT_TRUE(Settle([&] { return !window->IsWorkerActive(); }));
  drive::ProcessEvents();
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), texts::TimedOut());
  // No lift was seen, so the time ran out with the finger still down and not while waiting for a
  // second touch.
  EXPECT_EQ(window->LiftsSeen(), 0);
  EXPECT_TRUE(KeyRecords().records.empty());
  Lift();
}

TEST_F(MorvaneFingerprints, PageSwitchCancelsTheEnrolment) {
  ReadyKey();
  Open();
  StartCryptoEnrolment();
  Touch("thumb");
  ASSERT_TRUE(Settle([&] { return MessageHas(L"(1 / 4)"); }));
  Lift();
  window->SelectPage(PAGE_PIN);
  EXPECT_EQ(Page(), 2);
  ASSERT_TRUE(Settle([&] { return !window->IsWorkerActive(); }));
  drive::ProcessEvents();
  EXPECT_EQ(Text(L"fpCryptoEnrollMsgText"), L"");
  EXPECT_TRUE(Rows(L"fpCryptoList").empty());
  EXPECT_TRUE(KeyRecords().records.empty());
  // The key's enrolment was stopped: a new one starts from the first touch.
  StartCryptoEnrolment();
  Touch("thumb");
  // The count is back at one; had the key kept the cancelled enrolment, this touch would have been
  // the second.
  EXPECT_TRUE(Settle([&] { return MessageHas(L"(1 / 4)"); }));
  Lift();
}

TEST_F(MorvaneFingerprints, OneEnrolmentAtATimeAndCloseWaitsForIt) {
  ReadyKey();
  Open();
  StartCryptoEnrolment();
  // The three presses form the chord that asks for another enrolment while the first one still
  // waits for a finger.
  drive::PressKey(*window, VK_CONTROL);
  drive::PressKey(*window, VK_SHIFT);
  drive::PressKey(*window, 'A');
  drive::ProcessEvents();
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::EnrolmentBusy()});
  // Still the one authentication of the first enrolment: the second was refused before asking.
  EXPECT_EQ(authCount, 1);
  // Closing while the worker waits for a touch ends the worker, then the window.
  window->StopWorkersAndClose(IDCANCEL);
  // Checked without settling, since the call must not return before the worker has ended; the
  // window's own close may take further events and is awaited.
  EXPECT_FALSE(window->IsWorkerActive());
  EXPECT_TRUE(Settle([&] { return window->IsClosed(); }));
  EXPECT_TRUE(KeyRecords().records.empty());
}

TEST_F(MorvaneFingerprints, FullStoreRefusesBeforeAuthentication) {
  ReadyKey();
  // Takes each id from 0 to one below the maximum, so no slot is left.
  for (std::uint32_t id = 0; id < FP_MAX_RECORDS; ++id)
    SeedCryptoFinger(id, "finger" + std::to_string(id));
  Open();
  window->SelectPage(PAGE_CRYPTO);
  Click(window->Find(L"fpCryptoAddBtn"));
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::RegistrationFull()});
  EXPECT_EQ(authCount, 0);
  EXPECT_FALSE(window->IsWorkerActive());
}

TEST_F(MorvaneFingerprints, BindingFlipsTheKeyAndMovesTheRowToTheBottom) {
  ReadyKey();
  SeedCryptoFinger(0, "index");
  SeedCryptoFinger(1, "middle", 0);
  SeedLoginFinger("ring", 8);
  const std::uint32_t loginId = KeyRecords().records[2].id;
  ASSERT_EQ(client.fpSetAttr(serial, loginId, FP_ATTR_WBF | FP_ATTR_CRYPTO, OwnerLogin()->id()),
            0u);
  Open();

  window->SelectPage(PAGE_CRYPTO);
  Click(InRow(L"fpCryptoList", 0, L"fpItemCryptCheckBox"));
  EXPECT_EQ(authCount, 1);
  EXPECT_EQ(KeyAttr(0), 0u);
  // The list started as 0, 1. The row just unbound goes to the end, which gives 1, 0.
  EXPECT_EQ(Ids(L"fpCryptoList"), (std::vector<std::wstring>{L"1", L"0"}));
  EXPECT_EQ(Rows(L"fpCryptoList")[1].cryptText, L"Unbound");

  // A refused authentication leaves the key and the row's text as they were.
  authAnswer = false;
  // Fingerprint 1 is the first row now, so its text is checked at index 0 below.
  Click(InRow(L"fpCryptoList", 1, L"fpItemCryptCheckBox"));
  EXPECT_EQ(KeyAttr(1), 0u);
  EXPECT_EQ(Rows(L"fpCryptoList")[0].cryptText, L"Unbound");
  authAnswer = true;

  // A login fingerprint is unbound from its own page and keeps its login bit.
  window->SelectPage(PAGE_WBF);
  Click(InRow(L"fpWBFList", static_cast<int>(loginId), L"fpItemCryptCheckBox"));
  // Only the encryption bit was taken away, so the record stays in the login list with its login
  // box still checked.
  EXPECT_EQ(KeyAttr(loginId), FP_ATTR_WBF);
  const auto login = Rows(L"fpWBFList");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_FALSE(login[0].crypt);
  EXPECT_TRUE(login[0].wbf);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneFingerprints, ABindTheKeyRefusesIsToldAndTheRowFollowsTheKey) {
  ReadyKey();
  SeedCryptoFinger(0, "index");
  Open();
  window->SelectPage(PAGE_CRYPTO);
  ASSERT_EQ(Ids(L"fpCryptoList"), std::vector<std::wstring>{L"0"});
  // The key loses the record behind the window's back (and its PIN is the factory one
  // again): it refuses the change.
  ASSERT_EQ(client.reset(serial), 0u);
  // The fixture's authentication uses this PIN, so it has to follow the reset; the refusal must
  // come from the missing record and not from a wrong PIN.
  keyPin = "740352";
  Click(InRow(L"fpCryptoList", 0, L"fpItemCryptCheckBox"));
  EXPECT_EQ(authCount, 1);
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{GetDevErrorText(FP_ERR_ID)});
  // The list is read from the key again after the refusal, and the reset key holds no records.
  EXPECT_TRUE(Rows(L"fpCryptoList").empty());
}

TEST_F(MorvaneFingerprints, LoginCheckBoxRefusesEveryClick) {
  ReadyKey();
  SeedLoginFinger("ring", 8);
  const std::uint32_t loginId = KeyRecords().records[0].id;
  Open();
  auto* box = dynamic_cast<CCheckBoxUI*>(
      InRow(L"fpWBFList", static_cast<int>(loginId), L"fpItemWBFCheckBox"));
  ASSERT_NE(box, nullptr);
  Click(box);
  // The click must not leave the box unchecked: its state has to match the key's login bit, which
  // is unchanged.
  EXPECT_TRUE(box->GetCheck());
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::NoLoginPermission()});
  EXPECT_EQ(KeyAttr(loginId), FP_ATTR_WBF);
}

}  // namespace
