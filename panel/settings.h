#pragma once
// The operator's choices kept from one run to the next, in an INI file:
// $XDG_CONFIG_HOME/fp0panel/fp0panel.conf, or ~/.config/fp0panel/fp0panel.conf.
//
//   key        value                                       written by the window
//   port       Com1..Com10, a device path (a USB adapter's   at each choice of a Com n
//              /dev/serial/by-id/ name), or tcp://HOST:PORT
//   timeout    1..10 (seconds)                             at each choice
//   number     decimal | hex                               at each choice
//   width      16 | 32                                     at each choice
//   contact    X | Y | R                                   at each choice
//   station    1..99                                       at OK of 通讯设置…
//   baud       2400 .. 115200                              at OK of 通讯设置…
//   gap        0..1000 (ms)                                at OK of 通讯设置…
//   watch      a watch list (DT100-DT103,DT200:h)          at each list applied in the trend
//                                                          window
//
// A file that cannot be read, or a bad value in it, gives the default and one line on stderr.
// An option given on the command line takes the place of its key for that run only (main.cpp).

#include "commands/watchlist.h"
#include "lineoptions/options.h"
#include "link/linedevice.h"
#include "protocol/frame.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace panel {

struct Choices {
    QString port; // empty: Com1
    int timeoutSeconds = 1;
    bool decimal = true;
    bool sixteenBit = true;
    QString contactType = QStringLiteral("R");
    int station = protocol::kDefaultStation;
    int baud = linklayer::LineSettings{}.baudRate;
    int gapMs = lineoptions::kDefaultGapMs;
    commands::WatchList watch;
};

class Settings {
public:
    // The file at `path`; defaultPath() unless a test names another.
    explicit Settings(const QString& path = defaultPath());
    ~Settings();

    static QString defaultPath();
    QString path() const { return path_; }

    // The choices the file holds; a missing key is the default. Each problem (the file cannot be
    // read, a bad value) is one line in `problems`, and its value the default.
    Choices load(QStringList& problems) const;

    // One choice of the operator, written at once. A file that cannot be written is said once,
    // on stderr.
    void savePort(const QString& port);
    void saveTimeout(int seconds);
    void saveNumberSystem(bool decimal);
    void saveWidth(bool sixteenBit);
    void saveContactType(const QString& type);
    void saveWatchList(const commands::WatchList& list);
    // The line set in the window: station, rate and gap together.
    void saveLine(int station, int baud, int gapMs);

private:
    void save(const QString& key, const QString& value);

    QString path_;
    std::unique_ptr<QSettings> file_;
    bool saidWriteProblem_ = false;
};

} // namespace panel
