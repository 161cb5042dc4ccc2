// The language the window speaks, by --lang and the environment: the captions, a port's box, a
// refusal's box and the boxes' button on a real display, read from the window as fp0panel builds
// it (languageprobe); and fp0panel itself, whose title says which language it chose.
#include "wording/wording.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTranslator>

namespace {

// The window's texts in each language: what the operator sees.
struct Seen {
    // portBox holds only the start of that box's text; the other members are compared whole.
    QString title, run, portCaption, status, portBox, refusal, button, menu;
};

// What the probe's window shows in a language: the wording module's texts, translated as the
// window loads them, and Qt's own words of the box's button and the context menu.
Seen seenIn(bool english) {
    // The translator lives only for this call, so `seen` has to be filled while it is installed.
    // Without it, or if loading fails, the texts stay as written in the sources, which is Chinese.
    QTranslator translator;
    if (english && translator.load(QStringLiteral("fp0panel_en"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(&translator);
    }
    const wording::WindowWords words = wording::Wording::window();
    // The values go by position and must keep the order of Seen's members. The button and menu
    // words are written out because Qt's own translations are not loaded in this process.
    Seen seen{wording::Wording::windowTitle(), words.runButton, words.portCaption,
              wording::Wording::linkStatus(exchange::LinkStatus::PortMissing),
              // The box goes on with the device layer's own text.
              wording::Wording::portError(1, QStringLiteral("/nonexistent/fp0-language-probe"),
                                          linklayer::ErrorKind::NoSuchDevice, QString()),
              wording::Wording::refusal(commands::RefusalKind::NoAddress),
              english ? QStringLiteral("OK") : QStringLiteral("确定"),
              english ? QStringLiteral("&Undo") : QStringLiteral("撤消(&U)")};
    QCoreApplication::removeTranslator(&translator);
    return seen;
}

// The test's own environment without any language setting, and with `settings` ("LANG=C").
QProcessEnvironment environment(const QStringList& settings) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt takes the system language from these variables; one left over from the caller's shell
    // would decide a row in place of its settings.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        env.remove(QString::fromLatin1(name));
    }
    // Asks for the X11 platform even if the caller's environment names another, such as offscreen.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QString& s : settings) {
        // Split at the first '=' only: "LANGUAGE=de:zh_CN" gives the name LANGUAGE and the value
        // de:zh_CN, and a further '=' would stay in the value.
        env.insert(s.section(u'=', 0, 0), s.section(u'=', 1));
    }
    return env;
}

// `settings` become environment variables, `args` go on the command line, and `english` false
// means that Chinese is expected. Later rows set two sources against each other to fix which one
// wins.
void addRows() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("english");
    const QStringList none;
    QTest::newRow("nothing set") << none << none << false;
    QTest::newRow("LANG=C") << QStringList{"LANG=C"} << none << false;
    QTest::newRow("LANG=POSIX") << QStringList{"LANG=POSIX"} << none << false;
    QTest::newRow("LANG=C.UTF-8") << QStringList{"LANG=C.UTF-8"} << none << false;
    QTest::newRow("LANG=zh_CN") << QStringList{"LANG=zh_CN.UTF-8"} << none << false;
    QTest::newRow("LC_ALL=zh_TW") << QStringList{"LC_ALL=zh_TW.UTF-8"} << none << false;
    QTest::newRow("LANG=en_US") << QStringList{"LANG=en_US.UTF-8"} << none << true;
    QTest::newRow("LANG=de_DE") << QStringList{"LANG=de_DE.UTF-8"} << none << true;
    QTest::newRow("LC_MESSAGES=en over LANG=zh")
        << QStringList{"LANG=zh_CN.UTF-8", "LC_MESSAGES=en_US.UTF-8"} << none << true;
    // LANGUAGE is a list in order of preference: de is passed over and zh_CN decides, although
    // LANG alone would give English.
    QTest::newRow("LANGUAGE=de:zh_CN over LANG=en")
        << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=de:zh_CN"} << none << false;
    QTest::newRow("--lang en over LANG=zh")
        << QStringList{"LANG=zh_CN.UTF-8"} << QStringList{"--lang", "en"} << true;
    QTest::newRow("--lang zh over LANG=en")
        << QStringList{"LANG=en_US.UTF-8"} << QStringList{"--lang", "zh"} << false;
    QTest::newRow("--lang en, nothing set") << none << QStringList{"--lang", "en"} << true;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowSpeaks_data() { addRows(); }
    void windowSpeaks();
    void programChooses_data();
    void programChooses();
    void badLanguageRefused();
};

void TestLanguage::initTestCase() {
    // A skip in initTestCase() skips every test of the class. This process opens no window itself;
    // the programs it starts do.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs an X display (./test runs one)");
    }
}

// The probe runs as a process of its own, since the language is chosen at start from the
// environment and arguments. Its JSON is compared with the words seenIn() looks up here.
void TestLanguage::windowSpeaks() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, args);
    QFETCH(bool, english);
    const Seen want = seenIn(english);
    // The English of the test's own: a lost translation must not pass for the right language.
    QVERIFY(!english || want.title != seenIn(false).title);
    QProcess probe;
    probe.setProcessEnvironment(environment(settings));
    probe.start(QStringLiteral(FP0_LANGUAGE_PROBE), args);
    QVERIFY2(probe.waitForFinished(20000), "the probe did not end");
    QVERIFY2(probe.exitCode() == 0, probe.readAllStandardError().constData());
    // Output that is not JSON gives an empty object, whose missing keys read as empty strings, so
    // the first comparison fails.
    const QJsonObject seen = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    QCOMPARE(seen[u"title"].toString(), want.title);
    QCOMPARE(seen[u"run"].toString(), want.run);
    QCOMPARE(seen[u"portCaption"].toString(), want.portCaption);
    QCOMPARE(seen[u"status"].toString(), want.status);
    QCOMPARE(seen[u"menu"].toString(), want.menu);
    const QJsonArray boxes = seen[u"boxes"].toArray();
    // The count comes first because the two boxes are then taken by index, in the order they were
    // shown: the port's box from the start, then the refused read.
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[0][u"text"].toString().startsWith(want.portBox),
             qPrintable(boxes[0][u"text"].toString()));
    QCOMPARE(boxes[1][u"text"].toString(), want.refusal);
    for (const auto& box : boxes) {
        QCOMPARE(box[u"title"].toString(), want.title);
        QCOMPARE(box[u"button"].toString(), want.button);
    }
}

// A few of the cases from addRows(), run against the real program to show that it takes its
// language from the same sources as the probe.
void TestLanguage::programChooses_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("english");
    QTest::newRow("LANG=C") << QStringList{"LANG=C"} << QStringList() << false;
    QTest::newRow("LANG=de_DE") << QStringList{"LANG=de_DE.UTF-8"} << QStringList() << true;
    QTest::newRow("--lang en over LANG=zh")
        << QStringList{"LANG=zh_CN.UTF-8"} << QStringList{"--lang", "en"} << true;
    QTest::newRow("--lang zh over LANG=en")
        << QStringList{"LANG=en_US.UTF-8"} << QStringList{"--lang", "zh"} << false;
}

// Judges the program from outside, by the title xdotool reads from its window. The test is skipped
// when FP0PANEL is not set.
void TestLanguage::programChooses() {
    QFETCH(QStringList, settings);
    QFETCH(QStringList, args);
    QFETCH(bool, english);
    const QString panel = qEnvironmentVariable("FP0PANEL");
    if (panel.isEmpty()) {
        QSKIP("FP0PANEL names no fp0panel");
    }
    QProcessEnvironment env = environment(settings);
    env.insert(QStringLiteral("FP0PANEL_COM1"), QStringLiteral("/nonexistent/fp0-language-test"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(panel, args);
    QVERIFY(program.waitForStarted());
    // The start-up box of the missing port, titled as the window. Looked for again and again:
    // a search fails outright when another test's window goes while it walks the display's.
    const auto xdotool = [](const QStringList& command) {
        // A missing xdotool, a timeout and a failed search all come back as an empty string, which
        // the loop below takes as "not yet".
        QProcess x;
        x.start(QStringLiteral("xdotool"), command);
        return x.waitForFinished(5000) && x.exitCode() == 0
                   ? QString::fromUtf8(x.readAllStandardOutput()).trimmed()
                   : QString();
    };
    QString title;
    QDeadlineTimer deadline(10000);
    // Ends with a title, after ten seconds, or as soon as the program is gone, so that a failed
    // start does not wait out the whole time.
    while (title.isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running) {
        const QString id =
            xdotool({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                .section(u'\n', 0, 0);
        // The search may print several ids, one to a line, and the first is used. If that window
        // closes before its name is read, the title stays empty and the search starts over.
        if (!id.isEmpty()) {
            title = xdotool({"getwindowname", id});
        }
        if (title.isEmpty()) {
            QTest::qWait(50);
        }
    }
    // Both are noted before kill(), after which the program would count as ended in any case. The
    // checks wait until it is stopped, because a failing one leaves the function at once.
    const bool found = !title.isEmpty();
    const bool ended = program.state() != QProcess::Running;
    program.kill();
    program.waitForFinished();
    QVERIFY2(found,
             qPrintable(ended ? QStringLiteral("fp0panel ended (status %1) before its window "
                                               "showed: %2")
                                    .arg(program.exitCode())
                                    .arg(QString::fromUtf8(program.readAllStandardError()))
                              : QStringLiteral("no window of fp0panel")));
    QCOMPARE(title, seenIn(english).title);
}

// The program must end by itself within ten seconds, with status 2 and a single line on stderr
// that names the option. Going on in a default language would leave it running and fail the wait.
void TestLanguage::badLanguageRefused() {
    const QString panel = qEnvironmentVariable("FP0PANEL");
    if (panel.isEmpty()) {
        QSKIP("FP0PANEL names no fp0panel");
    }
    // A language without texts, a known one in capitals and an empty name are refused alike.
    for (const char* bad : {"fr", "EN", ""}) {
        QProcess program;
        program.setProcessEnvironment(environment({}));
        program.start(panel, {QStringLiteral("--lang"), QString::fromLatin1(bad)});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.contains(QStringLiteral("--lang")), qPrintable(err));
    }
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
