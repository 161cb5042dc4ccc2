/*
 * Builds command frames and converts text to and from GBK bytes. Frame() relies on FCS() for the
 * check code, and each conversion starts with a fresh converter, so no state carries over between
 * calls.
 */
#include "link/frame.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace comm {
namespace {
constexpr const char* kCharset = "GBK";
}

QString FCS(QStringView text) {
    quint16 acc = 0;
    QStringEncoder encoder(kCharset);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            acc ^= c.unicode();
            continue;
        }
        // One character at a time (a surrogate pair stays together) so that each code is known.
        const qsizetype len = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray code = encoder.encode(text.sliced(i, len));
        // The loop's own ++i passes one unit, so this adds 1 only for a surrogate pair.
        i += len - 1;
        quint16 value = 0;
        for (char b : code) {
            value = static_cast<quint16>((value << 8) | static_cast<quint8>(b));
        }
        acc ^= value;
    }
    QString hex = QString::number(acc, 16).toUpper();
    // QString::number() gives no leading zero: "AB" is 0x41 ^ 0x42 = 3, which becomes "03"; an
    // empty text gives "00".
    if (hex.size() < 2) {
        hex.prepend(u'0');
    }
    return hex;
}

QString Frame(QStringView text) {
    return text.toString() + FCS(text) + QChar(u'\r');
}

QByteArray ToWire(QStringView text) {
    QStringEncoder encoder(kCharset);
    return encoder.encode(text);
}

QString FromWire(const QByteArray& bytes) {
    QStringDecoder decoder(kCharset);
    return decoder.decode(bytes);
}

} // namespace comm
