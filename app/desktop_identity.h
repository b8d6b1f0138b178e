#pragma once

#include <QString>

namespace rqv5 {

// The program's reverse-DNS name. The desktop file, the icon in the hicolor
// theme and the AppStream metainfo are installed under it, so task bars,
// launchers and Wayland docks can match the running window to them.
QString applicationId();

// Names the desktop file and sets the icon of every window: the icon theme's
// once the program is installed, otherwise the same drawing compiled into the
// program (so a window started from the build tree has it too). Call once,
// right after the QApplication is created.
void applyDesktopIdentity();

} // namespace rqv5
