#pragma once

// A pseudo-terminal for tests that play the PLC themselves: the test holds the master, the
// program under test opens slavePath(). The slave is held open too, so that the master does
// not hang up while the program has it closed.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return master_ >= 0; }
    int masterFd() const { return master_; }
    QString slavePath() const { return slavePath_; }
    // A name for the slave that goes with hangUp(), as a pulled adapter's node does. A program
    // that keeps trying a closed pty's own path may open the pty of another test that got its
    // number.
    QString linkPath() const { return linkPath_; }

    // Whatever arrives within the time; returns as soon as `atLeast` bytes are in.
    QByteArray read(int timeoutMs, int atLeast = 1);
    // Up to and including `terminator`, or what came before the timeout.
    QByteArray readUntil(char terminator, int timeoutMs);
    bool write(const QByteArray& bytes);

    // Drops the test's own hold on the slave: the master then sees the program's close.
    void releaseSlave();
    // Closes both ends held here: the program's side of the line hangs up (a pulled cable).
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QTemporaryDir linkDir_;
    QString linkPath_;
    QByteArray buffered_;
};
