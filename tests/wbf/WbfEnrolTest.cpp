// The login enrolment worker with a fake window, against a real key daemon.
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "WinBioFixture.h"
#include "platform/base/Language.h"
#include "platform/base/OsVersion.h"

namespace {

using namespace std::chrono_literals;
using winbio::test::WinBioFixture;

// Takes the window's place for the enrolment worker: it records messages, counts added rows and
// holds the running flag and session handle through which a cancel reaches the worker. Most tests
// run the worker on its own thread, wait for a message and then touch the key, and at the end
// compare messages, console text and stored records. The message list is guarded by a mutex, while
// the flag, handle and counter are atomic because both threads use them. textsPresent is a plain
// bool, so it has to be set before the worker starts.
class FakeSink : public IWbfEnrolSink {
 public:
  bool FindEnrolTexts() override { return textsPresent; }
  void SetEnrolMessage(const std::wstring& text) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(text);
    changed_.notify_all();
  }
  void AddPendingFingerprint() override { ++pendingAdds; }
  std::atomic<bool>& EnrolRunning() override { return running; }
  std::atomic<WINBIO_SESSION_HANDLE>& WbfSession() override { return session; }

  // The count is the total since the start, not the number of new messages, so one that arrived
  // before the call is not missed. The time limit turns a stuck worker into a failed step instead
  // of a hang.
  bool waitForMessages(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return messages_.size() >= count; });
  }
  // Returns a copy made under the lock, so the caller can read it while the worker still appends.
  std::vector<std::wstring> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  bool textsPresent = true;
  std::atomic<bool> running{true};
  std::atomic<WINBIO_SESSION_HANDLE> session{0};
  std::atomic<int> pendingAdds{0};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::wstring> messages_;
};

class WbfEnrol : public WinBioFixture {
 protected:
  void SetUp() override {
    WinBioFixture::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so it has to be checked
    // before a key is created.
    if (HasFatalFailure()) return;
    g_isEnglish = true;
    // English and OS code 0 select the "for 3 seconds" wording that the tests compare; the 3
    // captures of the key give the "/ 3" in it.
    platform::SetOsVersionCodeForTest(0);
    unplugAll();
    serial = newKey(0x2FD0, 3);
    unit = unitOf(serial);
  }
  void TearDown() override {
    // A worker left waiting by a failed step is stopped before the key goes away.
    if (worker.valid() && worker.wait_for(0s) != std::future_status::ready) {
      // Tests that call WbfEnrolThread directly never fill the future, and the valid() check keeps
      // them out of here.
      CancelWbfEnrol(sink.running, sink.session);
      worker.wait();
    }
    g_isEnglish = false;
    platform::SetOsVersionCodeForTest(-1);
    WinBioFixture::TearDown();
  }
  void start() {
    // The async policy forces a real thread; a deferred task would not run during wait_for, and
    // finished() would report false.
    worker = std::async(std::launch::async, [this] { WbfEnrolThread(sink); });
  }
  bool finished() { return worker.wait_for(10s) == std::future_status::ready; }
  std::string sampleLine(int counter) {
    return "\n Sample " + std::to_string(counter) + " captured from unit number " +
           std::to_string(unit) + ".";
  }

  // Declared before the worker on purpose: members are destroyed in reverse, and the future's
  // destructor waits for the thread, which still uses the sink.
  FakeSink sink;
  std::future<void> worker;
  std::string serial;
  WINBIO_UNIT_ID unit = 0;
};

TEST_F(WbfEnrol, TouchesEnrolCommitAndAddTheRow) {
  testing::internal::CaptureStdout();
  start();
  // Waiting for each message ensures that the worker has dealt with the previous touch before the
  // next one comes.
  ASSERT_TRUE(sink.waitForMessages(1));
  touch(serial, "thumb");
  ASSERT_TRUE(sink.waitForMessages(2));
  touch(serial, "thumb", true);  // a poor image: shown, not counted
  ASSERT_TRUE(sink.waitForMessages(3));
  touch(serial, "thumb");
  ASSERT_TRUE(sink.waitForMessages(4));
  touch(serial, "thumb");
  ASSERT_TRUE(finished());
  const std::string out = testing::internal::GetCapturedStdout();

  const std::vector<std::wstring> expected = {
      L"Please press your finger for 3 seconds!",
      L"Press finger again for 3 seconds! (1 / 3)\n",
      L"Bad capture, press finger again for 3 seconds. (1 / 3)\n",
      L"Press finger again for 3 seconds! (2 / 3)\n",
      L"",
  };
  EXPECT_EQ(sink.messages(), expected);
  // The number in each sample line is the count of good samples so far. The poor image is
  // announced as sample 1 but does not raise the count, so 1 appears twice: good 0, poor 1, good
  // 1, good 2.
  EXPECT_EQ(out, "\n Starting enrollment sequence...\n" + sampleLine(0) +
                     "\n    More data required.\n" + sampleLine(1) +
                     "\n  Error: Bad capture; reason: 7" + sampleLine(1) +
                     "\n    More data required.\n" + sampleLine(2) +
                     "\n    Template completed.\n\n Committing enrollment...\n"
                     " Press any key to continue...");
  EXPECT_EQ(sink.pendingAdds, 1);
  EXPECT_FALSE(sink.running);
  EXPECT_EQ(sink.session, 0u);

  const auto stored = records(serial);
  ASSERT_EQ(stored.size(), 1u);
  // An empty key offers id 0, which is enrolled as sub-factor 1.
  EXPECT_EQ(stored[0].id, 0u);
  EXPECT_EQ(stored[0].attr & 0x4u, 0x4u);
  EXPECT_EQ(stored[0].owner, ownIdentity());
  EXPECT_EQ(stored[0].subFactor, 1);
}

TEST_F(WbfEnrol, CancelDuringAWaitingCaptureDiscardsAtOnce) {
  testing::internal::CaptureStdout();
  start();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The handle changes without any signal, so it is polled until the worker has opened its
  // session.
  while (sink.session == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_NE(sink.session, 0u);
  CancelWbfEnrol(sink.running, sink.session);
  ASSERT_TRUE(finished());
  const std::string out = testing::internal::GetCapturedStdout();

  // A single space marks a discarded enrolment, while success ends with an empty text.
  EXPECT_EQ(sink.messages().back(), L" ");
  EXPECT_NE(out.find("\n Discarding enrollment...\n\n Press any key to continue..."),
            std::string::npos)
      << out;
  EXPECT_EQ(sink.pendingAdds, 0);
  EXPECT_EQ(sink.session, 0u);
  EXPECT_TRUE(records(serial).empty());
  // The key holds no enrolment any more.
  winbio::test::ScopedSession next;
  // An enrolment left open on the unit would make this return WINBIO_E_ENROLLMENT_IN_PROGRESS.
  EXPECT_EQ(WinBioEnrollBegin(next.handle, 1, unit), S_OK);
}

TEST_F(WbfEnrol, StopBeforeTheSessionExistsNeverWaitsForATouch) {
  // Models a stop that comes while the session handle is still 0: the flag alone has to end the
  // worker, and no sample line may appear.
  sink.running = false;
  testing::internal::CaptureStdout();
  start();
  ASSERT_TRUE(finished());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n Starting enrollment sequence...\n\n Discarding enrollment...\n\n"
            " Press any key to continue...");
  EXPECT_EQ(sink.messages().back(), L" ");
  EXPECT_EQ(sink.session, 0u);
}

TEST_F(WbfEnrol, NoFreeIdentifierEndsBeforeAnySession) {
  unplugAll();
  const std::string full = newKey(0x2FD0, 1);
  for (int id = 0; id < 10; ++id) {
    storeTemplate(full, ownIdentity(), static_cast<std::uint8_t>(id + 1), "f" + std::to_string(id));
  }
  testing::internal::CaptureStdout();
  // Called on the test's own thread, since this path returns without waiting for a touch.
  WbfEnrolThread(sink);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n GetFreeIdByCmd failed.\n");
  // The first prompt is already shown when the search for a free id fails.
  EXPECT_EQ(sink.messages(), std::vector<std::wstring>{L"Please press your finger for 3 seconds!"});
  EXPECT_FALSE(sink.running);
  EXPECT_EQ(sink.pendingAdds, 0);
  EXPECT_EQ(records(full).size(), 10u);
}

TEST_F(WbfEnrol, MissingPageTextsEndAtOnce) {
  sink.textsPresent = false;
  testing::internal::CaptureStdout();
  WbfEnrolThread(sink);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sink.messages().empty());
  // The flag is cleared on this early exit too, although nothing was shown or printed.
  EXPECT_FALSE(sink.running);
}

}  // namespace
