#pragma once
// Turning the fuzzer's bytes into the texts the program handles, and the checks on them.

#include "fuzzcheck.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, QStringView text, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  text: ", file, line, what);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != u'\\') {
            std::fputc(static_cast<char>(u), stderr);
        } else {
            std::fprintf(stderr, "\\u%04X", static_cast<unsigned>(u));
        }
    }
    std::fputc('\n', stderr);
    std::abort();
}

// The bytes as UTF-8, the way a pasted entry or a received text usually arrives.
inline QString Utf8(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The bytes as UTF-16 code units, so that lone surrogates, NULs and any code unit can occur.
inline QString Utf16(const std::uint8_t* data, std::size_t size) {
    QString s;
    s.reserve(static_cast<qsizetype>(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        s.append(QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8)));
    }
    return s;
}

// Every character as its byte, 0 to 255: how a reply's bytes look when nothing is decoded.
inline QString Latin1(const std::uint8_t* data, std::size_t size) {
    return QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

inline bool IsPrintableAscii(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

// The check code of an ASCII text, computed here on its own: the XOR of its bytes, two digits.
inline QString AsciiCheckCode(QStringView text) {
    unsigned x = 0;
    for (QChar c : text) {
        x ^= c.unicode();
    }
    return QString::number(x, 16).toUpper().rightJustified(2, u'0');
}

} // namespace fuzz
