// Plug and unplug events carry the key's device-interface name.
#include <signal.h>

#include <chrono>

#include "DaemonFixture.h"
#include "vkey/client/EventSubscription.h"

namespace vkey::test {
namespace {

using std::chrono::milliseconds;

TEST_F(KeyFixture, SubscribersSeeRemovalAndArrivalWithTheInterfaceName) {
  client::EventSubscription events(client);
  client::EventSubscription second(client);
  ASSERT_TRUE(events.valid());
  ASSERT_TRUE(second.valid());
  const std::string serial = firstSerial();
  const std::string name = interfaceNameOf(serial);

  proto::DeviceEvent ev;
  EXPECT_EQ(events.next(ev, milliseconds(50)), client::EventSubscription::Wait::Timeout);

  ASSERT_EQ(client.unplug(serial), SAR_OK);
  ASSERT_EQ(client.unplug(serial), SAR_OK);  // already out: no second event
  ASSERT_EQ(client.plug(serial), SAR_OK);
  std::string created;
  ASSERT_EQ(client.createKey(0, 0, 0, created), SAR_OK);

  for (client::EventSubscription* sub : {&events, &second}) {
    ASSERT_EQ(sub->next(ev, milliseconds(2000)), client::EventSubscription::Wait::Event);
    EXPECT_EQ(ev.kind, proto::EventKind::Removal);
    EXPECT_EQ(ev.key.interfaceName, name);
    ASSERT_EQ(sub->next(ev, milliseconds(2000)), client::EventSubscription::Wait::Event);
    EXPECT_EQ(ev.kind, proto::EventKind::Arrival);
    EXPECT_EQ(ev.key.serial, serial);
    ASSERT_EQ(sub->next(ev, milliseconds(2000)), client::EventSubscription::Wait::Event);
    EXPECT_EQ(ev.kind, proto::EventKind::Arrival);
    EXPECT_EQ(ev.key.serial, created);
    EXPECT_EQ(sub->next(ev, milliseconds(50)), client::EventSubscription::Wait::Timeout);
  }
}

TEST_F(KeyFixture, TheStreamEndsWhenTheDaemonStops) {
  client::EventSubscription events(client);
  ASSERT_TRUE(events.valid());
  daemon.stop();
  proto::DeviceEvent ev;
  EXPECT_EQ(events.next(ev, milliseconds(2000)), client::EventSubscription::Wait::Closed);
}

// Asked without waiting, the subscription costs its caller nothing while the daemon
// does not answer; its answer is read with the events, and the events follow.
TEST_F(KeyFixture, ASubscriptionAskedWithoutWaitingIsAnsweredWithTheEvents) {
  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  const auto asked = std::chrono::steady_clock::now();
  client::EventSubscription events(client, client::EventSubscription::AnswerLater{});
  EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(1000));
  ASSERT_TRUE(events.valid());
  proto::DeviceEvent ev;
  EXPECT_EQ(events.next(ev, milliseconds(0)), client::EventSubscription::Wait::Timeout);
  ASSERT_EQ(::kill(daemon.pid(), SIGCONT), 0);

  const std::string serial = firstSerial();
  ASSERT_EQ(events.next(ev, milliseconds(2000)), client::EventSubscription::Wait::Timeout);
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  ASSERT_EQ(events.next(ev, milliseconds(2000)), client::EventSubscription::Wait::Event);
  EXPECT_EQ(ev.kind, proto::EventKind::Removal);
  EXPECT_EQ(ev.key.interfaceName, interfaceNameOf(serial));
}

TEST_F(KeyFixture, AWaitedSubscriptionGivesUpAfterItsWait) {
  ASSERT_EQ(::kill(daemon.pid(), SIGSTOP), 0);
  client::EventSubscription events(client, milliseconds(100));
  EXPECT_FALSE(events.valid());
  ASSERT_EQ(::kill(daemon.pid(), SIGCONT), 0);
}

}  // namespace
}  // namespace vkey::test
