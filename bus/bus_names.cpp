/*
 * Maps each BusError to its name on the bus through one table whose order a static_assert ties to
 * the enum, so a name is found by indexing and an error by scanning; also builds and parses the
 * paths the cables are published at.
 */
#include "bus_names.h"

#include <iterator>

namespace rqv5::bus {

namespace {

const QString CablePrefix = StationPath + QStringLiteral("/cable");

struct ErrorName {
    BusError error;
    const char* name;
};

// In the order of the enum, every error but Other.
constexpr ErrorName ErrorNames[] = {
    {BusError::InvalidArgs, "org.freedesktop.DBus.Error.InvalidArgs"},
    {BusError::UnknownMethod, "org.freedesktop.DBus.Error.UnknownMethod"},
    {BusError::UnknownProperty, "org.freedesktop.DBus.Error.UnknownProperty"},
    {BusError::UnknownObject, "org.freedesktop.DBus.Error.UnknownObject"},
    {BusError::PropertyReadOnly, "org.freedesktop.DBus.Error.PropertyReadOnly"},
    {BusError::AccessDenied, "org.freedesktop.DBus.Error.AccessDenied"},
    {BusError::NotAFile, "io.github.rqv5flash.Error.NotAFile"},
    {BusError::TooLarge, "io.github.rqv5flash.Error.TooLarge"},
    {BusError::TimedOut, "io.github.rqv5flash.Error.TimedOut"},
    {BusError::NotAnImage, "io.github.rqv5flash.Error.NotAnImage"},
    {BusError::Busy, "io.github.rqv5flash.Error.Busy"},
};

constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < std::size(ErrorNames); ++i)
        if (ErrorNames[i].error != BusError(i))
            return false;
    // The table's length must equal Other's value, so Other is the first index past the table and
    // gets no name.
    return std::size(ErrorNames) == std::size_t(BusError::Other);
}
static_assert(inEnumOrder(), "every BusError but Other has its name in ErrorNames, in the enum's order");

} // namespace

QString busErrorName(BusError error) {
    const auto index = std::size_t(error);
    return index < std::size(ErrorNames) ? QString::fromLatin1(ErrorNames[index].name) : QString();
}

BusError busErrorFromName(const QString& name) {
    for (const ErrorName& known : ErrorNames)
        if (name == QLatin1String(known.name))
            return known.error;
    return BusError::Other;
}

QString cablePath(int index) {
    return CablePrefix + QString::number(index);
}

int cableIndexOf(const QString& path) {
    if (!path.startsWith(CablePrefix))
        return -1;
    const QStringView digits = QStringView(path).mid(CablePrefix.size());
    // Up to six digits keep the value within int; a leading zero is refused so each index has one
    // path: cable0 gives 0, cable07 gives -1.
    if (digits.isEmpty() || digits.size() > 6 || (digits.size() > 1 && digits.front() == u'0'))
        return -1;
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
    return digits.toInt();
}

} // namespace rqv5::bus
