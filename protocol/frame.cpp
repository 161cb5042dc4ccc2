#include "protocol/frame.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace protocol {
namespace {
constexpr const char* kCharset = "GBK";

// Opening a converter looks its tables up by name, which costs more than a whole frame's
// conversion; every frame and reply goes through these, so each thread keeps one of each.
QStringEncoder& encoder() {
    thread_local QStringEncoder encoder(kCharset);
    encoder.resetState();
    return encoder;
}

QStringDecoder& decoder() {
    thread_local QStringDecoder decoder(kCharset);
    decoder.resetState();
    return decoder;
}
} // namespace

QString stationField(int station) {
    return QStringLiteral("%1").arg(validStation(station), int(kStationLength), 10, QChar(u'0'));
}

QString commandText(QStringView code, QStringView data, int station) {
    QString text;
    text.reserve(kDataAt + data.size());
    text += kStart;
    text += stationField(station);
    text += kCommandMark;
    text += code;
    text += data;
    return text;
}

QString checkCode(QStringView text) {
    quint16 acc = 0;
    QStringEncoder& enc = encoder();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            acc ^= c.unicode();
            continue;
        }
        // One character at a time (a surrogate pair stays together) so that each code is known.
        const qsizetype len = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray code = enc.encode(text.sliced(i, len));
        i += len - 1;
        quint16 value = 0;
        for (char b : code) {
            value = static_cast<quint16>((value << 8) | static_cast<quint8>(b));
        }
        acc ^= value;
    }
    QString hex = QString::number(acc, 16).toUpper();
    if (hex.size() < 2) {
        hex.prepend(u'0');
    }
    return hex;
}

QString frame(QStringView text) {
    return text.toString() + checkCode(text) + QChar(kEnd);
}

QByteArray toWire(QStringView text) {
    return encoder().encode(text);
}

QString fromWire(const QByteArray& bytes) {
    return decoder().decode(bytes);
}

} // namespace protocol
