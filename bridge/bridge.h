#pragma once
// The PLC's cycle on the plant's MQTT broker, beside the window or fp0ctl, on their cycle. Under
// the URL's PREFIX:
//
//   status       "online" on each connect; "offline" by the last will and on a clean stop
//                (retained, QoS 1)
//   link         "ok" / "failing", on change (retained, QoS 1)
//   mode         "RUN" / "PROG", on change (retained, QoS 1)
//   NAME         each value of the record (DT0-DT4, X0-XF, Y0-YF, R0-R7 and the watched
//                entries) in the record's text, on change and after each connect (retained, QoS 0)
//   cycle        the cycle as JSON, each completed cycle (QoS 0)
//   NAME/set     subscribed (QoS 1): a write in the entry's format, "1"/"0" for a contact;
//                mode/set takes RUN or PROG
//   NAME/result  its verdict: "ok", "refused 61: data error", "no reply", "invalid: ..." (QoS 1)
//
// A write goes into the scheduler's request slot like the operator's, each once; its reply or
// failure comes back through the view (heard / failed), which hands the bridge's own to it. The
// value it leaves is published by the next poll.

#include "bridge/brokerurl.h"
#include "bridge/connection.h"
#include "bridge/values.h"
#include "exchange/scheduler.h"
#include "history/session.h"

#include <QObject>
#include <map>
#include <optional>

namespace bridge {

class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(BrokerUrl url, history::Session& session, exchange::Scheduler& scheduler,
           QObject* parent = nullptr);
    ~Bridge() override;

    // Connects (and keeps connecting); false, with `error` in English, when it cannot start.
    bool start(QString& error);
    // "offline", then a clean disconnect.
    void stop();

    const BrokerUrl& url() const { return url_; }
    bool isUp() const { return connection_.isUp(); }

    // What the exchange tells the view, handed on by it.
    void setLinkStatus(exchange::LinkStatus status);
    // True when the request was the bridge's (its verdict is then published).
    bool heard(const exchange::Request& request);
    bool failed(const exchange::Request& request, exchange::Failure failure, int errorCode);

signals:
    // The first failure since start or since the connection was last up, once.
    void brokerFailed(const QString& detail);
    void brokerConnected();
    // The broker refused the credentials: no more tries.
    void credentialsRefused();

private:
    QString topic(const QString& name) const { return url_.prefix + u'/' + name; }
    void connected();
    void cycleCompleted(const history::CycleSample& sample);
    void watchListChanged(const commands::WatchList& list);
    void setRequested(const QString& topic, const QByteArray& payload, bool retained);
    void verdict(const QString& name, const QString& text);
    void publishRetained(const QString& name, const QByteArray& text, int qos);

    BrokerUrl url_;
    history::Session& session_;
    exchange::Scheduler& scheduler_;
    Connection connection_;
    CycleValues values_;
    QList<QByteArray> published_; // the last text of each name; empty: none yet
    std::optional<QByteArray> link_;
    std::map<quint64, QString> pending_; // ticket -> the name whose set it carries
    quint64 nextTicket_ = 1;
    bool failing_ = false; // a failure was said since the connection was last up
    bool stopped_ = false;
};

} // namespace bridge
