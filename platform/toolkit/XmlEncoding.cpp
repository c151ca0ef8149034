/*
 * Answers questions about encoding names and converts text to UTF-8 through Qt's string
 * converters. Each public function first copies the name into a QByteArray, because Qt is given a
 * null-terminated string here and a string_view need not be one.
 */
#include "XmlEncoding.h"

#include <QByteArray>
#include <QStringDecoder>

namespace toolkit {
namespace {

bool IsWideUnicode(QStringConverter::Encoding encoding) {
  switch (encoding) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Accepts UTF-16 and UTF-32 names too, although TranscodeToUtf8 refuses them.
bool IsKnownEncodingName(std::string_view name) {
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  return QStringDecoder(key.constData()).isValid();
}

bool IsUtf8EncodingName(std::string_view name) {
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  const auto encoding = QStringConverter::encodingForName(key.constData());
  return encoding && *encoding == QStringConverter::Utf8;
}

std::optional<std::string> TranscodeToUtf8(std::string_view name, std::string_view bytes) {
  const QByteArray key(name.data(), static_cast<qsizetype>(name.size()));
  const auto builtin = QStringConverter::encodingForName(key.constData());
  if (builtin && IsWideUnicode(*builtin)) return std::nullopt;
  QStringDecoder decoder(key.constData());
  if (!decoder.isValid()) return std::nullopt;
  const QByteArray decoderName = QByteArray(decoder.name()).toUpper();
  // encodingForName knows only Qt's built-in encodings; where Qt can use further converters,
  // another alias may still open a UTF-16 or UTF-32 decoder, so the decoder's own name is checked
  // as well.
  if (decoderName.startsWith("UTF-16") || decoderName.startsWith("UTF-32")) return std::nullopt;
  // Stateful decoding without a final flush leaves an incomplete tail out.
  const QString text =
      decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

}  // namespace toolkit
