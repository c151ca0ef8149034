// The sensor panel: the software keys as the daemon hosts them, and buttons to plug,
// unplug, create and reset keys and to place fingers on a key's sensor.
//
// The window never calls the daemon on its own thread: a DaemonWatcher follows the
// daemon and an ActionRunner carries out the clicks; both post their results back.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "vkey/client/Client.h"
#include "vkey/protocol/Messages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vkey::panel {

class ActionRunner;
class DaemonWatcher;

class PanelWindow : public QWidget {
 public:
  // With `startDaemon` the panel starts vkeyd once at its start when none answers.
  PanelWindow(client::ClientOptions options, bool startDaemon, QWidget* parent = nullptr);
  ~PanelWindow() override;

 private:
  void buildLayout();
  QWidget* buildKeyRow();
  QWidget* buildNewKeyRow();
  QWidget* buildFingerRow();

  // UI thread: what the watcher reported.
  void showKeys(const std::vector<proto::KeyStatus>& keys);
  void showOffline();
  void showMessage(const QString& text, bool error);

  // Checks the serial field; shows the message and returns false when it is bad.
  bool takeSerial(std::string& serial);
  bool takeFinger(std::string& finger);
  void plugSelected(bool plugged);
  void resetSelected();
  void createKey();
  void touch(bool thenLift);
  void lift();

  // Runs `request` on the action thread; posts its message back and refreshes.
  void runRequest(std::function<uint32_t(client::Client&)> request, std::string serial,
                  std::string success);

  client::Client client_;
  QLabel* daemonState_ = nullptr;
  QTreeWidget* keys_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QLineEdit* vendorId_ = nullptr;
  QLineEdit* enrollCount_ = nullptr;
  QLineEdit* captureCount_ = nullptr;
  QLineEdit* fingerName_ = nullptr;
  QCheckBox* poorImage_ = nullptr;
  QLabel* message_ = nullptr;
  // Stopped in the destructor, requests first, while every control still exists.
  std::unique_ptr<DaemonWatcher> watcher_;
  std::unique_ptr<ActionRunner> actions_;
};

}  // namespace vkey::panel
