/*
 * Turns the broker URL and the password and CA options into a checked BrokerUrl, or into one
 * UrlRefusal that urlRefusalLine() puts into words. readBrokerUrl() splits the text on its raw
 * delimiters first and undoes percent-escapes afterwards, part by part, so that an escaped '@',
 * ':' or '/' cannot shift a boundary. The first check that fails decides the refusal, so the order
 * of the checks decides which message the user sees. Passwords come from the URL or the file,
 * never both, with the environment as a fallback.
 */
#include "bridge/brokerurl.h"

#include <QFile>

namespace bridge {

namespace {

// The percent-escapes of a URL's part undone, as UTF-8; nothing for a bad escape, bytes that are
// no UTF-8, or a control character (a NUL would cut the C string libmosquitto takes).
std::optional<QString> decoded(QStringView part) {
    QByteArray bytes;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'%') {
            bool ok = false;
            // Both hex digits must be there: "%4" at the end of the part gives -1 and is refused,
            // while "%41" gives 65, the letter A.
            const int value = i + 2 < part.size() ? part.sliced(i + 1, 2).toInt(&ok, 16) : -1;
            if (!ok || value < 0) {
                return std::nullopt;
            }
            bytes += char(value);
            i += 2;
        } else if (c.unicode() < 0x80) {
            bytes += char(c.unicode());
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    // Checked after decoding, so that an escaped control character such as %0A is caught like a
    // bare one.
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) < 0x20 || b == 0x7f) {
            return std::nullopt;
        }
    }
    QString text = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters, which do not encode back to the same bytes:
    // %C3%A9 survives the round trip, a lone %FF does not.
    if (text.toUtf8() != bytes) {
        return std::nullopt;
    }
    return text;
}

bool isHostName(QStringView host) {
    if (host.isEmpty()) {
        return false;
    }
    for (const QChar c : host) {
        // The bound of 0x80 is needed because isLetterOrNumber() also accepts letters and digits
        // beyond ASCII.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'.' && c != u'_') {
            return false;
        }
    }
    return true;
}

// A check of the characters, not of the address's structure; the colon it demands refuses a plain
// name or an IPv4 address in brackets.
bool isIpv6(QStringView host) {
    if (host.isEmpty() || !host.contains(u':')) {
        return false;
    }
    for (const QChar c : host) {
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex && c != u':' && c != u'.') {
            return false;
        }
    }
    return true;
}

// The password's file: its first line without its line end.
std::optional<QString> passwordOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Takes at most 4096 bytes. The loop below strips both LF and CR LF ends, while spaces stay
    // part of the password.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r')) {
        line.chop(1);
    }
    // A blank first line counts as no password, even when later lines hold text. A NUL is refused
    // because it would end a C string early.
    if (line.isEmpty() || line.contains('\0')) {
        return std::nullopt;
    }
    return QString::fromUtf8(line);
}

} // namespace

// Host and port alone, without user, password or prefix. A host with colons gets its brackets
// back, which sets the port's colon apart.
QString BrokerUrl::where() const {
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

std::optional<BrokerUrl> readBrokerUrl(const QString& text, const QString& caFile,
                                       const QString& passwordFile,
                                       const std::optional<QString>& environmentPassword,
                                       UrlRefusal& refusal) {
    // Sets the caller's refusal and yields the empty result in one step; on success refusal is
    // left as it was.
    const auto refuse = [&refusal](UrlRefusal why) {
        refusal = why;
        return std::nullopt;
    };
    BrokerUrl url;
    QStringView rest;
    if (text.startsWith(QLatin1String("mqtt://"), Qt::CaseInsensitive)) {
        rest = QStringView(text).sliced(7);
    } else if (text.startsWith(QLatin1String("mqtts://"), Qt::CaseInsensitive)) {
        url.tls = true;
        url.port = kMqttsPort;
        rest = QStringView(text).sliced(8);
    } else {
        return refuse(UrlRefusal::NotMqtt);
    }
    // The first slash ends the authority, so a bare '/' in a password cuts it short:
    // "u:a/b@host/p" leaves "u:a", which is then read as host u with port a and refused.
    const qsizetype slash = rest.indexOf(u'/');
    QStringView authority = slash < 0 ? rest : rest.first(slash);
    // The userinfo ends at the last '@': an '@' of a password must be written %40, and one left
    // bare makes the host what follows the last one, so that nothing of a password is a host.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QStringView info = authority.first(at);
        authority = authority.sliced(at + 1);
        const qsizetype colon = info.indexOf(u':');
        const auto user = decoded(colon < 0 ? info : info.first(colon));
        // A bare '@' before the first colon is refused: "a@b:pw@host" has the user part "a@b".
        if (!user || info.first(colon < 0 ? info.size() : colon).contains(u'@')) {
            return refuse(UrlRefusal::Malformed);
        }
        url.user = *user;
        if (colon >= 0) {
            // Splitting at the first colon lets a password hold further ones. "USER:@" gives an
            // empty password, which still counts as given in the checks below.
            const auto password = decoded(info.sliced(colon + 1));
            if (!password) {
                return refuse(UrlRefusal::Malformed);
            }
            url.password = *password;
        }
    }
    QStringView host = authority;
    QStringView port;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) {
            return refuse(UrlRefusal::Malformed);
        }
        // For "[a::b]:1883" close is 5, so four characters from index 1 give "a::b", and after is
        // ":1883".
        host = authority.sliced(1, close - 1);
        const QStringView after = authority.sliced(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':')) {
            return refuse(UrlRefusal::Malformed);
        }
        if (!isIpv6(host)) {
            return refuse(UrlRefusal::Malformed);
        }
        port = after.isEmpty() ? QStringView() : after.sliced(1);
        if (!after.isEmpty() && port.isEmpty()) {
            return refuse(UrlRefusal::BadPort);
        }
    } else {
        if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
            host = authority.first(colon);
            port = authority.sliced(colon + 1);
            if (port.isEmpty()) {
                return refuse(UrlRefusal::BadPort);
            }
        }
        if (!isHostName(host)) {
            return refuse(UrlRefusal::Malformed);
        }
    }
    url.host = host.toString();
    // Without a port in the URL, the scheme's default stays.
    if (!port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        // toInt() accepts a sign, so the first character must be a digit to keep "+1883" out.
        if (!ok || !port.front().isDigit() || n < 1 || n > 65535) {
            return refuse(UrlRefusal::BadPort);
        }
        url.port = n;
    }
    if (slash < 0) {
        return refuse(UrlRefusal::NoPrefix);
    }
    const QStringView path = rest.sliced(slash + 1);
    // Looks at the raw path: a bare '#' is refused here, while an escaped %23 passes and is
    // refused as a bad prefix below.
    if (path.contains(u'?') || path.contains(u'#')) {
        return refuse(UrlRefusal::QueryOrFragment);
    }
    if (path.isEmpty()) {
        return refuse(UrlRefusal::NoPrefix);
    }
    const auto prefix = decoded(path);
    // Tested on the decoded text, so %2B is refused like '+'. Both wildcards are illegal in a
    // topic that is published to, and the prefix begins each topic the bridge builds.
    if (!prefix || prefix->contains(u'+') || prefix->contains(u'#') || prefix->startsWith(u'/') ||
        prefix->endsWith(u'/') || prefix->contains(QLatin1String("//"))) {
        return refuse(UrlRefusal::BadPrefix);
    }
    url.prefix = *prefix;
    if (!passwordFile.isEmpty()) {
        if (url.password) {
            return refuse(UrlRefusal::PasswordTwice);
        }
        url.password = passwordOfFile(passwordFile);
        if (!url.password) {
            return refuse(UrlRefusal::PasswordFile);
        }
    } else if (!url.password && environmentPassword && !url.user.isEmpty()) {
        // The environment's password is used when the URL names a user but no password, and is
        // ignored without a user. A password from the URL or the file without a user is refused
        // below instead.
        url.password = environmentPassword;
    }
    if (url.password && url.user.isEmpty()) {
        return refuse(UrlRefusal::PasswordNoUser);
    }
    if (!url.tls && !caFile.isEmpty()) {
        return refuse(UrlRefusal::CaWithoutTls);
    }
    if (url.tls) {
        if (caFile.isEmpty()) {
            return refuse(UrlRefusal::TlsWithoutCa);
        }
        // Shows that the file can be opened now; its content is not looked at here.
        if (QFile file(caFile); !file.open(QIODevice::ReadOnly)) {
            return refuse(UrlRefusal::CaFile);
        }
        url.caFile = caFile;
    }
    return url;
}

// The switch has no default, so a compiler can warn when a new refusal lacks its line; a value
// outside the cases gives an empty string.
QString urlRefusalLine(UrlRefusal refusal) {
    switch (refusal) {
    case UrlRefusal::NotMqtt:
        return QStringLiteral("takes mqtt://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX or mqtts://...");
    case UrlRefusal::Malformed:
        return QStringLiteral("the URL's user or host is malformed (write '@', ':' and '/' of a "
                              "user or password as %40, %3A and %2F)");
    case UrlRefusal::BadPort:
        return QStringLiteral("the port must be 1 to 65535");
    case UrlRefusal::NoPrefix:
        return QStringLiteral("the URL needs a topic prefix after the host: "
                              "mqtt://HOST/plant/line1");
    case UrlRefusal::BadPrefix:
        return QStringLiteral("the topic prefix may not hold '+', '#', an empty level or a "
                              "control character");
    case UrlRefusal::QueryOrFragment:
        return QStringLiteral("the URL takes no '?' or '#' after the prefix");
    case UrlRefusal::PasswordNoUser:
        return QStringLiteral("a password needs a user (mqtt://USER@HOST/PREFIX)");
    case UrlRefusal::PasswordTwice:
        return QStringLiteral("the password is in the URL and in --password-file: give one");
    case UrlRefusal::PasswordFile:
        return QStringLiteral("--password-file cannot be read or holds no password");
    case UrlRefusal::CaWithoutTls:
        return QStringLiteral("--ca is for mqtts:// URLs");
    case UrlRefusal::TlsWithoutCa:
        return QStringLiteral("mqtts:// needs --ca FILE, the CA certificates of the broker");
    case UrlRefusal::CaFile:
        return QStringLiteral("--ca cannot be read");
    }
    return {};
}

std::optional<QString> environmentPassword() {
    // Tells an unset variable from one set to nothing: the latter comes back as an empty password,
    // not as none.
    if (!qEnvironmentVariableIsSet(kPasswordVariable)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(kPasswordVariable);
}

} // namespace bridge
