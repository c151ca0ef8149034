// Device notifications reaching windows: offscreen windows on the UI thread, a real key
// daemon on a temporary socket, and the toolkit's delivery hooks.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "DaemonFixture.h"
#include "SkinFixture.h"
#include "platform/base/Utf8.h"
#include "platform/system/DeviceNotify.h"
#include "platform/toolkit/DeviceNotifyDelivery.h"

namespace systemtest {
namespace {

using namespace toolkit;
using Clock = std::chrono::steady_clock;

constexpr int kSkin = 710;

struct Seen {
  WPARAM event;
  DWORD deviceType;
  std::wstring name;
};

class DeviceDeliveryTest : public vkey::test::KeyFixture {
 protected:
  static void SetUpTestSuite() {
    test::RegisterSkin(kSkin, {{"w.xml", R"(<Window size="120,80"><VerticalLayout/></Window>)"}});
  }
  void SetUp() override {
    KeyFixture::SetUp();
    platform::SetDeviceNotifySocketForTest(vkey::test::socketPath());
    // The toolkit's hooks, with a count of what they hand to the UI thread (installed
    // after the toolkit's own start-up install, which would replace them).
    InstallDeviceNotifyDelivery();
    auto hooks = DeviceNotifyDeliveryHooks();
    auto deliver = hooks.deliver;
    hooks.deliver = [this, deliver](std::shared_ptr<const platform::DeviceNotification> n) {
      deliver(std::move(n));
      std::lock_guard lock(mutex);
      ++posted;
      changed.notify_all();
    };
    platform::SetDeviceNotifyHooks(std::move(hooks));
  }
  void TearDown() override {
    platform::SetDeviceNotifyHooks(DeviceNotifyDeliveryHooks());
    toolkit::testing::ProcessEvents();
    KeyFixture::TearDown();
  }

  // Opens a window that records each WM_DEVICECHANGE with its broadcast.
  std::unique_ptr<test::RecordingWindow> OpenRecordingWindow(std::vector<Seen>& seen) {
    auto window = test::OpenWindow(kSkin, L"w.xml");
    window->onMessage = [&seen](UINT msg, WPARAM wParam, LPARAM lParam, bool&) -> LRESULT {
      if (msg != WM_DEVICECHANGE) return 0;
      auto* b = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
      seen.push_back({wParam, b->dbcc_devicetype, b->dbcc_name});
      return 0;
    };
    return window;
  }

  platform::HDEVNOTIFY Register(test::RecordingWindow& window) {
    platform::DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = platform::DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = platform::kKeyInterfaceClass;
    return platform::RegisterDeviceNotificationW(window.GetHWND(), &filter, 0);
  }

  // Waits, without running the UI thread, until `count` notifications were posted.
  bool WaitPosted(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return posted >= count; });
  }

  // Runs the UI thread each time a notification is posted, until `done` holds.
  template <typename Done>
  bool ProcessUntil(Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done() && Clock::now() < deadline) {
      if (!WaitPosted(processed + 1)) break;
      {
        std::lock_guard lock(mutex);
        processed = posted;
      }
      toolkit::testing::ProcessEvents();
    }
    return done();
  }

  std::mutex mutex;
  std::condition_variable changed;
  int posted = 0;
  int processed = 0;  // notifications posted before the last run of the UI thread
};

TEST_F(DeviceDeliveryTest, RemovalArrivesAsDeviceChangeWithTheKeysName) {
  std::vector<Seen> seen;
  auto window = OpenRecordingWindow(seen);
  platform::HDEVNOTIFY handle = Register(*window);
  ASSERT_NE(handle, nullptr);
  const std::string serial = firstSerial();

  ASSERT_EQ(client.unplug(serial), 0u);
  ASSERT_TRUE(ProcessUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].event, platform::DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(seen[0].deviceType, platform::DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_EQ(seen[0].name, platform::Utf8ToWide(interfaceNameOf(serial)));

  ASSERT_EQ(client.plug(serial), 0u);
  ASSERT_TRUE(ProcessUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1].event, platform::DBT_DEVICEARRIVAL);
  EXPECT_TRUE(platform::UnregisterDeviceNotification(handle));
}

TEST_F(DeviceDeliveryTest, GoneWindowsAndEndedRegistrationsReceiveNothing) {
  std::vector<Seen> seenGone, seenUnregistered, seenLive;
  auto gone = OpenRecordingWindow(seenGone);
  auto unregistered = OpenRecordingWindow(seenUnregistered);
  auto live = OpenRecordingWindow(seenLive);
  platform::HDEVNOTIFY goneHandle = Register(*gone);
  platform::HDEVNOTIFY unregisteredHandle = Register(*unregistered);
  platform::HDEVNOTIFY liveHandle = Register(*live);
  ASSERT_TRUE(goneHandle && unregisteredHandle && liveHandle);

  ASSERT_EQ(client.unplug(firstSerial()), 0u);
  // All three are posted to the UI thread; before it runs, one window is destroyed
  // (without unregistering) and one registration ends.
  ASSERT_TRUE(WaitPosted(3));
  gone.reset();
  EXPECT_TRUE(platform::UnregisterDeviceNotification(unregisteredHandle));

  ASSERT_TRUE(ProcessUntil([&] { return !seenLive.empty(); }));
  toolkit::testing::ProcessEvents();
  EXPECT_TRUE(seenGone.empty());
  EXPECT_TRUE(seenUnregistered.empty());
  EXPECT_EQ(seenLive.size(), 1u);

  EXPECT_TRUE(platform::UnregisterDeviceNotification(goneHandle));
  EXPECT_TRUE(platform::UnregisterDeviceNotification(liveHandle));
}

}  // namespace
}  // namespace systemtest

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
