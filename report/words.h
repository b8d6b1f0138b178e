#pragma once

#include <QCoreApplication>
#include <QString>

namespace rqv5::report {

// The text a person reads, in their language, as the command line words it:
// every caller names its context with a literal, so that lupdate finds it.
inline QString translate(const char* context, const char* source, const char* note = nullptr, int n = -1) {
    return QCoreApplication::translate(context, source, note, n);
}

} // namespace rqv5::report
