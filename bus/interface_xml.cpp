/*
 * Hands out the station's own interfaces as introspection XML cut from the built-in documents, and
 * the standard ObjectManager document whole.
 */
#include "interface_xml.h"

#include "bus_names.h"
#include "interface_documents.h"

namespace rqv5::bus {

namespace {

// The document's <interface> element, without the document around it.
QString interfaceOf(std::string_view document) {
    const QString text = QString::fromUtf8(document.data(), qsizetype(document.size()));
    const qsizetype from = text.indexOf(QLatin1String("<interface"));
    const QLatin1String end("</interface>");
    const qsizetype to = text.indexOf(end);
    // From the first <interface to the end of the first </interface>, plus a newline; empty when
    // either is missing.
    return from < 0 || to < 0 ? QString() : text.mid(from, to + end.size() - from) + u'\n';
}

} // namespace

QString interfaceXml(const QString& interface) {
    if (interface == StationInterface)
        return interfaceOf(documents::Station1);
    if (interface == CableInterface)
        return interfaceOf(documents::Cable1);
    return {};
}

QString objectManagerXml() {
    return QString::fromUtf8(documents::ObjectManager.data(), qsizetype(documents::ObjectManager.size()));
}

} // namespace rqv5::bus
