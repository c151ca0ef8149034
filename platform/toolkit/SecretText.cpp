#include "SecretText.h"

#include "common/Secrets/Wipe.h"

namespace toolkit {

// constData() does not detach: the write reaches the one buffer all sharers read.
// Static text (literals) is read-only and never a secret, so it is left alone.
void WipeInPlace(QString& text) {
  if (!text.isEmpty() && text.data_ptr().isMutable()) {
    secrets::Wipe(const_cast<QChar*>(text.constData()),
                  static_cast<size_t>(text.size()) * sizeof(QChar));
  }
  text.clear();
}

void WipeInPlace(QByteArray& bytes) {
  if (!bytes.isEmpty() && bytes.data_ptr().isMutable()) {
    secrets::Wipe(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  }
  bytes.clear();
}

}  // namespace toolkit
