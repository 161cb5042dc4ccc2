/*
 * Mirrors the PLC's polled values to MQTT topics and turns arriving set messages into scheduler
 * requests. Completed cycles pass through values_, and published_ holds the last text per name at
 * the same index, so that just changes go out and a reconnect can repeat them. A set message
 * becomes a ticketed request whose name waits in pending_ until heard() or failed() is called with
 * that ticket and publishes the verdict. The indexes of values_, published_ and the session's
 * watch list must stay in step, which watchListChanged() sees to.
 */
#include "bridge/bridge.h"

#include "commands/entries.h"
#include "link/traffic.h"
#include "wording/shellwords.h"

namespace bridge {

namespace {

constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

QString invalidText(const commands::Refusal& refusal, const commands::WatchEntry& entry) {
    switch (refusal.kind) {
    case commands::RefusalKind::OutOfRange:
        return QStringLiteral("invalid: beyond the range of %1").arg(entry.name());
    case commands::RefusalKind::InvalidValue:
        return entry.isContact()
                   ? QStringLiteral("invalid: a contact takes 1 or 0")
                   : QStringLiteral("invalid: not a value of %1's format").arg(entry.name());
    case commands::RefusalKind::NoAddress:
        break;
    }
    return QStringLiteral("invalid: %1 cannot be written").arg(entry.name());
}

} // namespace

// The initializers read url_.prefix, not the moved-from parameter, so url_ must stay declared
// before connection_. With the prefix plant/line1 the will goes to plant/line1/status and the
// subscription is plant/line1/+/set, where + stands for exactly one topic level.
Bridge::Bridge(BrokerUrl url, history::Session& session, exchange::Scheduler& scheduler,
               QObject* parent)
    : QObject(parent), url_(std::move(url)), session_(session), scheduler_(scheduler),
      connection_(url_, Will{url_.prefix + QStringLiteral("/status"), kOffline},
                  url_.prefix + QStringLiteral("/+/set")),
      values_(session.watchList()) {
    // One slot per name, empty until a value is known; the loops over names index it without a
    // check of their own.
    published_.resize(values_.names().size());
    connect(&connection_, &Connection::connected, this, &Bridge::connected);
    connect(&connection_, &Connection::failed, this, [this](const QString& detail) {
        // Repeated failures of one outage are told once; connected() clears the flag.
        if (!failing_) {
            failing_ = true;
            emit brokerFailed(detail);
        }
    });
    connect(&connection_, &Connection::credentialsRefused, this, [this] {
        // Set here too, so that a failed signal after the refusal is not told as a second trouble.
        failing_ = true;
        emit credentialsRefused();
    });
    connect(&connection_, &Connection::messageArrived, this, &Bridge::setRequested);
    connect(&session_, &history::Session::cycleCompleted, this, &Bridge::cycleCompleted);
    connect(&session_, &history::Session::watchListChanged, this, &Bridge::watchListChanged);
}

Bridge::~Bridge() {
    stop();
}

bool Bridge::start(QString& error) {
    return connection_.open(error);
}

void Bridge::stop() {
    // The flag makes the destructor's call a no-op after an explicit stop(). It is not cleared
    // again, so an object stops once.
    if (!stopped_) {
        stopped_ = true;
        connection_.close(topic(QStringLiteral("status")), kOffline);
    }
}

void Bridge::publishRetained(const QString& name, const QByteArray& text, int qos) {
    connection_.publish(topic(name), text, qos, true);
}

void Bridge::connected() {
    failing_ = false;
    // Being retained, this replaces an "offline" that the will or an earlier stop left at the
    // broker.
    publishRetained(QStringLiteral("status"), kOnline, 1);
    if (link_) {
        publishRetained(QStringLiteral("link"), *link_, 1);
    }
    const QList<QByteArray>& names = values_.names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Sends what cycleCompleted() stored while the connection was down; it publishes changes
        // alone, so an unchanged value would otherwise not reach the broker again.
        if (!published_[i].isEmpty()) {
            publishRetained(QString::fromLatin1(names[i]), published_[i], i == 0 ? 1 : 0);
        }
    }
    emit brokerConnected();
}

void Bridge::setLinkStatus(exchange::LinkStatus status) {
    // Repeating still counts as ok, so a move between Ok and Repeating publishes nothing.
    const bool ok = status == exchange::LinkStatus::Ok || status == exchange::LinkStatus::Repeating;
    const QByteArray text = ok ? "ok" : "failing";
    // An empty link_ equals no text, so the first status goes out whichever it is.
    if (link_ == text) {
        return;
    }
    link_ = text;
    publishRetained(QStringLiteral("link"), text, 1);
}

void Bridge::cycleCompleted(const history::CycleSample& sample) {
    QByteArray time;
    // Must run before json() below, which uses the time filled in here.
    const QList<QByteArray> texts = values_.texts(sample, time);
    const QList<QByteArray>& names = values_.names();
    const bool up = connection_.isUp();
    for (qsizetype i = 0; i < names.size() && i < texts.size(); ++i) {
        // A value not read this cycle keeps the last one published: the link topic says why.
        if (!texts[i].isEmpty() && texts[i] != published_[i]) {
            // Stored even while the connection is down: if X0 goes from 0 to 1 during an outage,
            // connected() sends the 1. The cycle JSON is not stored, so cycles completed in an
            // outage are not sent later.
            published_[i] = texts[i];
            if (up) {
                publishRetained(QString::fromLatin1(names[i]), texts[i], i == 0 ? 1 : 0);
            }
        }
    }
    if (up) {
        connection_.publish(topic(QStringLiteral("cycle")), values_.json(time, texts), 0, false);
    }
}

// Moves the known texts to their names' new indexes. If DT10 and DT20 were watched and DT20 alone
// remains, DT20 keeps its text one place earlier and DT10's topic gets an empty retained message,
// which deletes the retained value at the broker. A new name starts empty and is published at the
// first cycle that has a text for it.
void Bridge::watchListChanged(const commands::WatchList& list) {
    CycleValues next(list);
    QList<QByteArray> kept(next.names().size());
    const QList<QByteArray>& old = values_.names();
    for (qsizetype i = 0; i < old.size(); ++i) {
        const qsizetype at = next.names().indexOf(old[i]);
        if (at >= 0) {
            kept[at] = published_[i];
        } else if (!published_[i].isEmpty()) {
            // A name no longer watched: its retained value goes, so that none stays stale.
            publishRetained(QString::fromLatin1(old[i]), {}, 0);
        }
    }
    // Only after the loop, since old refers into values_.
    values_ = std::move(next);
    published_ = std::move(kept);
}

void Bridge::setRequested(const QString& fullTopic, const QByteArray& payload, bool retained) {
    const QString head = url_.prefix + u'/';
    const QLatin1String tail("/set");
    if (!fullTopic.startsWith(head) || !fullTopic.endsWith(tail)) {
        return; // not of the subscription
    }
    const QString name =
        fullTopic.sliced(head.size(), fullTopic.size() - head.size() - tail.size());
    qCInfo(linklayer::trafficLog, "ev mqtt %s/set '%s'", qUtf8Printable(name),
           linklayer::escapeTraffic(payload).constData());
    // A retained set would be carried out again at every connect.
    if (retained) {
        verdict(name, QStringLiteral("invalid: a retained set is not carried out"));
        return;
    }
    const QString value = QString::fromUtf8(payload);
    const int station = scheduler_.station();
    std::optional<exchange::Request> request;
    if (name == QLatin1String("mode")) {
        // Surrounding white space is dropped but case counts: "RUN" with a line end passes, "run"
        // does not.
        const QString word = value.trimmed();
        if (word != QLatin1String("RUN") && word != QLatin1String("PROG")) {
            verdict(name, QStringLiteral("invalid: mode/set takes RUN or PROG"));
            return;
        }
        request = commands::switchMode(word == QLatin1String("RUN"), station).request;
    } else {
        const qsizetype at = name.isEmpty() ? -1 : values_.names().indexOf(name.toLatin1());
        // -1 is an unknown or empty name; index 0 is the mode, which is written through the branch
        // above.
        if (at <= 0) {
            verdict(name, QStringLiteral("invalid: %1 is not published here")
                              .arg(QString::fromLatin1(linklayer::escapeTraffic(name.toUtf8()))));
            return;
        }
        const commands::WatchList& watched = session_.watchList();
        // The watched entries stand last in names(), in the watch list's order. With 48 names of
        // which 2 are watched, fixed is 46 and index 47 is watched[1].
        const qsizetype fixed = values_.names().size() - qsizetype(watched.size());
        // A watched entry writes in its own format; a fixed poll's in the record's.
        const commands::WatchEntry entry = at >= fixed
                                               ? watched[std::size_t(at - fixed)]
                                               : commands::parseEntries(name).entries.front();
        const commands::Outcome outcome = commands::writeEntry(entry, value, station);
        if (!outcome.request) {
            verdict(name, invalidText(outcome.refusal.value_or(commands::Refusal{}), entry));
            return;
        }
        request = outcome.request;
    }
    // The ticket goes in before the request is placed, as it is what ties the reply to its name.
    // Numbering starts at 1, which leaves 0 for requests that are not the bridge's.
    request->ticket = nextTicket_++;
    if (!scheduler_.placeRequest(*request)) {
        verdict(name, wording::remoteVerdict(exchange::Failure::QueueFull, 0));
        return;
    }
    // Entered only once the request is placed, so a full queue leaves no entry behind. The name is
    // kept rather than its index, which a watch list change may shift.
    pending_[request->ticket] = name;
}

// False leaves the request to the caller as not the bridge's. The verdict comes before the erase
// because it reads the name out of the map entry, and the erase keeps a ticket from being answered
// twice.
bool Bridge::heard(const exchange::Request& request) {
    const auto it = pending_.find(request.ticket);
    if (request.ticket == 0 || it == pending_.end()) {
        return false;
    }
    verdict(it->second, QStringLiteral("ok"));
    pending_.erase(it);
    return true;
}

bool Bridge::failed(const exchange::Request& request, exchange::Failure failure, int errorCode) {
    const auto it = pending_.find(request.ticket);
    if (request.ticket == 0 || it == pending_.end()) {
        return false;
    }
    verdict(it->second, wording::remoteVerdict(failure, errorCode));
    pending_.erase(it);
    return true;
}

void Bridge::verdict(const QString& name, const QString& text) {
    qCInfo(linklayer::trafficLog, "ev mqtt %s/result %s",
           linklayer::escapeTraffic(name.toUtf8()).constData(), qUtf8Printable(text));
    // Not retained, so a later subscriber does not take an old verdict for its own. The /result
    // ending keeps it outside the bridge's own /+/set subscription.
    connection_.publish(topic(name) + QStringLiteral("/result"), text.toUtf8(), 1, false);
}

} // namespace bridge
