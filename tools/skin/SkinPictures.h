// The pictures of the skin archive, drawn in code so that the repository holds no
// binary art. Each picture has the name, size and cells that the windows expect.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace skin {

struct Picture {
  QString name;      // plain entry name in the archive, e.g. "logo.png"
  QByteArray bytes;  // the encoded file
};

/// Frame `index` (0..kFingerprintFrames-1) of the animated fingerprint, 221 x 224.
inline constexpr int kFingerprintFrames = 8;
QImage DrawFingerprintFrame(int index);

/// Encodes the eight fingerprint frames as a looping GIF.
QByteArray EncodeFingerprintGif();

/// The skin's logo, `size` pixels square (the archive holds it at 90).
QImage DrawLogo(int size);

/// Every picture of the archive, encoded. Needs a QGuiApplication (image plugins).
std::vector<Picture> DrawAllPictures();

}  // namespace skin
