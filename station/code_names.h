#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <optional>

namespace rqv5 {

// Every code the station tells (a cable's state, its look, the station's
// hold, ...) has one stable English name, for the bus, the metrics, the JSON
// events and the log. Each enum's names are one constexpr switch beside the
// enum, `const char* codeName(E)`, so that a new value without a name is a
// compile error; the switch gives nullptr past the enum's last value, which is
// how the names are read back without a second table.

// The code `name` stands for; nullopt for a name this program does not know
// (one from a newer station).
template <typename E>
std::optional<E> codeFromName(QStringView name) {
    for (int i = 0;; ++i) {
        const char* known = codeName(E(i));
        if (!known)
            return std::nullopt;
        if (name == QLatin1String(known))
            return E(i);
    }
}

// The code's name as a QString.
template <typename E>
QString codeText(E code) {
    return QLatin1String(codeName(code));
}

} // namespace rqv5
