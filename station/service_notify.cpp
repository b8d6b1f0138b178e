#include "service_notify.h"

#include "cable_words.h"
#include "station.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace rqv5 {

QString stationStatusText(const Station& station) {
    QString text = serviceTotalsText(station.totals(), station.updatesShown(), int(station.slotList().size()));
    if (const QString hold = holdText(station.hold(), station.heldRecords()); !hold.isEmpty())
        text += QStringLiteral("; ") + hold;
    return text;
}

ServiceNotifier::ServiceNotifier(const Station& station, const QProcessEnvironment& environment, QObject* parent)
    : QObject(parent), station_(station) {
    const QByteArray socket = environment.value(QStringLiteral("NOTIFY_SOCKET")).toLocal8Bit();
    if (socket.isEmpty() || (socket[0] != '/' && socket[0] != '@') ||
        socket.size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return;
    address_ = socket;
    if (address_[0] == '@')
        address_[0] = '\0';
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    bool ok = false;
    const qint64 usec = environment.value(QStringLiteral("WATCHDOG_USEC")).toLongLong(&ok);
    const QString pid = environment.value(QStringLiteral("WATCHDOG_PID"));
    // WATCHDOG_PID names the process meant; a child that inherited it is not.
    if (ok && usec > 0 && (pid.isEmpty() || pid.toLongLong() == ::getpid()))
        watchdogUsec_ = usec;
    connect(&station, &Station::slotAdded, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::slotChanged, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::logFailed, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::logRecovered, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::finished, this, [this] { tellStatus(); });
}

ServiceNotifier::~ServiceNotifier() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ServiceNotifier::ready() {
    if (!active())
        return;
    status_ = stationStatusText(station_);
    send("READY=1\nSTATUS=" + status_.toUtf8());
    if (watchdogUsec_ > 0) {
        connect(&watchdog_, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
        watchdog_.start(int(std::max<qint64>(1, watchdogUsec_ / 2000)));
        send("WATCHDOG=1");
    }
}

void ServiceNotifier::tellStatus() {
    if (!active())
        return;
    const QString now = stationStatusText(station_);
    QByteArray message;
    if (station_.finishing() && !stopping_) {
        stopping_ = true;
        message = "STOPPING=1\n";
    }
    if (now == status_ && message.isEmpty())
        return;
    status_ = now;
    send(message + "STATUS=" + now.toUtf8());
}

void ServiceNotifier::send(const QByteArray& message) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy(address_.begin(), address_.end(), address.sun_path);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + address_.size() + (address_[0] == '\0' ? 0 : 1));
    // A manager that is gone or busy must not stop the station: the send is
    // not waited for, and a failure only loses that one message.
    [[maybe_unused]] const auto sent = ::sendto(fd_, message.constData(), size_t(message.size()),
                                                MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                                                length);
}

} // namespace rqv5
