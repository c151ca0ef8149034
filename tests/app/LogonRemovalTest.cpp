// A key pulled out with the key's own command while the authentication window waits:
// the window closes for the session's key only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>

#include "LogonFixture.h"
#include "platform/system/DeviceNotify.h"

namespace logontest {
namespace {

// Delivers device notifications to the registered window on the UI thread, as the
// toolkit's delivery does: dropped once the window or the registration is gone.
class DeviceDelivery {
 public:
  DeviceDelivery() {
    platform::DeviceNotifyHooks hooks;
    hooks.attach = [](void* recipient) -> std::shared_ptr<const void> {
      return static_cast<WindowImplBase*>(recipient)->AliveToken();
    };
    hooks.deliver = [](std::shared_ptr<const platform::DeviceNotification> n) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [n] {
            auto alive = std::static_pointer_cast<const bool>(n->RecipientToken());
            if (!n->IsLive() || !alive || !*alive) return;
            static_cast<WindowImplBase*>(n->Recipient())
                ->SendMessage(WM_DEVICECHANGE, n->Event(),
                              reinterpret_cast<LPARAM>(n->Broadcast()));
          },
          Qt::QueuedConnection);
    };
    platform::SetDeviceNotifyHooks(std::move(hooks));
  }
  ~DeviceDelivery() { platform::SetDeviceNotifyHooks({}); }
};

class LogonUnplug : public LogonFixture {
 protected:
  void SetUp() override {
    LogonFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(session->Connect(), SAR_OK);
  }
};

TEST_F(LogonUnplug, PullingTheKeyOutClosesOnlyForTheSessionsKey) {
  DeviceDelivery delivery;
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
