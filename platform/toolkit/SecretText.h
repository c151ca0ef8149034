// Wiping Qt strings that held a secret. Qt strings share their buffers: clearing one
// only drops a reference, and the characters stay in the released memory. These
// overwrite the shared buffer itself, so every string that shares it is wiped too.
#pragma once

#include <QByteArray>
#include <QString>

namespace toolkit {

/// Overwrites the characters of `text` in its shared buffer, then empties `text`.
void WipeInPlace(QString& text);
/// Overwrites the bytes of `bytes` in its shared buffer, then empties `bytes`.
void WipeInPlace(QByteArray& bytes);

}  // namespace toolkit
