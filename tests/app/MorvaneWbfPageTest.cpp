// The system-login page and deletion with the real framework operations over the
// software key: a login enrolment through the page, clear-all while a capture waits,
// the question about unbound login fingerprints, and deletion by the vendor command.
#include <gtest/gtest.h>

#include <filesystem>

#include "MorvaneToolForWBF/startup/Startup.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "platform/toolkit/TestHooks.h"
#include "tests/app/MorvaneTestSupport.h"

namespace {

using namespace toolkit;
namespace drive = toolkit::testing;
using managetest::MorvaneFixture;
using managetest::Row;

class MorvaneWbfPage : public MorvaneFixture {
 protected:
  void SetUp() override {
    MorvaneFixture::SetUp();
    if (HasFatalFailure()) return;
    // The program's own framework operations; the authentication stays the test's.
    ManageServices services = ProgramServices();
    services.authenticate = CMorvaneWin::Services().authenticate;
    CMorvaneWin::SetServices(std::move(services));
    ChangePin();
    GenerateKeyPair();
  }
  void Click(const wchar_t* name) {
    ASSERT_NE(window->Find(name), nullptr);
    drive::Click(window->Find(name));
    drive::ProcessEvents();
  }
  std::vector<std::wstring> Ids(const wchar_t* list) {
    std::vector<std::wstring> ids;
    for (const Row& row : Rows(list)) ids.push_back(row.id);
    return ids;
  }
  size_t LoginRecords() {
    size_t n = 0;
    for (const auto& record : KeyRecords().records) n += (record.attr & FP_ATTR_WBF) != 0;
    return n;
  }
};

TEST_F(MorvaneWbfPage, LoginEnrolmentThroughThePageAddsTheRow) {
  Open();
  ASSERT_EQ(Page(), 0);
  Click(L"fpWbfAddBtn");
  ASSERT_TRUE(window->IsWorkerActive());
  EXPECT_EQ(authCount, 1);
  EXPECT_EQ(nameDialogs, 0);  // login fingerprints get no name
  // Each touch is lifted only once the worker has taken it: the prompt changes after
  // the first three, the row appears after the last.
  ASSERT_TRUE(Settle([&] { return !Text(L"fpWbfEnrollMsgText").empty(); }));
  for (int n = 0; n < 4; ++n) {
    const std::wstring before = Text(L"fpWbfEnrollMsgText");
    Touch("ring");
    if (n < 3) {
      ASSERT_TRUE(Settle([&] { return Text(L"fpWbfEnrollMsgText") != before; })) << n;
    } else {
      ASSERT_TRUE(
          Settle([&] { return !window->IsWorkerActive() && Rows(L"fpWBFList").size() == 1; }));
    }
    Lift();
  }
  const Row row = Rows(L"fpWBFList")[0];
  EXPECT_EQ(row.id, L"0");
  EXPECT_TRUE(row.wbf);
  EXPECT_FALSE(row.crypt);
  EXPECT_FALSE(row.deleteVisible);
  EXPECT_EQ(LoginRecords(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MorvaneWbfPage, ClearAllCancelsAWaitingCaptureThenClears) {
  SeedLoginFinger("ring", 3);
  SeedCryptoFinger(5, "index");
  Open();
  ASSERT_EQ(Rows(L"fpWBFList").size(), 1u);
  questionAnswers = {IDYES};  // the question about an unbound login fingerprint
  Click(L"fpWbfAddBtn");
  ASSERT_TRUE(window->IsWorkerActive());

  // Refused authentication: the capture is gone, the fingerprints stay.
  authAnswer = false;
  Click(L"fpWbfClearBtn");
  EXPECT_FALSE(window->IsWorkerActive());
  EXPECT_EQ(LoginRecords(), 1u);
  EXPECT_EQ(Rows(L"fpWBFList").size(), 1u);

  authAnswer = true;
  Click(L"fpWbfClearBtn");
  EXPECT_EQ(LoginRecords(), 0u);
  EXPECT_TRUE(Rows(L"fpWBFList").empty());
  EXPECT_EQ(Ids(L"fpCryptoList"), std::vector<std::wstring>{L"5"});
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{texts::WbfBindQuestion()});
}

TEST_F(MorvaneWbfPage, UnboundLoginFingerprintQuestionOncePerRun) {
  SeedLoginFinger("ring", 3);
  Open();
  questionAnswers = {IDNO};
  Click(L"fpWbfAddBtn");
  EXPECT_EQ(authCount, 0);
  EXPECT_FALSE(window->IsWorkerActive());
  questionAnswers = {IDYES};
  Click(L"fpWbfAddBtn");
  EXPECT_EQ(authCount, 1);
  ASSERT_TRUE(window->IsWorkerActive());
  window->SelectPage(PAGE_PIN);  // leaving the page cancels the capture
  ASSERT_TRUE(Settle([&] { return !window->IsWorkerActive(); }));
  window->SelectPage(PAGE_WBF);
  Click(L"fpWbfAddBtn");  // accepted once: not asked again
  EXPECT_EQ(authCount, 2);
  EXPECT_EQ(TakeBoxTexts().size(), 2u);
}

TEST_F(MorvaneWbfPage, DeleteRemovesTheRowThroughTheVendorCommand) {
  SeedCryptoFinger(0, "index");
  SeedCryptoFinger(1, "middle");
  SeedCryptoFinger(2, "ring");
  Open();
  window->SelectPage(PAGE_CRYPTO);
  auto deleteButtonOf = [&](int row) {
    auto* list = dynamic_cast<CListUI*>(window->Find(L"fpCryptoList"));
    auto* item = dynamic_cast<CContainerUI*>(list->GetItemAt(row));
    return item->FindSubControl(L"fpItemDeleteBtn");
  };
  authAnswer = false;
  drive::Click(deleteButtonOf(1));
  drive::ProcessEvents();
  EXPECT_EQ(KeyRecords().records.size(), 3u);

  authAnswer = true;
  drive::Click(deleteButtonOf(1));
  drive::ProcessEvents();
  EXPECT_EQ(Ids(L"fpCryptoList"), (std::vector<std::wstring>{L"0", L"2"}));
  EXPECT_EQ(KeyRecords().records.size(), 2u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(window->Session()->IsConnected());
}

TEST_F(MorvaneWbfPage, DeleteTheKeyRefusesKeepsTheRowAndSaysWhy) {
  SeedCryptoFinger(0, "index");
  SeedCryptoFinger(1, "middle");
  Open();
  window->SelectPage(PAGE_CRYPTO);
  // A folder where the key writes its new state, placed once the owner has proved
  // themselves (the PIN's check saves too): the key cannot save and answers the delete
  // command with a status other than 0x9000.
  const std::filesystem::path blocker = stateDir / (serial + ".vkey.tmp");
  afterProof = [&] { std::filesystem::create_directory(blocker); };
  auto* list = dynamic_cast<CListUI*>(window->Find(L"fpCryptoList"));
  auto* item = dynamic_cast<CContainerUI*>(list->GetItemAt(0));
  drive::Click(item->FindSubControl(L"fpItemDeleteBtn"));
  drive::ProcessEvents();
  std::filesystem::remove(blocker);
  EXPECT_EQ(TakeBoxTexts(), std::vector<std::wstring>{L"Failed to delete fingerprint:0x6581！"});
  EXPECT_EQ(Ids(L"fpCryptoList"), (std::vector<std::wstring>{L"0", L"1"}));
  EXPECT_EQ(KeyRecords().records.size(), 2u);
}

TEST_F(MorvaneWbfPage, DeleteAfterTheRealAuthenticationWindow) {
  UseRealAuthentication();
  SeedCryptoFinger(0, "index");
  SeedCryptoFinger(1, "middle");
  Open();
  window->SelectPage(PAGE_CRYPTO);
  auto clickDeleteOf = [&](int row) {
    auto* list = dynamic_cast<CListUI*>(window->Find(L"fpCryptoList"));
    auto* item = dynamic_cast<CContainerUI*>(list->GetItemAt(row));
    drive::Click(item->FindSubControl(L"fpItemDeleteBtn"));
    drive::ProcessEvents();
  };
  logonPin = L"Wrong9";
  clickDeleteOf(0);
  EXPECT_EQ(KeyRecords().records.size(), 2u);
  logonPin = L"Abc123";
  clickDeleteOf(0);
  EXPECT_EQ(authCount, 2);
  EXPECT_EQ(Ids(L"fpCryptoList"), std::vector<std::wstring>{L"1"});
  EXPECT_EQ(KeyRecords().records.size(), 1u);
}

}  // namespace
