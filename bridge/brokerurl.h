#pragma once
// Where the bridge finds the plant's broker: mqtt://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX, or
// mqtts:// with a CA file. The password may come from the URL, from a file (--password-file) or
// from FP0_MQTT_PASSWORD, so that it need not show in the process list. Nothing here ever puts the
// password, or the URL that may hold it, into a text: a refusal names what is wrong, not the
// value.

#include <QString>
#include <optional>

namespace bridge {

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttsPort = 8883;
inline constexpr char kPasswordVariable[] = "FP0_MQTT_PASSWORD";

struct BrokerUrl {
    bool tls = false;
    QString host; // a name, an IPv4 address, or an IPv6 address without its brackets
    int port = kMqttPort;
    QString user;                    // empty: none
    std::optional<QString> password; // from the URL, the file or the environment
    QString prefix;                  // "plant/line1": the topics' first levels, no '/' at the ends
    QString caFile;                  // mqtts: the CA certificates that vouch for the broker

    // "HOST:PORT" ("[::1]:1883"), for what the bridge says of its broker.
    QString where() const;
};

enum class UrlRefusal {
    NotMqtt,         // neither mqtt:// nor mqtts://
    Malformed,       // no host, bad percent-escapes, characters a URL cannot hold
    BadPort,         // not 1..65535
    NoPrefix,        // no /PREFIX, or an empty one
    BadPrefix,       // an empty level ("a//b", "a/"), a wildcard '+' or '#', a NUL
    QueryOrFragment, // '?' or '#' after the prefix
    PasswordNoUser,  // a password with no user: MQTT 3.1.1 sends none then
    PasswordTwice,   // in the URL and in --password-file
    PasswordFile,    // --password-file cannot be read, or holds no password
    CaWithoutTls,    // --ca for mqtt://
    TlsWithoutCa,    // mqtts:// without --ca
    CaFile,          // --ca cannot be read
};

// The URL of --mqtt with the options beside it. passwordFile and caFile: empty when not given;
// environmentPassword: FP0_MQTT_PASSWORD's value, if set. The URL's and the file's password come
// before the environment's. Nothing, with `refusal` set, for anything else.
std::optional<BrokerUrl> readBrokerUrl(const QString& text, const QString& caFile,
                                       const QString& passwordFile,
                                       const std::optional<QString>& environmentPassword,
                                       UrlRefusal& refusal);

// The refusal as the line on stderr after "--mqtt: ", in English; never the password.
QString urlRefusalLine(UrlRefusal refusal);

// The environment's FP0_MQTT_PASSWORD, if set.
std::optional<QString> environmentPassword();

} // namespace bridge
