#include "MorvaneToolForWBF/startup/Startup.h"

#include <sys/prctl.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "MorvaneToolForWBF/logon/ProcessExit.h"
#include "MorvaneToolForWBF/startup/ServiceRestart.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "MorvaneToolForWBF/ui/LayoutChoice.h"
#include "MorvaneToolForWBF/wbf/LoginFingerprints.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "MorvaneToolForWBF/wbf/WbfEnrol.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Language.h"

namespace {

// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU
constexpr toolkit::DWORD kMainWindowStyle = 0x96C80000;
constexpr toolkit::DWORD kMainWindowExStyle = 0x00000100;  // WS_EX_WINDOWEDGE

}  // namespace

ManageServices ProgramServices() {
  ManageServices services;
  services.authenticate = [](toolkit::WindowImplBase* owner, CFPDev* session) {
    return RunLogonWin(owner, session);
  };
  services.wbfEnrol = [](IWbfEnrolSink& sink) { WbfEnrolThread(sink); };
  services.cancelWbfEnrol = [](std::atomic<bool>& running,
                               std::atomic<WINBIO_SESSION_HANDLE>& session) {
    CancelWbfEnrol(running, session);
  };
  services.deleteSensorFingerprint = [](int id) { return DeleteSensorFingerprint(id); };
  services.clearLoginFingerprints = [] { ClearLoginFingerprints(); };
  return services;
}

int RunTool(int argc, char** argv) {
  // PINs and mnemonic words pass through this process: no core file, no debugger of
  // the same user reading them.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  g_isEnglish = ReadLanguageSetting();
  // The event loop runs on Qt's own dispatcher rather than GLib's: each widget the start
  // makes posts an event, and GLib's dispatcher wakes its loop with a write for every
  // one, where Qt's writes once until the loop has run. No program the tool starts
  // inherits it (it starts none); a value the user set is left as it is.
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  // The toolkit: one application object for every window of the run.
  QApplication application(argc, argv);
  RestartBiometricService();  // its result does not matter to the start
  const bool noKey = platform::HasNoKeyOption(platform::JoinCommandLine(argc, argv));
  CMorvaneWin::SetServices(ProgramServices());

  auto window = std::make_unique<CMorvaneWin>(!noKey);
  // Leaving the authentication window by Escape ends the program at once: the key is
  // left without a running enrolment or an open connection.
  logon::SetProcessEnding([&window](int code) {
    if (window) window->ReleaseForExit();
    std::fflush(nullptr);
    std::_Exit(code);
  });
  window->Create(nullptr, texts::ManagementTitle(), kMainWindowStyle, kMainWindowExStyle);
  window->CenterWindow();
  window->ShowModal();
  window.reset();
  return 0;
}
