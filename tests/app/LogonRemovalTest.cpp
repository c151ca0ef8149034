// A key pulled out with the key's own command while the authentication window waits:
// the toolkit delivers the removal, and the window closes for the session's key only.
#include <gtest/gtest.h>

#include "LogonFixture.h"

namespace logontest {
namespace {

class LogonUnplug : public LogonFixture {
 protected:
  void SetUp() override {
    LogonFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(session->Connect(), SAR_OK);
  }
};

TEST_F(LogonUnplug, PullingTheKeyOutClosesOnlyForTheSessionsKey) {
  std::string otherSerial;
  ASSERT_EQ(client.createKey(0x2FD0, 4, 4, otherSerial), SAR_OK);
  for (bool fingerprintMode : {false, true}) {
    bool stayedForOther = false, closedForOwn = false, workerAtEnd = true;
    const UINT result = RunWindow([&](CLogonWin& w) {
      if (fingerprintMode) ChordF(w);
      ASSERT_EQ(client.unplug(otherSerial), SAR_OK);
      stayedForOther =
          !apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::milliseconds(500));
      ASSERT_EQ(client.unplug(serial), SAR_OK);
      closedForOwn = apptest::SettleUntil([&] { return w.IsClosed(); }, std::chrono::seconds(5));
      workerAtEnd = w.IsMatchWorkerActive();
    });
    EXPECT_TRUE(stayedForOther);
    EXPECT_TRUE(closedForOwn);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(workerAtEnd);
    ASSERT_EQ(client.plug(serial), SAR_OK);
    ASSERT_EQ(client.plug(otherSerial), SAR_OK);
  }
}

}  // namespace
}  // namespace logontest
