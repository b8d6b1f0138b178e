#pragma once

#include <QString>

namespace rqv5 {

// The translation of the user's language, when the program has one: chosen by
// the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), with Qt's own for its
// dialogs, buttons and command-line parser. Any other language, or none, loads
// nothing, and the program speaks English. Called once a Q(Core)Application
// exists; calling it again does nothing.
void installTranslations();

// Whether installTranslations() found a translation for the locale.
bool translated();

} // namespace rqv5
