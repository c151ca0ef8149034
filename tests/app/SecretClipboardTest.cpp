// The mnemonic on the clipboard: plain text and the "do not keep" hint only, taken back
// when its time is up or its owner goes, never over what the person copied since, and
// its bytes wiped.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

#include "MorvaneToolForWBF/ui/SecretClipboard.h"

namespace {

using namespace std::chrono_literals;
using ui::SecretClipboard;

const std::wstring kWords = L"abandon ability able about above absent absorb abstract";

QClipboard* Clipboard() {
  return QGuiApplication::clipboard();
}

// Runs events until `done` holds or two seconds have passed.
bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  return done();
}

class SecretClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Clipboard()->clear(); }
  void TearDown() override { Clipboard()->clear(); }
};

TEST_F(SecretClipboardTest, PlainTextWithTheHintThenTakenBackWhenTheTimeIsUp) {
  SecretClipboard secret(100ms);
  secret.Offer(kWords);
  const QMimeData* data = Clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), (QStringList{"text/plain", "x-kde-passwordManagerHint"}));
  EXPECT_EQ(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
  EXPECT_EQ(Clipboard()->text().toStdWString(), kWords);
  EXPECT_TRUE(secret.StillOffered());

  // The clipboard's own bytes are the ones wiped.
  const QByteArray held = data->data("text/plain");
  ASSERT_TRUE(RunUntil([] { return Clipboard()->text().isEmpty(); }));
  EXPECT_FALSE(secret.StillOffered());
  EXPECT_EQ(held, QByteArray(held.size(), '\0'));
}

TEST_F(SecretClipboardTest, WhatThePersonCopiedSinceStays) {
  {
    SecretClipboard secret(100ms);
    secret.Offer(kWords);
    Clipboard()->setText(QStringLiteral("copied since"));
    EXPECT_FALSE(secret.StillOffered());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(Clipboard()->text(), QStringLiteral("copied since"));
  }
  EXPECT_EQ(Clipboard()->text(), QStringLiteral("copied since"));  // nor at the owner's end

  // The same words copied again by the person are theirs too.
  SecretClipboard secret(1h);
  secret.Offer(kWords);
  Clipboard()->setText(QString::fromStdWString(kWords));
  secret.Withdraw();
  EXPECT_EQ(Clipboard()->text().toStdWString(), kWords);
}

TEST_F(SecretClipboardTest, TakenBackWhenTheOwnerGoesAndWhenReplaced) {
  QByteArray first;
  {
    SecretClipboard secret(1h);
    secret.Offer(L"first words of a mnemonic");
    first = Clipboard()->mimeData()->data("text/plain");
    secret.Offer(kWords);
    EXPECT_EQ(first, QByteArray(first.size(), '\0'));  // the earlier words are wiped
    EXPECT_EQ(Clipboard()->text().toStdWString(), kWords);
  }
  const QMimeData* left = Clipboard()->mimeData();
  EXPECT_TRUE(left == nullptr || left->formats().isEmpty());
}

}  // namespace
