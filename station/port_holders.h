#pragma once

#include <QList>
#include <QString>

namespace rqv5 {

// A process that has a serial port open.
struct PortHolder {
    qint64 pid = 0;
    QString name; // its command name, "ModemManager"

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// The other processes that have `device` open (a link is followed to its
// device), as far as this user can see them: /proc/PID/fd of another user's
// process is readable only to root. This process is left out. `procDir` is
// /proc but in tests.
QList<PortHolder> portHolders(const QString& device, const QString& procDir = QStringLiteral("/proc"));

// "held by ModemManager (pid 812): stop it or add the rule"; the words for a
// port held by a program not seen when `holders` is empty.
QString heldText(const QList<PortHolder>& holders);

} // namespace rqv5
