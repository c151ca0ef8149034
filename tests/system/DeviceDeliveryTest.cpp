// Device notifications reaching windows: offscreen windows on the UI thread, a real key
// daemon on a temporary socket, and the toolkit's delivery hooks, which read the daemon's
// events on the UI thread's event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <filesystem>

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
    // The toolkit's hooks, with a count of what they hand on (installed after the
    // toolkit's own start-up install, which would replace them). While `holding`, what
    // they hand on waits in `held` instead of going to the toolkit's delivery.
    InstallDeviceNotifyDelivery();
    auto hooks = DeviceNotifyDeliveryHooks();
    deliver = hooks.deliver;
    hooks.deliver = [this](std::shared_ptr<const platform::DeviceNotification> n) {
      ++handedOn;
      if (holding) {
        held.push_back(std::move(n));
      } else {
        deliver(std::move(n));
      }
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

  // Runs the UI thread's event loop until `done` holds.
  template <typename Done>
  bool ProcessUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return done();
  }

  static size_t ThreadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
  }

  std::function<void(std::shared_ptr<const platform::DeviceNotification>)> deliver;
  int handedOn = 0;
  bool holding = false;
  std::vector<std::shared_ptr<const platform::DeviceNotification>> held;
};

TEST_F(DeviceDeliveryTest, RemovalArrivesAsDeviceChangeWithTheKeysName) {
  std::vector<Seen> seen;
  auto window = OpenRecordingWindow(seen);
  const size_t threads = ThreadCount();
  platform::HDEVNOTIFY handle = Register(*window);
  ASSERT_NE(handle, nullptr);
  // The window's registration follows the daemon on the UI thread, not on a new thread.
  EXPECT_EQ(ThreadCount(), threads);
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

  // All three are handed on; before they reach the windows, one window is destroyed
  // (without unregistering) and one registration ends.
  holding = true;
  ASSERT_EQ(client.unplug(firstSerial()), 0u);
  ASSERT_TRUE(ProcessUntil([&] { return handedOn == 3; }));
  gone.reset();
  EXPECT_TRUE(platform::UnregisterDeviceNotification(unregisteredHandle));
  holding = false;
  for (auto& notification : held) deliver(std::move(notification));

  ASSERT_TRUE(ProcessUntil([&] { return !seenLive.empty(); }));
  toolkit::testing::ProcessEvents();
  EXPECT_TRUE(seenGone.empty());
  EXPECT_TRUE(seenUnregistered.empty());
  EXPECT_EQ(seenLive.size(), 1u);

  EXPECT_TRUE(platform::UnregisterDeviceNotification(goneHandle));
  EXPECT_TRUE(platform::UnregisterDeviceNotification(liveHandle));
}

TEST_F(DeviceDeliveryTest, TheLoopFollowsARestartedDaemon) {
  std::vector<Seen> seen;
  auto window = OpenRecordingWindow(seen);
  platform::HDEVNOTIFY handle = Register(*window);
  ASSERT_NE(handle, nullptr);
  restartDaemon();
  const std::string serial = firstSerial();
  // The loop subscribes again a moment later; flip the key until a change arrives.
  bool plugged = true;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!ProcessUntil([&] { return !seen.empty(); }, std::chrono::seconds(0)) &&
         Clock::now() < deadline) {
    ASSERT_EQ(plugged ? client.unplug(serial) : client.plug(serial), 0u);
    plugged = !plugged;
    ProcessUntil([&] { return !seen.empty(); }, std::chrono::seconds(1));
  }
  EXPECT_FALSE(seen.empty());
  EXPECT_TRUE(platform::UnregisterDeviceNotification(handle));
}

}  // namespace
}  // namespace systemtest

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
