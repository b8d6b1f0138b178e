#pragma once

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

namespace rqv5::bus {

// What org.freedesktop.DBus.ObjectManager carries: each object's interfaces
// with their properties (a{oa{sa{sv}}}).
using InterfaceProperties = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceProperties>;

// QtDBus marshals those once they are registered; safe to call again.
inline void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<InterfaceProperties>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace rqv5::bus
