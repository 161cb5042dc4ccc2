/*
 * Keeps the operator's choices in an INI file through one QSettings object, which reading and
 * writing share. Loading starts from the defaults and replaces a field only when its key is
 * present and its text passes a check; a refused value adds a line to the problems and leaves the
 * default standing. Each saving method turns its choice into text that goes through one common
 * write, which skips unchanged values and puts changed ones on disk at once. Both directions use
 * the same key names and words, so a change to one side needs the same change on the other.
 */
#include "panel/settings.h"

#include "lineoptions/options.h"
#include "wording/historytexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace panel {

namespace {

// These names are what stands in the file: rename one and a choice stored under the old name is no
// longer found, so its default applies.
const QString kPort = QStringLiteral("port");
const QString kTimeout = QStringLiteral("timeout");
const QString kNumber = QStringLiteral("number");
const QString kWidth = QStringLiteral("width");
const QString kContact = QStringLiteral("contact");
const QString kStation = QStringLiteral("station");
const QString kBaud = QStringLiteral("baud");
const QString kGap = QStringLiteral("gap");
const QString kWatch = QStringLiteral("watch");

} // namespace

Settings::Settings(const QString& path)
    : path_(path), file_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
Settings::~Settings() = default;

QString Settings::defaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/fp0panel/fp0panel.conf");
}

Choices Settings::load(QStringList& problems) const {
    Choices c;
    const QFileInfo info(path_);
    // A file that does not exist passes this test and gives the defaults without a problem line; a
    // directory or an unreadable file is reported.
    if (info.exists() && (!info.isFile() || !info.isReadable())) {
        problems << QStringLiteral("%1: cannot be read; the defaults are used").arg(path_);
        return c;
    }
    // The file is read at the first look into it, and only then says whether it could be.
    file_->allKeys();
    if (file_->status() != QSettings::NoError) {
        problems << QStringLiteral("%1: not a settings file; the defaults are used").arg(path_);
        return c;
    }
    // An unquoted value with commas is a string list to QSettings, and toString() of several
    // entries is empty: timeout=1,5 therefore fails the number check below.
    const auto text = [&](const QString& key) { return file_->value(key).toString(); };
    const auto bad = [&](const QString& key, const QString& takes) {
        problems << QStringLiteral("%1: %2=%3 is not %4; the default is used")
                        .arg(path_, key, text(key), takes);
    };
    if (file_->contains(kPort)) {
        if (const auto port = lineoptions::readPortTarget(text(kPort))) {
            c.port = *port;
        } else {
            bad(kPort, QStringLiteral("Com1-Com10, a device path or tcp://HOST:PORT"));
        }
    }
    if (file_->contains(kTimeout)) {
        bool ok = false;
        const int seconds = text(kTimeout).toInt(&ok);
        // The whole text must be a number: "5s" leaves ok false, and 0 or 11 fails the range.
        if (ok && seconds >= 1 && seconds <= 10) {
            c.timeoutSeconds = seconds;
        } else {
            bad(kTimeout, QStringLiteral("1-10 seconds"));
        }
    }
    if (file_->contains(kNumber)) {
        // Both words are checked before the flag is set, so that an unknown word is refused rather
        // than taken as hex. The match is exact: "Hex" is refused.
        if (text(kNumber) == u"decimal" || text(kNumber) == u"hex") {
            c.decimal = text(kNumber) == u"decimal";
        } else {
            bad(kNumber, QStringLiteral("decimal or hex"));
        }
    }
    if (file_->contains(kWidth)) {
        if (text(kWidth) == u"16" || text(kWidth) == u"32") {
            c.sixteenBit = text(kWidth) == u"16";
        } else {
            bad(kWidth, QStringLiteral("16 or 32"));
        }
    }
    if (file_->contains(kContact)) {
        const QString type = text(kContact);
        if (type == u"X" || type == u"Y" || type == u"R") {
            c.contactType = type;
        } else {
            bad(kContact, QStringLiteral("X, Y or R"));
        }
    }
    // One row for each whole-number key: its reader, the field of Choices it fills and the words
    // for a refusal. The readers return an empty optional for text they do not take.
    const struct {
        const QString& key;
        std::optional<int> (*read)(QStringView);
        int Choices::*into;
        const char* takes;
    } numbers[] = {{kStation, lineoptions::readStation, &Choices::station, "1-99"},
                   {kBaud, lineoptions::readBaud, &Choices::baud,
                    "2400, 4800, 9600, 19200, 38400, 57600 or 115200"},
                   {kGap, lineoptions::readGap, &Choices::gapMs, "0-1000 ms"}};
    for (const auto& n : numbers) {
        if (!file_->contains(n.key)) {
            continue;
        }
        if (const auto v = n.read(text(n.key))) {
            c.*n.into = *v;
        } else {
            bad(n.key, QString::fromLatin1(n.takes));
        }
    }
    if (file_->contains(kWatch)) {
        // A list with commas reads back as a string list; joined, it is the text again.
        const QString list = file_->value(kWatch).toStringList().join(u',');
        const commands::WatchParse parsed = commands::parseWatchList(list);
        // Without a list the refusal is dereferenced, so the parser must give one or the other.
        if (parsed.list) {
            c.watch = *parsed.list;
        } else {
            // Written out instead of calling bad(), whose text() would show a list of several
            // entries as empty.
            problems << QStringLiteral("%1: watch=%2 is not a watch list (%3); none is watched")
                            .arg(path_, list,
                                 wording::HistoryTexts::watchRefusalLine(*parsed.refusal));
        }
    }
    return c;
}

void Settings::save(const QString& key, const QString& value) {
    // A missing key also reads as an empty string; contains() makes sure that an empty value is
    // still written the first time.
    if (file_->value(key).toString() == value && file_->contains(key)) {
        return;
    }
    // The directory may not exist on a first run. A failure here is left to the status check after
    // sync().
    QDir().mkpath(QFileInfo(path_).absolutePath());
    file_->setValue(key, value);
    // Writes now instead of when QSettings next does so by itself, so a choice survives a program
    // that ends abruptly.
    file_->sync();
    if (file_->status() != QSettings::NoError && !saidWriteProblem_) {
        saidWriteProblem_ = true;
        std::fprintf(stderr, "fp0panel: %s: cannot be written; the choices are not kept\n",
                     qUtf8Printable(path_));
    }
}

void Settings::savePort(const QString& port) {
    save(kPort, port);
}
void Settings::saveTimeout(int seconds) {
    save(kTimeout, QString::number(seconds));
}
void Settings::saveNumberSystem(bool decimal) {
    save(kNumber, decimal ? QStringLiteral("decimal") : QStringLiteral("hex"));
}
void Settings::saveWidth(bool sixteenBit) {
    save(kWidth, sixteenBit ? QStringLiteral("16") : QStringLiteral("32"));
}
void Settings::saveContactType(const QString& type) {
    save(kContact, type);
}
void Settings::saveWatchList(const commands::WatchList& list) {
    save(kWatch, commands::watchListText(list));
}
// Three separate saves, each skipped if unchanged: a new rate alone causes one write.
void Settings::saveLine(int station, int baud, int gapMs) {
    save(kStation, QString::number(station));
    save(kBaud, QString::number(baud));
    save(kGap, QString::number(gapMs));
}

} // namespace panel
