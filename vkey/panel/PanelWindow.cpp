#include "vkey/panel/PanelWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/panel/ActionRunner.h"
#include "vkey/panel/DaemonWatcher.h"
#include "vkey/panel/KeyTree.h"
#include "vkey/panel/PanelInput.h"
#include "vkey/panel/PostToUi.h"
#include "vkey/panel/ResultText.h"

namespace vkey::panel {

namespace {

client::ClientOptions withoutStart(client::ClientOptions options) {
  options.startDaemon = false;
  return options;
}

QPushButton* button(const char* text, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

QLineEdit* field(const char* name, const char* placeholder, int width) {
  auto* f = new QLineEdit;
  f->setObjectName(QString::fromUtf8(name));
  f->setPlaceholderText(QString::fromUtf8(placeholder));
  if (width > 0) f->setMaximumWidth(width);
  return f;
}

// A finger stays on the sensor this long during a tap, as `vkey tap` does.
constexpr auto kTapHold = std::chrono::milliseconds(300);

}  // namespace

PanelWindow::PanelWindow(client::ClientOptions options, bool startDaemon, QWidget* parent)
    : QWidget(parent), client_(withoutStart(options)) {
  setWindowTitle(QStringLiteral("vkey panel"));
  buildLayout();
  actions_ = std::make_unique<ActionRunner>();
  // The watcher's callbacks run on its thread: they only post to this window, and the
  // posts die with it.
  DaemonWatcher::Callbacks callbacks;
  callbacks.keys = [this](std::vector<proto::KeyStatus> keys) {
    postToUi(this, [this, keys = std::move(keys)] { showKeys(keys); });
  };
  callbacks.offline = [this] { postToUi(this, [this] { showOffline(); }); };
  watcher_ = std::make_unique<DaemonWatcher>(std::move(options), startDaemon, callbacks);
}

PanelWindow::~PanelWindow() {
  // Join the threads while everything they use still exists: a request under way
  // still asks the watcher for a refresh.
  actions_.reset();
  watcher_.reset();
}

void PanelWindow::buildLayout() {
  auto* layout = new QVBoxLayout(this);
  daemonState_ = new QLabel(QStringLiteral("Connecting to vkeyd..."));
  daemonState_->setObjectName(QStringLiteral("daemonState"));
  layout->addWidget(daemonState_);

  keys_ = new QTreeWidget;
  keys_->setObjectName(QStringLiteral("keys"));
  keys_->setHeaderLabels(keyTreeColumns());
  keys_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  keys_->setMinimumSize(760, 220);
  connect(keys_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const QString serial = serialOfItem(item);
    if (!serial.isEmpty()) serial_->setText(serial);
  });
  layout->addWidget(keys_, 1);

  layout->addWidget(buildKeyRow());
  layout->addWidget(buildNewKeyRow());
  layout->addWidget(buildFingerRow());

  message_ = new QLabel;
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  layout->addWidget(message_);
}

QWidget* PanelWindow::buildKeyRow() {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Key:")));
  serial_ = field("serial", "serial", 0);
  h->addWidget(serial_, 1);
  QPushButton* plug = button("Plug", "plug");
  QPushButton* unplug = button("Unplug", "unplug");
  QPushButton* reset = button("Reset", "reset");
  connect(plug, &QPushButton::clicked, this, [this] { plugSelected(true); });
  connect(unplug, &QPushButton::clicked, this, [this] { plugSelected(false); });
  connect(reset, &QPushButton::clicked, this, [this] { resetSelected(); });
  h->addWidget(plug);
  h->addWidget(unplug);
  h->addWidget(reset);
  return row;
}

QWidget* PanelWindow::buildNewKeyRow() {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("New key:")));
  vendorId_ = field("vendorId", "vendor id (2FD0)", 140);
  enrollCount_ = field("enrollCount", "enrol count", 110);
  captureCount_ = field("captureCount", "capture count", 110);
  h->addWidget(vendorId_);
  h->addWidget(enrollCount_);
  h->addWidget(captureCount_);
  QPushButton* create = button("Create", "create");
  connect(create, &QPushButton::clicked, this, [this] { createKey(); });
  h->addWidget(create);
  h->addStretch(1);
  return row;
}

QWidget* PanelWindow::buildFingerRow() {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Finger:")));
  for (const std::string_view name : kFingerNames) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    auto* b = new QPushButton(text);
    b->setObjectName(QStringLiteral("finger-") + text);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(b, &QPushButton::clicked, this, [this, text] { fingerName_->setText(text); });
    h->addWidget(b);
  }
  fingerName_ = field("fingerName", "finger name", 0);
  fingerName_->setMinimumWidth(120);
  fingerName_->setText(QStringLiteral("thumb"));
  h->addWidget(fingerName_);
  poorImage_ = new QCheckBox(QStringLiteral("poor image"));
  poorImage_->setObjectName(QStringLiteral("poorImage"));
  h->addWidget(poorImage_);
  QPushButton* touchButton = button("Touch", "touch");
  QPushButton* liftButton = button("Lift", "lift");
  QPushButton* tapButton = button("Tap", "tap");
  connect(touchButton, &QPushButton::clicked, this, [this] { touch(false); });
  connect(liftButton, &QPushButton::clicked, this, [this] { lift(); });
  connect(tapButton, &QPushButton::clicked, this, [this] { touch(true); });
  h->addWidget(touchButton);
  h->addWidget(liftButton);
  h->addWidget(tapButton);
  return row;
}

void PanelWindow::showKeys(const std::vector<proto::KeyStatus>& keys) {
  daemonState_->setText(QStringLiteral("Connected to vkeyd: %1 key(s)").arg(keys.size()));
  fillKeyTree(*keys_, keys);
}

void PanelWindow::showOffline() {
  daemonState_->setText(QString::fromUtf8(kDaemonNotRunning));
  keys_->clear();
}

void PanelWindow::showMessage(const QString& text, bool error) {
  message_->setText(text);
  message_->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
}

bool PanelWindow::takeSerial(std::string& serial) {
  serial = serial_->text().trimmed().toStdString();
  const std::string problem = checkSerial(serial);
  if (problem.empty()) return true;
  showMessage(QString::fromStdString(problem), true);
  return false;
}

bool PanelWindow::takeFinger(std::string& finger) {
  finger = fingerName_->text().toStdString();
  const std::string problem = checkFingerName(finger);
  if (problem.empty()) return true;
  showMessage(QString::fromStdString(problem), true);
  return false;
}

void PanelWindow::runRequest(std::function<uint32_t(client::Client&)> request, std::string serial,
                             std::string success) {
  actions_->post([this, request = std::move(request), serial = std::move(serial),
                  success = std::move(success)] {
    const uint32_t code = request(client_);
    const bool ok = code == SAR_OK;
    const QString text = QString::fromStdString(ok ? success : resultText(code, serial));
    watcher_->refreshSoon();
    postToUi(this, [this, text, ok] { showMessage(text, !ok); });
  });
}

void PanelWindow::plugSelected(bool plugged) {
  std::string serial;
  if (!takeSerial(serial)) return;
  runRequest(
      [serial, plugged](client::Client& c) { return plugged ? c.plug(serial) : c.unplug(serial); },
      serial, "Key " + serial + (plugged ? " plugged in." : " unplugged."));
}

void PanelWindow::resetSelected() {
  std::string serial;
  if (!takeSerial(serial)) return;
  runRequest([serial](client::Client& c) { return c.reset(serial); }, serial,
             "Key " + serial + " is back in factory state.");
}

void PanelWindow::createKey() {
  NewKeyFields fields;
  const std::string problem = parseNewKeyFields(
      vendorId_->text().trimmed().toStdString(), enrollCount_->text().trimmed().toStdString(),
      captureCount_->text().trimmed().toStdString(), fields);
  if (!problem.empty()) {
    showMessage(QString::fromStdString(problem), true);
    return;
  }
  actions_->post([this, fields] {
    std::string serial;
    const uint32_t code =
        client_.createKey(fields.vendorId, fields.enrollCount, fields.captureCount, serial);
    const bool ok = code == SAR_OK;
    const QString text =
        QString::fromStdString(ok ? "Key " + serial + " created." : resultText(code, ""));
    watcher_->refreshSoon();
    postToUi(this, [this, text, ok, serial] {
      showMessage(text, !ok);
      if (ok) serial_->setText(QString::fromStdString(serial));
    });
  });
}

void PanelWindow::touch(bool thenLift) {
  std::string finger;
  if (!takeFinger(finger)) return;
  // An empty serial field means the first plugged key, as `vkey touch` does.
  std::string serial = serial_->text().trimmed().toStdString();
  if (!serial.empty() && !takeSerial(serial)) return;
  const bool bad = poorImage_->isChecked();
  const std::string where = serial.empty() ? "the first plugged key" : serial;
  runRequest(
      [serial, finger, bad, thenLift](client::Client& c) {
        const uint32_t code = c.touch(serial, finger, bad);
        if (code != SAR_OK || !thenLift) return code;
        std::this_thread::sleep_for(kTapHold);
        return c.lift(serial);
      },
      serial, "Finger \"" + finger + "\" " + (thenLift ? "tapped on " : "rests on ") + where + ".");
}

void PanelWindow::lift() {
  std::string serial = serial_->text().trimmed().toStdString();
  if (!serial.empty() && !takeSerial(serial)) return;
  runRequest([serial](client::Client& c) { return c.lift(serial); }, serial,
             "Finger lifted from " +
                 (serial.empty() ? std::string("the first plugged key") : serial) + ".");
}

}  // namespace vkey::panel
