#pragma once

#include <QCoreApplication>
#include <QString>

namespace rqv5 {

// The text a person reads, in the language installed for them (none: the
// English source). Every caller names its context and source with literals,
// so that lupdate finds the text; `note` tells two uses of one source apart,
// and with `n` >= 0 the translation chooses its plural form for %n.
inline QString translate(const char* context, const char* source, const char* note = nullptr, int n = -1) {
    return QCoreApplication::translate(context, source, note, n);
}

} // namespace rqv5
