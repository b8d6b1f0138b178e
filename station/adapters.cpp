/*
 * Finds the serial adapters present now and names each one by the USB socket it is plugged into.
 * presentAdapters walks the system's serial port list and keeps only adapter ports. For each,
 * socketOf looks up the device's by-path link and socketShortName shortens that link. A port with
 * no link keeps its device path as both socket and name. adapterInfo asks the system about one
 * device on its own.
 */
#include "adapters.h"

#include "link/com_ports.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace rqv5 {

QString socketShortName(const QString& byPathName) {
    // Group 1 takes the port chain after "usb-N:" or "usbvN-N:", an optional ":config.interface"
    // is skipped, and group 2 takes a trailing "-portN". For example, "…-usb-0:1.4.2:1.0-port1"
    // gives "USB 1.4.2/1", while "-port0" leaves "USB 1.4.2".
    static const QRegularExpression usb(
        QStringLiteral("usb(?:v\\d+)?-\\d+:([0-9.]+)(?::\\d+\\.\\d+)?(?:-port(\\d+))?"));
    const auto match = usb.match(byPathName);
    if (!match.hasMatch())
        return byPathName;
    QString name = QStringLiteral("USB ") + match.captured(1);
    // A multi-port adapter: its ports after the first carry their number.
    if (!match.captured(2).isEmpty() && match.captured(2) != QLatin1String("0"))
        name += QLatin1Char('/') + match.captured(2);
    return name;
}

QString socketOf(const QString& device, const QString& byPathDir) {
    // The canonical path is empty for a device that does not exist. A broken link's canonical path
    // is empty too, so an empty target is never matched.
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir dir(byPathDir);
    // System lets links to device nodes into the listing, since those are not plain files. The
    // first link that resolves to the device wins, and a missing directory lists nothing.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return link.fileName();
    return {};
}

std::optional<AdapterInfo> adapterInfo(const QString& device) {
    const auto adapter = serialAdapter(device);
    if (!adapter)
        return std::nullopt;
    return AdapterInfo{adapter->vidPid, adapter->serial, adapter->description};
}

QList<PresentAdapter> presentAdapters(const QString& byPathDir) {
    QList<PresentAdapter> adapters;
    for (const ComPort& port : systemSerialPorts()) {
        if (!isAdapterPort(port.device))
            continue;
        PresentAdapter adapter;
        adapter.device = port.device;
        adapter.socket = socketOf(port.device, byPathDir);
        // socketName stays empty for a port with no link. socket falls back to the device only
        // after both names are set, so that fallback never leaks into socketName.
        adapter.socketName = adapter.socket.isEmpty() ? QString() : socketShortName(adapter.socket);
        adapter.name = adapter.socket.isEmpty() ? port.device : adapter.socketName;
        if (adapter.socket.isEmpty())
            adapter.socket = port.device;
        // Read with the port list: one look at the system per scan.
        if (port.adapter)
            adapter.info = AdapterInfo{port.adapter->vidPid, port.adapter->serial, port.adapter->description};
        else
            adapter.info = AdapterInfo{};
        adapters.append(adapter);
    }
    return adapters;
}

} // namespace rqv5
