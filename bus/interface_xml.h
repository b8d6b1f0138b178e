#pragma once

#include <QString>

namespace rqv5::bus {

// The <interface> element of Station1 or Cable1 as the installed
// introspection files give it (the files are built in).
QString interfaceXml(const QString& interface);
// The standard ObjectManager's <interface> element.
QString objectManagerXml();

} // namespace rqv5::bus
