// The mnemonic on a real X clipboard, read by another program (xclip) as a clipboard
// manager or an editor would: the forms offered, the hint, and the ownership checks
// against what another program copied since. Runs under its own virtual display.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "MorvaneToolForWBF/ui/SecretClipboard.h"

namespace {

using namespace std::chrono_literals;
using ui::SecretClipboard;

const std::wstring kWords = L"abandon ability able about above absent absorb abstract";

bool RunUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return done();
}

// xclip on the clipboard selection; this process serves the requests meanwhile. The
// output, or nothing when xclip failed (no owner, or no such form).
std::optional<QByteArray> Xclip(QStringList args, const QByteArray& input = {}) {
  QProcess xclip;
  args << "-selection"
       << "clipboard";
  // An xclip that copies stays behind to serve its text; it must not hold our pipes.
  if (args.contains("-i")) xclip.setStandardOutputFile(QProcess::nullDevice());
  xclip.start("xclip", args);
  if (!xclip.waitForStarted(5000)) return std::nullopt;
  if (args.contains("-i")) {
    xclip.write(input);
    xclip.closeWriteChannel();
  }
  if (!RunUntil([&] { return xclip.state() == QProcess::NotRunning; })) {
    xclip.kill();
    xclip.waitForFinished();
    return std::nullopt;
  }
  if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) return std::nullopt;
  return xclip.readAllStandardOutput();
}

std::optional<QByteArray> ClipboardText() {
  return Xclip({"-o", "-t", "UTF8_STRING"});
}

TEST(SecretClipboardX11, OtherProgramsSeePlainTextAndTheHintOnly) {
  SecretClipboard secret(1h);
  secret.Offer(kWords);
  const std::optional<QByteArray> targets = Xclip({"-o", "-t", "TARGETS"});
  ASSERT_TRUE(targets.has_value());
  const QList<QByteArray> forms = targets->trimmed().split('\n');
  EXPECT_TRUE(forms.contains("x-kde-passwordManagerHint")) << targets->constData();
  EXPECT_TRUE(forms.contains("UTF8_STRING")) << targets->constData();
  for (const QByteArray& form : forms) {
    EXPECT_FALSE(form.contains("html") || form.contains("markdown") ||
                 form.contains("opendocument") || form.contains("image"))
        << form.constData();
  }
  EXPECT_EQ(Xclip({"-o", "-t", "x-kde-passwordManagerHint"}), QByteArray("secret"));
  EXPECT_EQ(ClipboardText(), QString::fromStdWString(kWords).toUtf8());

  secret.Withdraw();
  EXPECT_EQ(ClipboardText(), std::nullopt);  // nobody owns the clipboard now
}

TEST(SecretClipboardX11, TakenBackWhenTheTimeIsUpUnlessAnotherProgramCopiedSince) {
  SecretClipboard secret(300ms);
  secret.Offer(kWords);
  ASSERT_EQ(ClipboardText(), QString::fromStdWString(kWords).toUtf8());
  EXPECT_TRUE(RunUntil([&] { return !secret.StillOffered(); }));
  EXPECT_EQ(ClipboardText(), std::nullopt);

  secret.Offer(kWords);
  ASSERT_TRUE(Xclip({"-i"}, "copied in another program").has_value());
  ASSERT_TRUE(RunUntil([&] { return !secret.StillOffered(); }));
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  secret.Withdraw();
  EXPECT_EQ(ClipboardText(), QByteArray("copied in another program"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
