// The panel offscreen against a real vkeyd: its buttons change the daemon's state,
// changes made elsewhere show up in it, and it survives the daemon going away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <future>
#include <memory>

#include "DaemonFixture.h"
#include "common/SkfAbi/SkfApi.h"
#include "vkey/panel/PanelWindow.h"

namespace vkey::test {
namespace {

// Drives a real PanelWindow by widget name and checks two views of the same key: the daemon's
// state, asked through the fixture's client, and the panel's tree, labels and fields. A click
// returns before its effect is known, so each check that depends on one polls with
// QTest::qWaitFor, which keeps the panel's event loop turning; a plain blocking wait on the UI
// thread would stop the updates being waited for. SetUp ends only once the first key has its row,
// so tests start from a filled tree.
class PanelTest : public KeyFixture {
 protected:
  void SetUp() override {
    KeyFixture::SetUp();
    serial = firstSerial();
    client::ClientOptions options;
    options.socketPath = socketPath();
    options.startDaemon = false;
    panel = std::make_unique<panel::PanelWindow>(options, false);
    panel->show();
    ASSERT_TRUE(waitForRow(serial)) << daemonText().toStdString();
  }
  // The panel goes first, while the fixture it talks to still stands.
  void TearDown() override {
    panel.reset();
    KeyFixture::TearDown();
  }

  // Looks a widget up by its Qt object name, so renaming one in the panel breaks the tests that
  // use it; the failure prints the name.
  template <typename T>
  T* child(const char* name) {
    T* w = panel->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
  void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
  QString daemonText() { return child<QLabel>("daemonState")->text(); }
  QString messageText() { return child<QLabel>("message")->text(); }

  // Matches the serial kept under Qt::UserRole in column 0, not the visible text, and only among
  // top-level rows, since records are child rows. Returns null when the key has no row.
  QTreeWidgetItem* rowOf(const std::string& key) {
    QTreeWidget* tree = child<QTreeWidget>("keys");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = tree->topLevelItem(i);
      if (item->data(0, Qt::UserRole).toString().toStdString() == key) return item;
    }
    return nullptr;
  }
  // With the default column of -1 the row's existence is enough; otherwise the cell must equal
  // text exactly. The row is looked up afresh on each poll, so no item pointer is held while
  // events run.
  bool waitForRow(const std::string& key, int column = -1, const QString& text = {}) {
    return QTest::qWaitFor(
        [&] {
          QTreeWidgetItem* row = rowOf(key);
          return row && (column < 0 || row->text(column) == text);
        },
        10000);
  }
  // A fragment is enough, and a message already showing counts, so a caller expecting a repeat
  // must clear the label first.
  bool waitForMessage(const QString& text) {
    return QTest::qWaitFor([&] { return messageText().contains(text); }, 10000);
  }
  // Asks the daemon, not the panel, and only about the key in the serial member; pair it with
  // waitForRow to check what is displayed.
  bool keyState(const std::function<bool(const proto::KeyStatus&)>& ready) {
    // Keeps the UI thread's events flowing while the daemon is asked.
    return QTest::qWaitFor(
        [&] { return waitForKey(client, serial, ready, std::chrono::milliseconds(0)); }, 10000);
  }

  std::string serial;
  std::unique_ptr<panel::PanelWindow> panel;
};

TEST_F(PanelTest, PlugButtonsAndFingerButtonsChangeTheDaemonsKey) {
  type("serial", QString::fromStdString(serial));
  click("unplug");
  ASSERT_TRUE(keyState([](const auto& k) { return !k.key.plugged; }));
  EXPECT_TRUE(waitForRow(serial, 1, "unplugged"));
  click("plug");
  ASSERT_TRUE(keyState([](const auto& k) { return k.key.plugged; }));
  EXPECT_TRUE(waitForRow(serial, 1, "plugged"));

  click("finger-middle");
  click("touch");
  ASSERT_TRUE(keyState([](const auto& k) { return k.fingerOnSensor == "middle"; }));
  EXPECT_TRUE(waitForRow(serial, 5, "middle"));
  click("lift");
  ASSERT_TRUE(keyState([](const auto& k) { return k.fingerOnSensor.empty(); }));

  // A tap serves exactly one sample to a waiting enrolment, then leaves the sensor
  // free; with "poor image" the sample is refused.
  const UserLogin owner(client, serial);
  for (const bool poor : {true, false}) {
    SCOPED_TRACE(poor ? "poor image" : "good image");
    // fpRegister blocks until a sample arrives, so it runs on its own thread while this one polls
    // through the same client and clicks.
    auto registered = std::async(std::launch::async, [&] {
      return client.fpRegister(serial, 1, "middle", FP_ATTR_CRYPTO, owner.id());
    });
    // The tap must come after the enrolment has begun to wait, because a tap leaves no finger
    // behind for a later one.
    ASSERT_TRUE(keyState([](const auto& k) { return k.sensorWaiters > 0; }));
    child<QCheckBox>("poorImage")->setChecked(poor);
    click("tap");
    // Wait on the event loop: the click's result is posted back to the UI thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return registered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_EQ(registered.get() == SAR_OK, !poor);
    ASSERT_TRUE(keyState([](const auto& k) { return k.fingerOnSensor.empty(); }));
  }
  // Two taps, one accepted sample: the poor one did not count.
  ASSERT_TRUE(keyState([](const auto& k) { return k.registering.accepted == 1; }));
}

TEST_F(PanelTest, CreateAndResetThroughTheButtons) {
  type("vendorId", "1A2B");
  type("enrollCount", "3");
  type("captureCount", "2");
  click("create");
  ASSERT_TRUE(waitForMessage("created"));
  // Creating puts the new key's serial in the field, which is why the old serial is typed again
  // before the reset below.
  const std::string made = child<QLineEdit>("serial")->text().toStdString();
  ASSERT_NE(made, serial);
  std::vector<proto::KeyStatus> keys;
  ASSERT_EQ(client.status(keys), SAR_OK);
  ASSERT_EQ(keys.size(), 2u);
  // The order of the two keys is not relied on; the next check catches the case where neither is
  // the new one.
  const auto& fresh = keys[0].key.serial == made ? keys[0] : keys[1];
  EXPECT_EQ(fresh.key.serial, made);
  EXPECT_EQ(fresh.key.vendorId, 0x1A2B);
  EXPECT_EQ(fresh.fp.enrollCount, 3u);
  EXPECT_EQ(fresh.captureCount, 2u);
  EXPECT_TRUE(waitForRow(made));

  uint32_t remaining = 0;
  // Uses up a PIN try first; with a full counter the final wait would pass without any reset.
  ASSERT_NE(client.verifyPin(serial, "000000", remaining), SAR_OK);
  type("serial", QString::fromStdString(serial));
  click("reset");
  ASSERT_TRUE(keyState([](const auto& k) { return k.pinRemaining == k.pinMaxRetries; }));
}

TEST_F(PanelTest, ChangesMadeElsewhereShowUp) {
  // A plug event, then changes that come without an event: PIN tries and records.
  ASSERT_EQ(client.unplug(serial), SAR_OK);
  EXPECT_TRUE(waitForRow(serial, 1, "unplugged"));
  ASSERT_EQ(client.plug(serial), SAR_OK);
  EXPECT_TRUE(waitForRow(serial, 1, "plugged"));

  uint32_t remaining = 0;
  ASSERT_NE(client.verifyPin(serial, "000000", remaining), SAR_OK);
  // The expected cell follows the daemon's answer: with 9 tries left it reads "9 of 10".
  EXPECT_TRUE(waitForRow(serial, 3, QStringLiteral("%1 of 10").arg(remaining)));

  const UserLogin owner(client, serial);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(client.touch(serial, "index", false), SAR_OK);
    // The record carries the name given here, "right index", not the touched finger's "index", and
    // the row below must show it.
    ASSERT_EQ(client.fpRegister(serial, 2, "right index", FP_ATTR_CRYPTO, owner.id()), SAR_OK);
    ASSERT_EQ(client.lift(serial), SAR_OK);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTreeWidgetItem* row = rowOf(serial);
        // The count is tested before child(0) is read, so a row without records just polls again.
        return row && row->childCount() == 1 &&
               row->child(0)->text(0) == QStringLiteral("#2 \"right index\"") &&
               row->child(0)->text(6).startsWith(QStringLiteral("crypto"));
      },
      10000));

  std::string other;
  ASSERT_EQ(client.createKey(0, 0, 0, other), SAR_OK);
  EXPECT_TRUE(waitForRow(other));
}

TEST_F(PanelTest, DaemonGoneShowsNotRunningAndComesBack) {
  daemon.crash();
  ASSERT_TRUE(QTest::qWaitFor([&] { return daemonText() == "daemon not running"; }, 10000));
  EXPECT_EQ(rowOf(serial), nullptr);
  // A click meanwhile says so too, rather than pretending it worked.
  type("serial", QString::fromStdString(serial));
  click("unplug");
  EXPECT_TRUE(waitForMessage("daemon not running"));

  restartDaemon();
  // "plugged" also shows that the unplug clicked during the outage was not kept and carried out
  // later.
  ASSERT_TRUE(waitForRow(serial, 1, "plugged"));
  EXPECT_TRUE(daemonText().startsWith("Connected"));
  click("unplug");
  EXPECT_TRUE(keyState([](const auto& k) { return !k.key.plugged; }));
}

TEST_F(PanelTest, BadInputIsRefusedWithAMessageAndChangesNothing) {
  struct Case {
    const char* field;
    QString value;
    const char* button;
    const char* message;
  };
  // The long values are one past their limits, 33 against 32 and 65 against 64. "NOSUCHKEY" is
  // well formed, so it gets as far as the lookup.
  const Case cases[] = {
      {"serial", "", "unplug", "Select a key"},
      {"serial", "VK 123", "unplug", "only letters, digits"},
      {"serial", QString(33, QLatin1Char('A')), "reset", "at most 32"},
      {"serial", "NOSUCHKEY", "unplug", "No key with serial \"NOSUCHKEY\""},
      {"fingerName", "", "touch", "Type a finger name"},
      {"fingerName", "two words", "tap", "no spaces"},
      {"fingerName", QString(65, QLatin1Char('x')), "touch", "at most 64"},
      {"vendorId", "XYZ", "create", "vendor id"},
      {"enrollCount", "0", "create", "enrol count"},
      {"captureCount", "17", "create", "capture count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value.toStdString());
    // Each round restores usable values and then overwrites one field, so only that field can
    // cause the refusal.
    type("serial", QString::fromStdString(serial));
    type("fingerName", "thumb");
    for (const char* f : {"vendorId", "enrollCount", "captureCount"}) type(f, "");
    type(c.field, c.value);
    child<QLabel>("message")->clear();
    click(c.button);
    EXPECT_TRUE(waitForMessage(QString::fromUtf8(c.message))) << messageText().toStdString();
  }
  std::vector<proto::KeyStatus> keys;
  // The control side is asked because the token side does not show a resting finger. One key,
  // plugged and untouched, means no create, unplug or touch got through.
  ASSERT_EQ(client.controlStatus(keys), SAR_OK);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys[0].key.plugged);
  EXPECT_TRUE(keys[0].fingerOnSensor.empty());
}

}  // namespace
}  // namespace vkey::test

int main(int argc, char** argv) {
  // Must precede the QApplication, whose constructor picks the platform plugin; this lets the
  // tests run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
