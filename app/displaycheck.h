#pragma once
// Whether the window can be shown at all, asked before the application object is made: Qt ends a
// program whose platform plugin finds no display with an abort (status 134) and its own words.

#include <QString>

namespace app {

// Empty when the window can be shown, or when the platform is not the X server's (offscreen, a
// Wayland session, ...), which Qt then checks itself. Otherwise one or two lines for stderr: the
// display tried, and what to do. A display that answers keeps the check's connection until the
// exit, so that the server does not reset between the check and Qt's own connection.
QString displayProblem(int argc, char** argv);

} // namespace app
