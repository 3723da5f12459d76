#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace files
{

/// The text of a Windows-1252 byte string. Every byte has a character: the five bytes the code
/// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081.. as Windows maps them, so a
/// decode followed by an encode gives the bytes back.
QString FromWindows1252(QByteArrayView bytes);

/// The Windows-1252 bytes of a text; a character the code page cannot hold becomes "?".
QByteArray ToWindows1252(const QString &text);

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
/// U+10FFFF). Pure ASCII is valid UTF-8 too.
bool IsValidUtf8(QByteArrayView bytes);

/// The encoding a text file of the suite is read in.
enum class TextEncoding {
    Windows1252, ///< the suite's own encoding; also pure ASCII, which reads the same either way
    Utf8,        ///< a valid UTF-8 file holding a byte order mark or a non-ASCII character
};

/// The encoding to read `bytes` in: UTF-8 when they are valid UTF-8 and not pure ASCII, else
/// Windows-1252. Pure ASCII counts as Windows-1252 so that a rewrite stays in the suite's
/// encoding.
TextEncoding DetectEncoding(QByteArrayView bytes);

/// Decodes a whole text file: UTF-8 (its byte order mark dropped) or Windows-1252, as detected.
QString DecodeText(QByteArrayView bytes, TextEncoding *detected = nullptr);

/// Encodes text in `encoding` (no byte order mark is added).
QByteArray EncodeText(const QString &text, TextEncoding encoding);

} // namespace files
