#pragma once
// Where the traffic log's lines go (the category of link/traffic.h). Each line is stamped with the
// local time to the millisecond. With a file (fp0panel --log FILE) the category is switched on and
// every line is appended to the file as it comes, one write a line, so that a program that is
// killed loses nothing already logged. Where QT_LOGGING_RULES switches the category on, the same
// lines go to stderr. Messages of other categories go where they went before.

#include <QString>

// Installs the handler once; `path` empty: no file. False, with the reason in `error`, if the
// file cannot be opened for appending.
bool startTrafficLog(const QString& path, QString& error);
