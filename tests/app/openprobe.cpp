// Opens one device as the window opens Com1, for tests that must run it as another user. Prints
// nothing and exits 0 if it opens; else prints the window's box and exits 1.
#include "link/qserialdevice.h"
#include "wording/wording.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: fp0openprobe DEVICE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    linklayer::Line line(std::make_unique<linklayer::QSerialDevice>());
    if (line.open(path, *linklayer::parseLineSettings(u"9600,o,8,1"))) {
        return 0;
    }
    std::puts(wording::Wording::portError(1, path, line.errorKind(), line.errorText(), 9600,
                                          line.holder())
                  .toUtf8()
                  .constData());
    return 1;
}
