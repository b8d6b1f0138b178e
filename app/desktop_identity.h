#pragma once

#include <QIcon>
#include <QString>

namespace rqv5 {

// The program's reverse-DNS name. The desktop file, the icon in the hicolor
// theme and the AppStream metainfo are installed under it, so task bars,
// launchers and Wayland docks can match the running window to them.
QString applicationId();

// The icon the icon theme has for the program once it is installed, otherwise
// the same drawing compiled into the program (so a window started from the
// build tree has it too).
QIcon applicationIcon();

// Names the desktop file and sets the window icon for every window. Call once,
// right after the QApplication is created.
void applyDesktopIdentity();

} // namespace rqv5
