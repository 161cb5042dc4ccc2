#pragma once
// Random text for the tests that feed whatever an operator could type, or a line could deliver,
// to code that reads it.

#include <QRandomGenerator>
#include <QString>

// A string of random characters drawn from the kinds that break naive code: control characters,
// ASCII, Latin-1, CJK and lone surrogates.
inline QString randomText(QRandomGenerator& rng, int maxLength) {
    QString s;
    const int n = rng.bounded(maxLength + 1);
    for (int i = 0; i < n; ++i) {
        switch (rng.bounded(5)) {
        case 0:
            s += QChar(char16_t(rng.bounded(32)));
            break;
        case 1:
            s += QChar(char16_t(32 + rng.bounded(95)));
            break;
        case 2:
            s += QChar(char16_t(
                QStringLiteral("0123456789abcdefABCDEF&H-+.E ")[rng.bounded(29)].unicode()));
            break;
        case 3:
            s += QChar(char16_t(0x80 + rng.bounded(0x80)));
            break;
        default:
            s += QChar(char16_t(rng.bounded(4) == 0 ? 0xD800 + rng.bounded(0x800)
                                                    : 0x4E00 + rng.bounded(0x100)));
            break;
        }
    }
    return s;
}
