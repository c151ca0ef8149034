// vkey-panel: plug, unplug, create and reset the software keys and touch their
// sensors with the mouse.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "vkey/panel/PanelWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vkey::client::ClientOptions options;
  bool startDaemon = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-start") == 0) {
      startDaemon = false;
    } else if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      options.socketPath = argv[++i];
    } else {
      std::printf(
          "usage: vkey-panel [--socket PATH] [--no-start]\n"
          "  --socket PATH  the daemon's socket (default: $VKEY_SOCKET or the usual place)\n"
          "  --no-start     do not start vkeyd when none answers\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  vkey::panel::PanelWindow window(options, startDaemon);
  window.show();
  return QApplication::exec();
}
