// SecretClipboard: puts a secret (the mnemonic words) on the clipboard for a limited
// time. The text goes out as plain text only, marked so that clipboard managers keep
// no copy, and it is taken back when the time is up and when the owner goes, but only
// while the clipboard still holds it: whatever the person copied since stays.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <string>

class QMimeData;

namespace ui {

class SecretClipboard {
 public:
  static constexpr std::chrono::milliseconds kDefaultLifetime = std::chrono::minutes(1);
  // The MIME type and value that clipboard managers read as "do not keep".
  static constexpr const char* kHintType = "x-kde-passwordManagerHint";
  static constexpr const char* kHintSecret = "secret";

  explicit SecretClipboard(std::chrono::milliseconds lifetime = kDefaultLifetime);
  ~SecretClipboard();
  SecretClipboard(const SecretClipboard&) = delete;
  SecretClipboard& operator=(const SecretClipboard&) = delete;

  /// Replaces the clipboard's content by `secret` and starts the lifetime anew.
  void Offer(const std::wstring& secret);
  /// Empties the clipboard if it still holds the offered secret; forgets the secret.
  void Withdraw();
  /// Whether the clipboard holds the secret offered last.
  bool StillOffered() const;

 private:
  QTimer timer_;
  // Owned by the clipboard; null once the clipboard let go of it.
  QPointer<QMimeData> offered_;
  // Shares its buffer with the offered data, so that the bytes can be wiped in place.
  QByteArray bytes_;
};

}  // namespace ui
