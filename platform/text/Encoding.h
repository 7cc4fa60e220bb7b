#pragma once
// Byte encodings of the text files the program reads and writes: the Windows
// ANSI code page 1252 that outside programs expect, and UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zk::text {

enum class Encoding {
    Windows1252, // the Windows ANSI code page (Western European)
    Utf8,        // UTF-8 without byte-order mark
    Utf8Bom,     // UTF-8 with the byte-order mark EF BB BF in front
};

// Code page 1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; like
// Windows (MultiByteToWideChar) they map to the C1 controls U+0081, U+008D,
// U+008F, U+0090 and U+009D and back, so every byte survives a round trip.
QString decodeWindows1252(QByteArrayView bytes);
// A character code page 1252 cannot hold becomes one '?' (also one for a
// character outside the Basic Multilingual Plane, never two).
QByteArray encodeWindows1252(QStringView text);
// True when every character of the text has a byte in code page 1252.
bool fitsWindows1252(QStringView text);
// The first character of the text without a byte in code page 1252 (both
// halves of a surrogate pair); empty when every character has one.
QString firstOutsideWindows1252(QStringView text);

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence. The empty input is valid.
bool isValidUtf8(QByteArrayView bytes);
bool hasUtf8Bom(QByteArrayView bytes);

// UTF-8 when the bytes carry the byte-order mark (Utf8Bom) or are valid UTF-8
// (Utf8; this includes plain ASCII), else Windows-1252.
Encoding detectEncoding(QByteArrayView bytes);

// Decodes in the given encoding; a leading byte-order mark is dropped for both
// UTF-8 forms. Invalid UTF-8 becomes U+FFFD.
QString decode(QByteArrayView bytes, Encoding encoding);
// detectEncoding() followed by decode(); the encoding found is stored in *found.
QString decodeDetected(QByteArrayView bytes, Encoding *found = nullptr);
// Encodes in the given encoding; Utf8Bom puts the byte-order mark in front.
QByteArray encode(QStringView text, Encoding encoding);

} // namespace zk::text
