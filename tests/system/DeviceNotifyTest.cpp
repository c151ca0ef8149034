// Device notifications from a real key daemon on a temporary socket, received through
// a plain delivery hook.
#include "platform/system/DeviceNotify.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

#include "DaemonFixture.h"
#include "platform/base/LastError.h"
#include "platform/base/Utf8.h"

namespace systemtest {
namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

// One delivery as the hook saw it. `fixed` has room for a single character of the name, so the
// whole name is kept apart in `name`. Holding `notification` and `token` as shared pointers lets a
// test question them after the registration has ended.
struct Received {
  void* recipient;
  DWORD event;
  DEV_BROADCAST_DEVICEINTERFACE_W fixed;
  std::wstring name;
  Clock::time_point at;
  std::shared_ptr<const DeviceNotification> notification;
  std::shared_ptr<const void> token;
};

// Collects what the hook delivers.
class Receiver {
 public:
  // Installs both hooks at once. The fixture holds a Receiver as a member, so the hooks are in
  // place before a test body registers anything.
  Receiver() {
    DeviceNotifyHooks hooks;
    hooks.attach = [](void* recipient) -> std::shared_ptr<const void> {
      // The token's content is the recipient's own address, which lets a test prove that a
      // notification carries the token made for that recipient and not another's.
      return std::make_shared<void*>(recipient);
    };
    hooks.deliver = [this](std::shared_ptr<const DeviceNotification> n) {
      // The record, its time included, is made before the lock is taken, so waiting for the mutex
      // does not count as delivery time.
      Received r{n->Recipient(),     n->Event(), {}, n->Broadcast()->dbcc_name, Clock::now(), n,
                 n->RecipientToken()};
      // Copies just the structure's declared size. The broadcast itself is longer whenever the
      // name has any characters, because the terminating null already fills the one declared.
      std::memcpy(&r.fixed, n->Broadcast(), sizeof(r.fixed));
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(r));
      changed_.notify_all();
    };
    SetDeviceNotifyHooks(std::move(hooks));
  }
  // The deliver hook captured `this`, so empty hooks take its place before the members are
  // destroyed.
  ~Receiver() { SetDeviceNotifyHooks({}); }

  // Waits until `recipient` has received `count` notifications in all.
  bool WaitFor(void* recipient, size_t count, std::chrono::milliseconds limit) {
    // `count` is a total since construction, not a number of new arrivals: a test that has already
    // seen 2 and expects 2 more waits for 4. Deliveries made before the call count too, since the
    // predicate is checked before any sleeping.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return CountLocked(recipient) >= count; });
  }
  // Returns copies in order of delivery, so a test can examine them without the lock while more
  // may still come in.
  std::vector<Received> For(void* recipient) {
    std::lock_guard lock(mutex_);
    std::vector<Received> out;
    for (const auto& r : received_) {
      if (r.recipient == recipient) out.push_back(r);
    }
    return out;
  }

 private:
  // The caller must hold `mutex_`. It is not recursive, so taking it again here would deadlock
  // inside WaitFor's predicate.
  size_t CountLocked(void* recipient) const {
    size_t n = 0;
    for (const auto& r : received_) n += r.recipient == recipient;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
};

// A filter with no name: `dbcc_size` is the bare structure's size and everything not set here
// stays zero.
DEV_BROADCAST_DEVICEINTERFACE_W KeyFilter(GUID interfaceClass = kKeyInterfaceClass) {
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof(filter);
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = interfaceClass;
  return filter;
}

class DeviceNotifyTest : public vkey::test::KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    SetDeviceNotifySocketForTest(vkey::test::socketPath());
  }
  Receiver receiver;
  // Only the addresses matter. They stand in for window handles and tell the recipients apart; the
  // values are not read.
  int windowA = 0, windowB = 0, sentinel = 0;
};

TEST_F(DeviceNotifyTest, UnplugAndPlugReachTheRecipientWithTheKeysName) {
  auto filter = KeyFilter();
  HDEVNOTIFY handle = RegisterDeviceNotificationW(&windowA, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  ASSERT_NE(handle, nullptr);
  const std::string serial = firstSerial();
  const std::wstring name = Utf8ToWide(interfaceNameOf(serial));
  ASSERT_FALSE(name.empty());
  // The same name the device library lists, which the device session keeps.
  const auto listed = vkey::test::enumDevices();
  EXPECT_NE(std::find(listed.begin(), listed.end(), interfaceNameOf(serial)), listed.end());

  // Taken before the request goes out, so the measured latency includes the daemon's handling of
  // the unplug call itself.
  const auto unplugged = Clock::now();
  ASSERT_EQ(client.unplug(serial), 0u);
  // The removal must be in before the key is plugged again; this fixes got[0] as the removal and
  // got[1] as the arrival.
  ASSERT_TRUE(receiver.WaitFor(&windowA, 1, std::chrono::seconds(5)));
  ASSERT_EQ(client.plug(serial), 0u);
  ASSERT_TRUE(receiver.WaitFor(&windowA, 2, std::chrono::seconds(5)));

  const auto got = receiver.For(&windowA);
  ASSERT_EQ(got.size(), 2u);
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(got[0].at - unplugged);
  std::printf("unplug to delivery: %lld ms\n", static_cast<long long>(latency.count()));
  // The figure to meet is 100 ms; the bound here leaves room for a loaded machine.
  EXPECT_LT(latency.count(), 1000);

  EXPECT_EQ(got[0].event, DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(got[1].event, DBT_DEVICEARRIVAL);
  for (const auto& r : got) {
    EXPECT_EQ(r.name, name);
    EXPECT_EQ(r.fixed.dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(r.fixed.dbcc_classguid, kKeyInterfaceClass);
    // The size counts the bytes ahead of the name plus the name with its terminating null. The
    // name starts at 28 (the class GUID at 12, 16 bytes long), so with four-byte characters a name
    // of 10 gives 28 + 11 * 4 = 72.
    EXPECT_EQ(r.fixed.dbcc_size, offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                     (name.size() + 1) * sizeof(wchar_t));
    // The attach hook's token for this recipient travels with every notification.
    ASSERT_NE(r.token, nullptr);
    EXPECT_EQ(*static_cast<void* const*>(r.token.get()), &windowA);
    EXPECT_TRUE(r.notification->IsLive());
  }
  EXPECT_TRUE(UnregisterDeviceNotification(handle));
  // The record still holds the notification, but ending the registration turns it dead; a
  // notification queued for later can thus be dropped at the last moment.
  EXPECT_FALSE(got[0].notification->IsLive());
}

TEST_F(DeviceNotifyTest, NothingArrivesAfterUnregistering) {
  auto filter = KeyFilter();
  HDEVNOTIFY a = RegisterDeviceNotificationW(&windowA, &filter, 0);
  HDEVNOTIFY b = RegisterDeviceNotificationW(&windowB, &filter, 0);
  HDEVNOTIFY s = RegisterDeviceNotificationW(&sentinel, &filter, 0);
  ASSERT_TRUE(a && b && s);
  ASSERT_TRUE(UnregisterDeviceNotification(a));

  // Events are served one after the other, each to every live registration, so once
  // the sentinel has the second event nothing of the first is still on its way.
  const std::string serial = firstSerial();
  ASSERT_EQ(client.unplug(serial), 0u);
  ASSERT_EQ(client.plug(serial), 0u);
  ASSERT_TRUE(receiver.WaitFor(&sentinel, 2, std::chrono::seconds(5)));
  EXPECT_EQ(receiver.For(&windowA).size(), 0u);
  // Waits instead of counting at once, because within one event windowB may be served after the
  // sentinel.
  EXPECT_TRUE(receiver.WaitFor(&windowB, 2, std::chrono::seconds(5)));

  ASSERT_TRUE(UnregisterDeviceNotification(b));
  ASSERT_EQ(client.unplug(serial), 0u);
  ASSERT_EQ(client.plug(serial), 0u);
  // Totals again: two events from the first round and two from this one. windowB, unregistered
  // between the rounds, must stay at 2.
  ASSERT_TRUE(receiver.WaitFor(&sentinel, 4, std::chrono::seconds(5)));
  EXPECT_EQ(receiver.For(&windowB).size(), 2u);
  EXPECT_TRUE(UnregisterDeviceNotification(s));

  // A handle that has already ended is refused the second time, with the error left for
  // GetLastError.
  EXPECT_FALSE(UnregisterDeviceNotification(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(DeviceNotifyTest, OnlyTheWatchedClassIsDelivered) {
  const GUID otherClass = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  auto other = KeyFilter(otherClass);
  auto key = KeyFilter();
  // `narrow` and `wide` use the same filter, for a class the key does not have, so the flag alone
  // explains why windowB hears of the key and windowA does not. The sentinel shows that the events
  // did go out.
  HDEVNOTIFY narrow = RegisterDeviceNotificationW(&windowA, &other, 0);
  HDEVNOTIFY wide =
      RegisterDeviceNotificationW(&windowB, &other, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  HDEVNOTIFY s = RegisterDeviceNotificationW(&sentinel, &key, 0);
  ASSERT_TRUE(narrow && wide && s);
  const std::string serial = firstSerial();
  ASSERT_EQ(client.unplug(serial), 0u);
  ASSERT_EQ(client.plug(serial), 0u);
  ASSERT_TRUE(receiver.WaitFor(&sentinel, 2, std::chrono::seconds(5)));
  EXPECT_EQ(receiver.For(&windowA).size(), 0u);
  EXPECT_TRUE(receiver.WaitFor(&windowB, 2, std::chrono::seconds(5)));
  for (HDEVNOTIFY h : {narrow, wide, s}) EXPECT_TRUE(UnregisterDeviceNotification(h));
}

TEST_F(DeviceNotifyTest, TheWatcherFollowsARestartedDaemon) {
  auto filter = KeyFilter();
  HDEVNOTIFY handle = RegisterDeviceNotificationW(&windowA, &filter, 0);
  ASSERT_NE(handle, nullptr);
  restartDaemon();
  const std::string serial = firstSerial();
  // The watcher subscribes again on its own a moment later; flip the key until it has.
  bool plugged = true;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Each pass waits 100 ms for a delivery before flipping the key once more. A single flip would
  // not do: if it fell before the new subscription, nothing would ever arrive.
  while (!receiver.WaitFor(&windowA, 1, std::chrono::milliseconds(100)) &&
         Clock::now() < deadline) {
    // The request alternates so that each one really changes the key's state: unplug first, as the
    // key starts out plugged, then plug, and so on.
    ASSERT_EQ(plugged ? client.unplug(serial) : client.plug(serial), 0u);
    plugged = !plugged;
  }
  // At least one, not exactly one: a further flip may already have been delivered by the time the
  // loop ends.
  EXPECT_GE(receiver.For(&windowA).size(), 1u);
  EXPECT_TRUE(UnregisterDeviceNotification(handle));
}

// A process halted by SIGSTOP keeps its sockets open, so the watcher gets neither an answer nor an
// end of stream to wake it. The test sets no time limit; an unregistration that waited for the
// daemon would show as a hang.
TEST_F(DeviceNotifyTest, UnregisteringDoesNotWaitForTheDaemon) {
  auto filter = KeyFilter();
  HDEVNOTIFY handle = RegisterDeviceNotificationW(&windowA, &filter, 0);
  ASSERT_NE(handle, nullptr);
  // A daemon that answers nothing at all: stopping the watcher must still return.
  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  EXPECT_TRUE(UnregisterDeviceNotification(handle));
  ::kill(daemon.pid(), SIGCONT);
}

// Needs no daemon, as every call is turned down for its arguments. Each case departs from a good
// registration in one respect, so the error can be put down to that alone.
TEST(DeviceNotifyArguments, BadRegistrationsAreRefused) {
  int window = 0;
  auto good = KeyFilter();
  auto wrongType = good;
  wrongType.dbcc_devicetype = 2;
  auto tooSmall = good;
  // Twelve bytes end just where `dbcc_classguid` begins, so a filter of this size does not cover
  // the class it is meant to name.
  tooSmall.dbcc_size = 12;
  struct Case {
    void* recipient;
    const void* filter;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {nullptr, &good, 0, static_cast<DWORD>(ERROR_INVALID_HANDLE)},
      {&window, nullptr, 0, static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
      {&window, &wrongType, 0, static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
      {&window, &tooSmall, 0, static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
      {&window, &good, 0x1, static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegisterDeviceNotificationW(c.recipient, c.filter, c.flags), nullptr);
    // Read straight after the call it belongs to, before the next registration can set another
    // error.
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The 32 bytes are 12 ahead of the GUID, 16 for the GUID and 4 for the one declared character of
// the name, wchar_t being four bytes on Linux.
TEST(DeviceNotifyLayout, TheFilterHasThePlatformsSize) {
  EXPECT_EQ(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W), 32u);
  EXPECT_EQ(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid), 12u);
}

}  // namespace
}  // namespace systemtest
