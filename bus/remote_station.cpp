/*
 * Mirrors a station that another process publishes on D-Bus. A service watcher on the station's
 * name calls attach or detach. Attach reads the station's properties and then its managed cable
 * objects in two chained asynchronous calls. After that, PropertiesChanged and InterfacesAdded
 * signals patch the cached property maps, and the station and cable snapshots are rebuilt from
 * those maps. A generation counter, raised on every attach and detach, lets replies from an
 * earlier attachment be dropped. Pause, resume and image swaps go out as method calls, and their
 * outcome reaches the caller's Answer from the event loop.
 */
#include "remote_station.h"

#include "bus_names.h"
#include "bus_types.h"
#include "remote_view.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDateTime>

namespace rqv5::bus {

namespace {

// True only when the connection is up and the bus daemon reports the station's service name as
// registered; findRunning uses this to pick a bus.
bool stationOn(const QDBusConnection& connection) {
    return connection.isConnected() && connection.interface() &&
           connection.interface()->isServiceRegistered(ServiceName).value();
}

// A{sv} as it arrives inside a signal: a QDBusArgument to demarshall.
QVariantMap propertyMap(const QVariant& value) {
    // Nested maps inside a signal still arrive marshalled and need qdbus_cast; any other variant
    // is read as a map directly.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

} // namespace

RemoteStation::RemoteStation(const QDBusConnection& connection, QObject* parent)
    : StationFeed(parent), connection_(connection) {
    registerTypes();
    // Registration of the name leads to attach (a full re-read), and its loss leads to detach.
    watcher_ = new QDBusServiceWatcher(
        ServiceName, connection_,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &RemoteStation::attach);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &RemoteStation::detach);
    // Only the station object's signals are subscribed here; each cable's PropertiesChanged is
    // connected in setCable once that cable is known.
    connection_.connect(ServiceName, StationPath, ObjectManagerInterface, QStringLiteral("InterfacesAdded"),
                        this, SLOT(onInterfacesAdded(QDBusMessage)));
    connection_.connect(ServiceName, StationPath, PropertiesInterface, QStringLiteral("PropertiesChanged"),
                        this, SLOT(onProperties(QDBusMessage)));
    // Reads at once, so a station already running is found without waiting for a registration
    // signal; if none runs, the failed reply is dropped and the feed stays detached.
    attach();
}

RemoteStation::~RemoteStation() = default;

// The session bus is tried first, so a station on both buses is always reached on the session bus.
std::optional<QDBusConnection> RemoteStation::findRunning() {
    if (const QDBusConnection session = QDBusConnection::sessionBus(); stationOn(session))
        return session;
    if (const QDBusConnection system = QDBusConnection::systemBus(); stationOn(system))
        return system;
    return std::nullopt;
}

void RemoteStation::attach() {
    // Any reply still pending from an earlier readAll now carries an old generation and is
    // ignored, so only the latest read can set attached_.
    ++generation_;
    readAll();
}

void RemoteStation::detach() {
    // Also raised here, so a read still in flight cannot mark the feed attached after the station
    // has gone.
    ++generation_;
    const bool was = attached_;
    attached_ = false;
    // detached() is emitted only on a real transition, not on a repeated loss of the name.
    if (was)
        emit detached();
}

// The station's properties, then its cables; attached once both are in.
void RemoteStation::readAll() {
    // Captured by both callbacks so they can tell whether the attachment they belong to is still
    // current.
    const int generation = generation_;
    QDBusMessage getAll = QDBusMessage::createMethodCall(ServiceName, StationPath, PropertiesInterface,
                                                         QStringLiteral("GetAll"));
    getAll << StationInterface;
    auto* first = new QDBusPendingCallWatcher(connection_.asyncCall(getAll), this);
    connect(first, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                // A stale or failed reply ends the read; the feed stays detached until the name is
                // registered again.
                if (generation != generation_ || reply.isError())
                    return;
                // Kept whole so later PropertiesChanged signals, which carry only some keys, can
                // be merged into it.
                stationProperties_ = reply.value();
                station_ = stationFromProperties(stationProperties_);
                // Cables are requested only after the station's properties are stored, so station_
                // is set before any cable view is built.
                const QDBusMessage objects = QDBusMessage::createMethodCall(
                    ServiceName, StationPath, ObjectManagerInterface, QStringLiteral("GetManagedObjects"));
                auto* second = new QDBusPendingCallWatcher(connection_.asyncCall(objects), this);
                connect(second, &QDBusPendingCallWatcher::finished, this,
                        [this, generation](QDBusPendingCallWatcher* c) {
                            c->deleteLater();
                            const QDBusPendingReply<ManagedObjects> managed = *c;
                            if (generation != generation_ || managed.isError())
                                return;
                            // Cleared so that cables kept from an earlier attachment do not
                            // survive the new read.
                            cableProperties_.clear();
                            cables_.clear();
                            told_.clear();
                            const ManagedObjects all = managed.value();
                            for (auto it = all.cbegin(); it != all.cend(); ++it)
                                if (const int index = cableIndexOf(it.key().path()); index >= 0)
                                    setCable(index, it.value().value(CableInterface), true);
                            // On a first read or after a detach, attached_ is still false while
                            // the cables are set, so no per-cable signals go out; the single
                            // attached() tells the views.
                            attached_ = true;
                            emit attached();
                        });
            });
}

void RemoteStation::setCable(int index, const QVariantMap& properties, bool whole) {
    // Computed before the lists grow: true when this index was not held yet.
    const bool added = index >= cableProperties_.size();
    // Subscribes every cable path from watchedCables_ up to index; for example, with 2 watched and
    // index 4, cables 2, 3 and 4 are connected and watchedCables_ becomes 5. Because it never
    // shrinks, a re-attach does not subscribe twice.
    for (int i = watchedCables_; i <= index; ++i)
        connection_.connect(ServiceName, cablePath(i), PropertiesInterface,
                            QStringLiteral("PropertiesChanged"), this, SLOT(onProperties(QDBusMessage)));
    watchedCables_ = std::max(watchedCables_, index + 1);
    // Gaps are filled with empty maps, default snapshots and unstarted timers; for example, size 1
    // and index 3 add three entries.
    while (cableProperties_.size() <= index) {
        cableProperties_ << QVariantMap();
        cables_ << CableSnapshot();
        told_ << QElapsedTimer();
    }
    // Restarted on every change of this cable; cableView measures from it.
    told_[index].start();
    // A partial change is merged, so keys absent from a PropertiesChanged signal keep their
    // earlier values.
    if (whole)
        cableProperties_[index] = properties;
    else
        cableProperties_[index].insert(properties);
    cables_[index] = cableFromProperties(cableProperties_[index]);
    // A cable found is also in its first state: a view shows it from there.
    if (attached_ && added)
        emit cableAdded(index);
    if (attached_)
        emit cableChanged(index);
}

void RemoteStation::onInterfacesAdded(const QDBusMessage& message) {
    // Ignored while detached, since the next readAll's GetManagedObjects will include the cable.
    if (!attached_ || message.arguments().size() != 2)
        return;
    const int index = cableIndexOf(message.arguments().at(0).value<QDBusObjectPath>().path());
    // The signal's arguments are the object path and a map from interface name to that interface's
    // properties.
    const auto interfaces = qdbus_cast<InterfaceProperties>(message.arguments().at(1).value<QDBusArgument>());
    if (index >= 0 && interfaces.contains(CableInterface))
        setCable(index, interfaces.value(CableInterface), true);
}

void RemoteStation::onProperties(const QDBusMessage& message) {
    // The third argument, the list of invalidated property names, is not read.
    if (!attached_ || message.arguments().size() < 2)
        return;
    const QString interface = message.arguments().at(0).toString();
    const QVariantMap changed = propertyMap(message.arguments().at(1));
    if (message.path() == StationPath && interface == StationInterface) {
        stationProperties_.insert(changed);
        station_ = stationFromProperties(stationProperties_);
        emit stationChanged();
    } else if (const int index = cableIndexOf(message.path()); index >= 0 && interface == CableInterface) {
        setCable(index, changed, false);
    }
}

CableView RemoteStation::cableView(int index) const {
    CableView view = remoteCableView(cables_.at(index), station_);
    // The bus carries an update's time as of its latest change. While the update runs, the time
    // since then is added: a reported 12000 ms with 3000 ms since the change shows as 15000.
    if (view.look == CableLook::Updating && told_.at(index).isValid())
        view.elapsedMs += told_.at(index).elapsed();
    return view;
}

qint64 RemoteStation::countedMs() const {
    // startedAt is an epoch time from the station; the result is clamped to 0 when the local clock
    // is behind it, and is 0 when no start was reported.
    return station_.startedAt > 0
               ? std::max<qint64>(0, QDateTime::currentMSecsSinceEpoch() - station_.startedAt)
               : 0;
}

void RemoteStation::setPaused(bool paused, Answer answer) {
    call(paused ? QStringLiteral("Pause") : QStringLiteral("Resume"), {}, std::move(answer));
}

void RemoteStation::swapImage(int fd, const QString& name, Answer answer) {
    // The descriptor travels as a Unix file descriptor argument, followed by the file's name.
    call(QStringLiteral("SwapImage"), {QVariant::fromValue(QDBusUnixFileDescriptor(fd)), name},
         std::move(answer));
}

void RemoteStation::call(const QString& member, const QVariantList& arguments, Answer answer) {
    QDBusMessage message = QDBusMessage::createMethodCall(ServiceName, StationPath, StationInterface, member);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                if (!answer)
                    return;
                // A failed call hands the bus error's name and message to the Answer; success
                // hands nullopt.
                if (call->isError())
                    answer(CallError(call->error().name(), call->error().message()));
                else
                    answer(std::nullopt);
            });
}

} // namespace rqv5::bus
