// The translations against the sources. lupdate, Qt's own reader of tr() calls, reads the folders
// with words (app/, wording/, panel/) into a
// scratch file; each of its texts must have a finished entry in every translations/*.ts, with the
// same placeholders, and no entry may be left over. What lupdate cannot see — Chinese written
// outside tr() — is caught by reading their string literals directly.
#include "panel/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

const QString kSourceDir = QStringLiteral(FP0_SOURCE_DIR);

struct Entry {
    bool finished = false;
    QStringList translations; // one, or one per plural form
};

// context + '\n' + source + '\n' + comment -> entry
using Catalogue = QMap<QString, Entry>;

// Walks the file as a stream and gathers context, source and comment until the end of a message
// files the entry under the joined key. A file that cannot be opened or parsed sets `error`; after
// a parse error the entries read so far are still returned, so callers check `error` first.
// Success leaves `error` untouched, so it must come in empty.
Catalogue readTs(const QString& path, QString& error) {
    Catalogue entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return entries;
    }
    QXmlStreamReader xml(&file);
    QString context, source, comment;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == u"context") {
                context.clear();
            } else if (name == u"name") {
                context = xml.readElementText();
            } else if (name == u"message") {
                // A message without a comment element must not inherit the one before it. The
                // context stays, since it holds for the messages that follow it.
                source.clear();
                comment.clear();
                entry = Entry{};
            } else if (name == u"source") {
                source = xml.readElementText();
            } else if (name == u"comment") {
                comment = xml.readElementText();
            } else if (name == u"translation") {
                const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                // Qt's tools mark an open or dropped entry with a type, such as type="unfinished";
                // a finished one has none.
                entry.finished = type.isEmpty();
                // readElementText() would raise an error at numerusform children, so the text is
                // taken token by token. An empty translation goes straight to its end element and
                // leaves the list empty.
                if (xml.readNext() == QXmlStreamReader::Characters) {
                    entry.translations << xml.text().toString();
                }
                // numerusform elements follow, or the element ends
                while (!(xml.isEndElement() && xml.name() == u"translation") && !xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == u"numerusform") {
                        entry.translations << xml.readElementText();
                    }
                }
                // In a plural entry the first text is the line break before the first form:
                // [blank, "port", "ports"] becomes ["port", "ports"]. An ordinary translation has
                // a single text and keeps it.
                if (entry.translations.size() > 1) {
                    entry.translations.removeFirst(); // the blank before the forms
                }
            }
        } else if (xml.isEndElement() && xml.name() == u"message") {
            entries.insert(context + u'\n' + source + u'\n' + comment, entry);
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    }
    return entries;
}

QString shown(const QString& key) {
    QStringList parts = key.split(u'\n');
    return QStringLiteral("[%1] \"%2\"").arg(parts.value(0), parts.value(1));
}

// Sorted and without repeats, so a translation may change the order of its markers or use one
// twice: "%2 of %1, %2" and "%1 %2" both give %1, %2.
QStringList placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%(\\d+|n)"));
    QStringList found;
    for (const auto& m : marker.globalMatch(text)) {
        found << m.captured(0);
    }
    found.sort();
    found.removeDuplicates();
    return found;
}

// QDirIterator promises no order; sorting keeps the failure lists the same from run to run.
QStringList sourceFiles(const QString& dir) {
    QStringList files;
    QDirIterator it(kSourceDir + u'/' + dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

// Looks at one UTF-16 unit. A character outside the basic plane arrives as two surrogates and
// counts as CJK whatever it is, an emoji included. CJK punctuation and fullwidth forms count too,
// so a lone '：' is found.
bool isCjk(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate();
}

// The string literals of a C++ source, comments and character literals skipped; adjacent ones
// stay apart (each is looked for on its own).
QStringList stringLiterals(const QString& code) {
    QStringList literals;
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.sliced(i).startsWith(u"//")) {
            // `i` stops on the newline here, and on the closing slash for a block comment, so that
            // the loop's own ++i steps past it. A comment that does not end finishes the scan.
            i = code.indexOf(u'\n', i);
            if (i < 0) {
                break;
            }
        } else if (code.sliced(i).startsWith(u"/*")) {
            i = code.indexOf(u"*/", i + 2);
            if (i < 0) {
                break;
            }
            ++i;
        } else if (code[i] == u'\'' || code[i] == u'"') {
            // Character literals are walked like strings and then dropped; if they were not, the
            // quote in '"' would seem to open a string and shift every literal after it.
            const QChar quote = code[i];
            QString literal;
            for (++i; i < code.size() && code[i] != quote; ++i) {
                // Of an escape only the character after the backslash is kept. So \" does not end
                // the literal, and a\nb is read as anb.
                if (code[i] == u'\\' && i + 1 < code.size()) {
                    ++i;
                }
                literal += code[i];
            }
            if (quote == u'"') {
                literals << literal;
            }
        }
    }
    return literals;
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// initTestCase() fills sources_ once; the entry check and the search for Chinese outside tr() then
// compare against it. The remaining tests do not use it.
class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTextHasAFinishedEntry_data();
    void everyTextHasAFinishedEntry();
    void chineseOfAppIsInsideTr();
    void noWordsInTheCore();
    void embeddedTranslationLoads();
    void qtOwnTextsInChinese();
    void systemLanguages_data();
    void systemLanguages();
    void languageOption();

private:
    Catalogue sources_; // what lupdate reads from the folders with words
};

// The scratch file does not exist beforehand, so lupdate writes it from the sources alone and its
// keys are exactly the texts in use; its entries carry no translations, and none are looked at.
// The folders are named relative to the working directory. A failure here makes Qt Test skip the
// tests that need the catalogue.
void TestTranslations::initTestCase() {
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString ts = scratch.filePath(QStringLiteral("sources.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(kSourceDir);
    lupdate.start(QStringLiteral(FP0_LUPDATE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-extensions"), QStringLiteral("cpp,h"), QStringLiteral("-I"),
                   kSourceDir, QStringLiteral("app"), QStringLiteral("wording"),
                   QStringLiteral("panel"), QStringLiteral("-ts"), ts});
    QVERIFY2(lupdate.waitForFinished(60000), qPrintable(lupdate.errorString()));
    const QString output = QString::fromLocal8Bit(lupdate.readAllStandardError());
    QVERIFY2(lupdate.exitCode() == 0, qPrintable(output));
    // lupdate says what it cannot place (a tr() in a class it does not know) but goes on.
    QVERIFY2(!output.contains(QStringLiteral("unknown namespace/class")) &&
                 !output.contains(QStringLiteral("Cannot invoke tr()")),
             qPrintable(output));
    QString error;
    sources_ = readTs(ts, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!sources_.isEmpty());
}

// One row for each .ts file, so a further language is checked without a change here. The English
// file is required by name, because an empty folder would give no rows to check.
void TestTranslations::everyTextHasAFinishedEntry_data() {
    QTest::addColumn<QString>("ts");
    const QDir dir(kSourceDir + QStringLiteral("/translations"));
    const QStringList files = dir.entryList({QStringLiteral("*.ts")}, QDir::Files);
    QVERIFY(files.contains(QStringLiteral("fp0panel_en.ts")));
    for (const QString& f : files) {
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }
}

// Compares both ways: each source text must find its entry, then each entry must find its source
// text. Problems are gathered instead of failing at the first, so that one run shows what the
// whole file needs. An entry reported as missing or unfinished is not checked for placeholders as
// well.
void TestTranslations::everyTextHasAFinishedEntry() {
    QFETCH(QString, ts);
    QString error;
    const Catalogue entries = readTs(ts, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList problems;
    for (auto it = sources_.cbegin(); it != sources_.cend(); ++it) {
        const auto entry = entries.constFind(it.key());
        if (entry == entries.cend()) {
            problems << QStringLiteral("no entry: ") + shown(it.key());
            continue;
        }
        // A plural form still to be filled in is an empty string, and one such form is enough to
        // make the entry unfinished.
        if (!entry->finished || entry->translations.isEmpty() ||
            entry->translations.contains(QString())) {
            problems << QStringLiteral("unfinished: ") + shown(it.key());
            continue;
        }
        // The second field of the key: "Wording\n通讯正常\n" gives 通讯正常.
        const QString source = it.key().section(u'\n', 1, 1);
        for (const QString& t : entry->translations) {
            // A plural form may leave the number out ("one port"), nothing else.
            QStringList wanted = placeholders(source);
            QStringList have = placeholders(t);
            // Taken from both sides, so "one port (%1)" passes for "%n ports (%1)", while a lost
            // %1 is still reported.
            wanted.removeAll(QStringLiteral("%n"));
            have.removeAll(QStringLiteral("%n"));
            if (wanted != have) {
                problems << QStringLiteral("placeholders %1 in \"%2\" for %3")
                                .arg(have.join(u','), t, shown(it.key()));
            }
        }
    }
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!sources_.contains(it.key())) {
            problems << QStringLiteral("no longer in the sources: ") + shown(it.key());
        }
    }
    QVERIFY2(problems.isEmpty(),
             qPrintable(problems.join(u'\n') +
                        QStringLiteral("\nscripts/lupdate.sh brings the file up to date.")));
}

// Goes through the literals of the folders lupdate read and reports those with a CJK character
// that are found in no source text.
void TestTranslations::chineseOfAppIsInsideTr() {
    // Font family names are names, not words.
    const QStringList names = {QStringLiteral("宋体")};
    QStringList sources;
    for (auto it = sources_.cbegin(); it != sources_.cend(); ++it) {
        sources << it.key().section(u'\n', 1, 1);
    }
    QStringList outside;
    const QStringList files = sourceFiles(QStringLiteral("app")) +
                              sourceFiles(QStringLiteral("wording")) +
                              sourceFiles(QStringLiteral("panel"));
    for (const QString& file : files) {
        for (const QString& literal : stringLiterals(readAll(file))) {
            if (std::none_of(literal.begin(), literal.end(), isCjk) || names.contains(literal)) {
                continue;
            }
            // A literal only has to be part of a source text: lupdate joins adjacent literals into
            // one text, while stringLiterals() returns them singly. A text split in two, as
            // `ports` is in embeddedTranslationLoads(), would not equal either half.
            if (std::none_of(sources.begin(), sources.end(),
                             [&](const QString& s) { return s.contains(literal); })) {
                outside << QDir(kSourceDir).relativeFilePath(file) + QStringLiteral(": \"") +
                               literal + u'"';
            }
        }
    }
    QVERIFY2(outside.isEmpty(),
             qPrintable(QStringLiteral("Chinese outside tr():\n") + outside.join(u'\n')));
}

// Searches whole lines instead of literals, so Chinese in a comment is reported in these folders
// too. Lines are counted from 0 here and shown from 1.
void TestTranslations::noWordsInTheCore() {
    QStringList found;
    for (const char* dir : {"protocol", "commands", "exchange", "link", "history"}) {
        for (const QString& file : sourceFiles(QString::fromLatin1(dir))) {
            const QStringList lines = readAll(file).split(u'\n');
            for (qsizetype n = 0; n < lines.size(); ++n) {
                if (std::any_of(lines[n].begin(), lines[n].end(), isCjk)) {
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(QDir(kSourceDir).relativeFilePath(file))
                                 .arg(n + 1)
                                 .arg(lines[n].trimmed());
                }
            }
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

// Loads the English file from the program's resources, which the checks of the .ts files do not
// touch: a text can be finished there and still be absent from what was built in.
void TestTranslations::embeddedTranslationLoads() {
    QTranslator english;
    QVERIFY(english.load(QStringLiteral("fp0panel_en"), QStringLiteral(":/i18n")));
    QCOMPARE(english.translate("Wording", "通讯正常"), QStringLiteral("Link OK"));
    // The plural forms of the English numerus entry.
    const char* ports = "这台电脑只有 %n 个串口（%1）。请选择其中一个，或用环境变量 "
                        "FP0PANEL_COM%2 指定设备。";
    // QTranslator picks the plural form but leaves %n in it, where QCoreApplication::translate()
    // would put in the number. The form is therefore known by its wording: 1 gives "port", 2 gives
    // "ports".
    QVERIFY(english.translate("Wording", ports, nullptr, 1).contains(u"%n serial port ("));
    QVERIFY(english.translate("Wording", ports, nullptr, 2).contains(u"%n serial ports ("));
}

void TestTranslations::qtOwnTextsInChinese() {
    // The box buttons and the text boxes' menus come from Qt's own translations (Debian's
    // qt6-translations-l10n), loaded as the window loads them.
    panel::useLanguage(panel::Language::Chinese);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    // translate() returns the source text when it finds no translation, so a missing Qt file would
    // leave "Copy" in the result.
    QVERIFY(!QCoreApplication::translate("QLineEdit", "&Copy").contains(u"Copy"));
}

// The rows fix the rule: an empty list, C and POSIX mean Chinese. Languages other than Chinese and
// English are passed over if one of these follows, so de, de-DE, zh-CN gives Chinese and fr-FR,
// en-GB gives English. German alone also gives English.
void TestTranslations::systemLanguages_data() {
    QTest::addColumn<QStringList>("ui");
    QTest::addColumn<panel::Language>("language");
    const panel::Language zh = panel::Language::Chinese;
    const panel::Language en = panel::Language::English;
    QTest::newRow("C") << QStringList{"C"} << zh;
    QTest::newRow("none") << QStringList{} << zh;
    QTest::newRow("POSIX") << QStringList{"POSIX"} << zh;
    QTest::newRow("zh_CN") << QStringList{"zh-CN", "zh-Hans-CN", "zh"} << zh;
    QTest::newRow("zh_TW") << QStringList{"zh-TW", "zh-Hant-TW"} << zh;
    QTest::newRow("en_US") << QStringList{"en-US", "en-Latn-US", "en"} << en;
    QTest::newRow("de_DE") << QStringList{"de-DE", "de-Latn-DE", "de"} << en;
    QTest::newRow("de then zh") << QStringList{"de", "de-DE", "zh-CN", "zh"} << zh;
    QTest::newRow("fr then en") << QStringList{"fr-FR", "en-GB"} << en;
    // The underscore of a locale name must be understood like the hyphen of a language tag.
    QTest::newRow("underscore") << QStringList{"zh_CN"} << zh;
}

void TestTranslations::systemLanguages() {
    QFETCH(QStringList, ui);
    QFETCH(panel::Language, language);
    QCOMPARE(panel::languageOfSystem(ui), language);
}

// The name must match exactly: capitals, a region, a longer word or a leading blank give an empty
// optional. Each bad name doubles as the failure message, to tell which one was accepted.
void TestTranslations::languageOption() {
    QCOMPARE(panel::languageNamed(u"zh"), std::optional(panel::Language::Chinese));
    QCOMPARE(panel::languageNamed(u"en"), std::optional(panel::Language::English));
    for (const char* bad : {"", "EN", "zh_CN", "fr", "english", " en"}) {
        QVERIFY2(!panel::languageNamed(QString::fromLatin1(bad)), bad);
    }
}

// No test here opens a window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestTranslations)
#include "test_translations.moc"
