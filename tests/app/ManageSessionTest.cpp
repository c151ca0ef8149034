// The pages' shared owner on its own, without a key or the management window: the
// session guard in each state of the enrolment worker, and the authentication entry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MorvaneToolForWBF/manage/ManageSession.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/MsgWin.h"
#include "tests/app/AppTestSupport.h"

namespace {

using namespace toolkit;
using apptest::ModalScript;

void WaitUntilCleared(const std::atomic<bool>& flag) {
  while (flag) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ManageSessionGuard : public ::testing::Test {
 protected:
  // Never created: the boxes have no parent, which the modal hook answers all the same.
  apptest::TestDialog host{L"UITestBase"};
  ManageSession shared{host, ManageServices{}, nullptr};
  std::vector<std::wstring> boxes;
  ModalScript script{[this](WindowImplBase& w) {
    if (auto* box = dynamic_cast<CMsgWin*>(&w)) {
      CControlUI* text = box->PaintManager().FindControl(L"msgText");
      boxes.push_back(text != nullptr ? text->GetText() : L"<no text>");
    }
    w.Close(IDOK);
  }};
  apptest::LanguageScope english{true};
};

TEST_F(ManageSessionGuard, FreeWithoutAWorker) {
  EXPECT_TRUE(shared.SessionFreeForUi());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ManageSessionGuard, ARunningEnrolmentRefusesWithAMessageAndGoesOn) {
  EnrolmentWorker& worker = shared.Worker();
  shared.StartWorker([&worker] { WaitUntilCleared(worker.Running()); });

  EXPECT_FALSE(shared.SessionFreeForUi());
  EXPECT_EQ(boxes, std::vector<std::wstring>{texts::EnrolmentBusy()});
  EXPECT_TRUE(worker.Active());
  EXPECT_TRUE(worker.Running());

  shared.StopEnrolmentAndWait();
  EXPECT_FALSE(worker.Active());
  EXPECT_FALSE(worker.HasThread());
}

TEST_F(ManageSessionGuard, AWorkerAskedToStopIsAwaitedBeforeTheSessionIsFree) {
  EnrolmentWorker& worker = shared.Worker();
  std::atomic<bool> bodyEnded{false};
  shared.StartWorker([&] {
    WaitUntilCleared(worker.Running());
    // The stop a worker sends the key when it sees the flag takes a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bodyEnded = true;
  });
  shared.CancelEnrolment();  // no framework cancel given: clears the flag only

  EXPECT_TRUE(shared.SessionFreeForUi());
  EXPECT_TRUE(bodyEnded);
  EXPECT_FALSE(worker.HasThread());
  EXPECT_TRUE(boxes.empty());
}

TEST(ManageSessionServices, AuthenticationIsAskedOverTheWindowWithItsSession) {
  apptest::TestDialog host{L"UITestBase"};
  // An empty entry refuses.
  EXPECT_FALSE(ManageSession(host, ManageServices{}, nullptr).Authenticate());

  WindowImplBase* seenOwner = nullptr;
  CFPDev* seenSession = nullptr;
  ManageServices services;
  services.authenticate = [&](WindowImplBase* owner, CFPDev* session) {
    seenOwner = owner;
    seenSession = session;
    return true;
  };
  auto device = std::make_unique<CFPDev>("/nonexistent/SKF.dll");  // loads nothing
  CFPDev* const given = device.get();
  ManageSession shared(host, services, std::move(device));
  EXPECT_TRUE(shared.Authenticate());
  EXPECT_EQ(seenOwner, &host);
  EXPECT_EQ(seenSession, given);
}

}  // namespace
