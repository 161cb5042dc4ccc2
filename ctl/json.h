#pragma once
// JSON objects written with their keys in the order given (a QJsonObject sorts them), for the
// answers of --json.

#include <QList>
#include <QString>
#include <utility>

namespace ctl {

QString jsonString(const QString& text);

class JsonObject {
public:
    JsonObject& raw(const QString& key, const QString& json);
    JsonObject& text(const QString& key, const QString& value) {
        return raw(key, jsonString(value));
    }
    JsonObject& number(const QString& key, double value);
    JsonObject& boolean(const QString& key, bool value) {
        return raw(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    QString toString() const;

private:
    QList<std::pair<QString, QString>> members_;
};

QString jsonArray(const QStringList& items); // items already JSON

} // namespace ctl
