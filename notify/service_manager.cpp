/*
 * Opens a datagram socket toward the name NOTIFY_SOCKET gives and sends each message to it without
 * blocking. The constructor keeps the name in the form sun_path takes and reads the watchdog
 * period; send builds the address anew for each message.
 */
#include "service_manager.h"

#include <QCoreApplication>
#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rqv5 {

ServiceManager::ServiceManager(const QProcessEnvironment& environment) {
    const QByteArray socket = environment.value(QStringLiteral("NOTIFY_SOCKET")).toLocal8Bit();
    // A name that starts with neither '/' nor '@', or does not fit sun_path, leaves fd_ at -1, so
    // every send does nothing.
    if (socket.isEmpty() || (socket[0] != '/' && socket[0] != '@') ||
        socket.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return;
    address_ = socket;
    // A leading NUL byte is how Linux marks a name in the abstract namespace.
    if (address_[0] == '@')
        address_[0] = '\0';
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    bool ok = false;
    // A WATCHDOG_USEC that is missing, not a number or not positive leaves watchdogUsec_ at 0.
    const qint64 usec = environment.value(QStringLiteral("WATCHDOG_USEC")).toLongLong(&ok);
    const QString pid = environment.value(QStringLiteral("WATCHDOG_PID"));
    // WATCHDOG_PID names the process meant; a child that inherited it is not.
    if (ok && usec > 0 && (pid.isEmpty() || pid.toLongLong() == ::getpid()))
        watchdogUsec_ = usec;
}

ServiceManager::~ServiceManager() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ServiceManager::send(const QByteArray& message) const {
    if (fd_ < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(address_.begin(), address_.end(), address.sun_path);
    // An abstract name is its bytes exactly; a path ends with its NUL.
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + address_.size() + (address_[0] == '\0' ? 0 : 1));
    [[maybe_unused]] const auto sent =
        ::sendto(fd_, message.constData(), size_t(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<sockaddr*>(&address), length);
}

} // namespace rqv5
