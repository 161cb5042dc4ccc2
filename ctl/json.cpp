/*
 * Builds JSON text by joining strings: members are kept as key and finished JSON, and toString
 * only quotes the keys and joins them in the order added.
 */
#include "ctl/json.h"

#include <QStringList>

namespace ctl {

QString jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        } else {
            out += c;
        }
    }
    return out + u'"';
}

// The json must already be valid, as it is written unchecked; a repeated key is kept twice.
JsonObject& JsonObject::raw(const QString& key, const QString& json) {
    members_.append({key, json});
    return *this;
}

JsonObject& JsonObject::number(const QString& key, double value) {
    return raw(key, QString::number(value, 'g', 12));
}

QString JsonObject::toString() const {
    QStringList parts;
    for (const auto& [key, value] : members_) {
        parts << jsonString(key) + QStringLiteral(": ") + value;
    }
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString jsonArray(const QStringList& items) {
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

} // namespace ctl
