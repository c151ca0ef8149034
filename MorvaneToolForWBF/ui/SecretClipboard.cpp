#include "MorvaneToolForWBF/ui/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "platform/toolkit/SecretText.h"

namespace ui {

SecretClipboard::SecretClipboard(std::chrono::milliseconds lifetime) {
  timer_.setSingleShot(true);
  timer_.setInterval(lifetime);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Withdraw(); });
}

SecretClipboard::~SecretClipboard() {
  Withdraw();
}

void SecretClipboard::Offer(const std::wstring& secret) {
  Withdraw();
  QString text = QString::fromStdWString(secret);
  bytes_ = text.toUtf8();
  toolkit::WipeInPlace(text);
  // Plain text and the hint only: no rich forms for an editor to keep, and nothing a
  // clipboard manager would store in its history.
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/plain"), bytes_);
  data->setData(QString::fromLatin1(kHintType), QByteArray(kHintSecret));
  offered_ = data;
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  timer_.start();
}

bool SecretClipboard::StillOffered() const {
  if (offered_.isNull() || QGuiApplication::instance() == nullptr) return false;
  return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == offered_.data();
}

void SecretClipboard::Withdraw() {
  timer_.stop();
  if (StillOffered()) QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  offered_ = nullptr;
  // The clipboard's copy shares this buffer while it lives: wiping here wipes it too.
  toolkit::WipeInPlace(bytes_);
}

}  // namespace ui
