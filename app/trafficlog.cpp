#include "app/trafficlog.h"

#include "link/traffic.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

QFile* logFile = nullptr;
bool toStderr = false;    // the logging rules switch the category on
bool writeFailed = false; // said once on stderr
bool installed = false;
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

bool isTraffic(const char* category) {
    return category && std::strcmp(category, serial::trafficLog().categoryName()) == 0;
}

void filterCategory(QLoggingCategory* category) {
    if (previousFilter) {
        previousFilter(category); // the logging rules
    }
    if (isTraffic(category->categoryName())) {
        toStderr = category->isInfoEnabled();
        if (logFile) {
            category->setEnabled(QtInfoMsg, true);
        }
    }
}

// The local time to the millisecond and a blank. Seconds are turned into a date and time once
// each: the log runs on the exchange's path, at every frame and reply.
QByteArray stamp() {
    static time_t second = -1;
    static char dateTime[32] = {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != second) {
        tm local{};
        localtime_r(&now.tv_sec, &local);
        std::strftime(dateTime, sizeof dateTime, "%Y-%m-%d %H:%M:%S", &local);
        second = now.tv_sec;
    }
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%s.%03d ", dateTime,
                                static_cast<int>(now.tv_nsec / 1'000'000));
    return QByteArray(text, n);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!isTraffic(context.category)) {
        if (previousHandler) {
            previousHandler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        }
        return;
    }
    const QByteArray line = stamp() + message.toUtf8() + '\n';
    if (logFile && logFile->write(line) != line.size() && !writeFailed) {
        writeFailed = true;
        std::fprintf(stderr, "fp0panel: the traffic log %s cannot be written: %s\n",
                     qUtf8Printable(logFile->fileName()), qUtf8Printable(logFile->errorString()));
    }
    if (toStderr) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

} // namespace

bool startTrafficLog(const QString& path, QString& error) {
    if (!path.isEmpty()) {
        auto* file = new QFile(path);
        // Unbuffered: each line is one write() to the file, at once.
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            error =
                QStringLiteral("cannot open the traffic log %1: %2").arg(path, file->errorString());
            delete file;
            return false;
        }
        logFile = file;
    }
    if (!installed) {
        installed = true;
        previousHandler = qInstallMessageHandler(handleMessage);
        // The filter sees every category as it is made and whenever the rules change; the
        // traffic category is made now, so that it is seen at once.
        serial::trafficLog();
        previousFilter = QLoggingCategory::installFilter(filterCategory);
    } else {
        QLoggingCategory::installFilter(filterCategory); // applies the file to the category
    }
    return true;
}
