#pragma once

#include <QList>
#include <QString>

namespace rqv5 {

// A process that has a serial port open.
struct PortHolder {
    qint64 pid = 0;
    QString name; // its command name, "ModemManager"
    // Not seen holding the port (another user's descriptors are hidden, as
    // they are from the service's user), only running: a program known to
    // open every new serial port.
    bool likely = false;

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

// The other processes that have `device` open (a link is followed to its
// device), as far as this user can see them: /proc/PID/fd of another user's
// process is readable only to root. This process is left out. When none is
// seen, ModemManager if it runs, as the likely holder: found by its service's
// control group, which every user can read (the service's sandbox hides other
// processes in /proc), or by its name in /proc. `procDir` and `cgroupDir` are
// /proc and /sys/fs/cgroup but in tests.
QList<PortHolder> portHolders(const QString& device, const QString& procDir = QStringLiteral("/proc"),
                              const QString& cgroupDir = QStringLiteral("/sys/fs/cgroup"));

} // namespace rqv5
