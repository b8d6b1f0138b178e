/*
 * Publishes the station in this process on D-Bus as a virtual object tree: a station object at
 * StationPath with one object per cable beneath it. It keeps the property maps last sent for the
 * station and each cable. Follower signals mark these maps dirty, and a throttled single-shot
 * timer sends only the keys that changed in PropertiesChanged signals. Get, GetAll and
 * GetManagedObjects are answered from the same sent maps, so readers see exactly what the signals
 * carried. Incoming calls are checked first and then dispatched through a fixed table of handlers;
 * nothing is sent as a signal until publish has succeeded.
 */
#include "station_bus.h"

#include "bus_names.h"
#include "bus_types.h"
#include "call_check.h"
#include "interface_xml.h"
#include "station/station.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QPointer>
#include <algorithm>
#include <array>
#include <variant>

namespace rqv5::bus {

StationBus::StationBus(Station& station, QString logPath, QObject* parent)
    : QDBusVirtualObject(parent), station_(station), follower_(station), logPath_(std::move(logPath)),
      swap_(station) {
    registerTypes();
    // Single-shot timer, restarted only when inactive, so changes that pile up while it is pending
    // share one flush.
    flush_.setSingleShot(true);
    flush_.setTimerType(Qt::PreciseTimer);
    connect(&flush_, &QTimer::timeout, this, &StationBus::flush);
    // A check every second catches station changes that no follower signal reports; a change found
    // only in ElapsedMs is held back by flush.
    look_.setInterval(1000);
    connect(&look_, &QTimer::timeout, this, &StationBus::stationChanged);
    connect(&follower_, &StationFollower::cableAdded, this, &StationBus::cableAdded);
    connect(&follower_, &StationFollower::cableChanged, this, &StationBus::cableChanged);
    connect(&follower_, &StationFollower::stationChanged, this, &StationBus::stationChanged);
}

StationBus::~StationBus() {
    // Only a successful publish registered anything to undo.
    if (published_) {
        connection_.unregisterService(ServiceName);
        connection_.unregisterObject(StationPath, QDBusConnection::UnregisterTree);
    }
}

bool StationBus::publish(const QDBusConnection& connection, QString* error) {
    connection_ = connection;
    // The sent maps are filled before registering, so a call that arrives right after registration
    // already has values to answer with.
    stationSent_ = current(-1);
    cablesSent_.clear();
    for (int i = 0; i < station_.slotList().size(); ++i)
        cablesSent_ << current(i);
    // SubPath routes the cable paths beneath StationPath to handleMessage as well.
    if (!connection_.registerVirtualObject(StationPath, this, QDBusConnection::SubPath)) {
        if (error)
            *error = connection_.lastError().message();
        return false;
    }
    if (!connection_.registerService(ServiceName)) {
        // Refused by the bus's policy (the name is the service user's), or
        // another station has it.
        if (error)
            *error = connection_.lastError().type() == QDBusError::AccessDenied
                         ? QStringLiteral("the bus's policy keeps the name %1 for another user: %2")
                               .arg(ServiceName, connection_.lastError().message())
                         : QStringLiteral("the name %1 is taken: %2")
                               .arg(ServiceName, connection_.lastError().message());
        // A failed name request also removes the object, and published_ stays false, so no signal
        // is ever sent on this connection.
        connection_.unregisterObject(StationPath, QDBusConnection::UnregisterTree);
        return false;
    }
    published_ = true;
    look_.start();
    return true;
}

// A negative index stands for the station object; any other index is a cable.
QVariantMap StationBus::current(int cable) const {
    return cable < 0 ? toProperties(stationSnapshot(station_, logPath_))
                     : toProperties(cableSnapshot(station_, cable));
}

void StationBus::cableAdded(int index) {
    // An index already sent is ignored, so a repeated notice adds nothing.
    if (index < cablesSent_.size())
        return;
    // Told at once, before any change of it can be.
    while (cablesSent_.size() <= index) {
        // Every missing index up to the new one is announced with its full map; with 2 sent and
        // index 4, cables 2, 3 and 4 each get an InterfacesAdded signal.
        const int added = int(cablesSent_.size());
        cablesSent_ << current(added);
        if (published_)
            signal(StationPath, ObjectManagerInterface, QStringLiteral("InterfacesAdded"),
                   {QVariant::fromValue(QDBusObjectPath(cablePath(added))),
                    QVariant::fromValue(InterfaceProperties{{CableInterface, cablesSent_.last()}})});
    }
}

void StationBus::cableChanged(int index) {
    // A set, so repeated changes of one cable before a flush are sent once.
    cablesDirty_.insert(index);
    stationChanged();
}

void StationBus::stationChanged() {
    stationDirty_ = true;
    // A change after a quiet while goes out at once (with whatever else
    // changes in this turn of the event loop); within FlushMs of the last
    // flush it waits for the rest of that interval.
    if (!flush_.isActive())
        flush_.start(
            int(std::max<qint64>(0, FlushMs - (sinceFlush_.isValid() ? sinceFlush_.elapsed() : FlushMs))));
}

void StationBus::flush() {
    // flush is also called directly, so the pending timer is stopped to avoid a second, empty
    // flush.
    flush_.stop();
    sinceFlush_.start();
    const auto send = [this](const QString& path, const QString& interface, QVariantMap& sent,
                             const QVariantMap& now) {
        const QVariantMap changed = changedProperties(sent, now);
        // The time alone moves on with every look: it goes out with the next
        // real change, never on its own.
        if (changed.isEmpty() || (changed.size() == 1 && changed.contains(QStringLiteral("ElapsedMs"))))
            return;
        // The sent map moves on only when a signal goes out, so a held-back ElapsedMs difference
        // stays in the next diff and is sent with the next real change.
        sent = now;
        // Before publish, the sent maps still advance, but no signal is emitted.
        if (published_)
            signal(path, PropertiesInterface, QStringLiteral("PropertiesChanged"),
                   {interface, changed, QStringList()});
    };
    // A dirty index beyond the sent cables is dropped, since that cable has not been announced
    // yet.
    for (const int index : std::as_const(cablesDirty_))
        if (index >= 0 && index < cablesSent_.size())
            send(cablePath(index), CableInterface, cablesSent_[index], current(index));
    cablesDirty_.clear();
    if (stationDirty_)
        send(StationPath, StationInterface, stationSent_, current(-1));
    stationDirty_ = false;
}

QString StationBus::introspect(const QString& path) const {
    if (path == StationPath) {
        QString xml = interfaceXml(StationInterface) + objectManagerXml();
        // Each announced cable is listed as a child node by the last segment of its path.
        for (int i = 0; i < cablesSent_.size(); ++i)
            xml += QStringLiteral("<node name=\"%1\"/>\n").arg(cablePath(i).section(u'/', -1));
        return xml;
    }
    const int index = cableIndexOf(path);
    // An unknown path or a cable not yet announced gets an empty description.
    return index >= 0 && index < cablesSent_.size() ? interfaceXml(CableInterface) : QString();
}

constexpr auto StationBus::answers() {
    using namespace answered;
    // Each entry pairs an interface and a member with its handler; the count must equal the
    // table's length.
    return std::array<Answer, 6>{{
        {Station1.name(), "Pause", &StationBus::pause},
        {Station1.name(), "Resume", &StationBus::resume},
        {Station1.name(), "SwapImage", &StationBus::swapImage},
        {ObjectManager.name(), "GetManagedObjects", &StationBus::managedObjects},
        {Properties.name(), "Get", &StationBus::get},
        {Properties.name(), "GetAll", &StationBus::getAll},
    }};
}

bool StationBus::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Checked when compiling: the table and the introspected methods must match one to one.
    static_assert(answered::everyMethodAnswered(answers()),
                  "a method of the introspection with no answer, or an answer to no method");
    const QString path = message.path();
    const int cable = cableIndexOf(path);
    // Returning false leaves an unknown object to QtDBus's default error reply.
    if (path != StationPath && (cable < 0 || cable >= cablesSent_.size()))
        return false;
    const QString interface = message.interface();
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer"))
        return false; // answered by QtDBus from introspect()
    // The second argument tells checkCall whether the call is addressed to the station object
    // rather than a cable.
    const std::variant<CheckedCall, CallError> call = checkCall(message, path == StationPath);
    if (const auto* refused = std::get_if<CallError>(&call)) {
        // A refused call is answered here, and true stops QtDBus from sending a reply of its own.
        refuse(message, *refused);
        return true;
    }
    const auto& checked = std::get<CheckedCall>(call);
    // The first entry matching both the interface and the member handles the call.
    for (const Answer& answer : answers())
        if (answer.interface == checked.interface && answer.member == checked.member) {
            (this->*answer.answer)(message);
            break;
        }
    return true;
}

const QVariantMap& StationBus::sent(const QString& path) const {
    const int cable = cableIndexOf(path);
    // handleMessage has already filtered the paths, so anything that is not a cable index is the
    // station object.
    return cable < 0 ? stationSent_ : cablesSent_.at(cable);
}

// Of the object's own interface, a property it has: checked.
void StationBus::get(const QDBusMessage& message) {
    // Argument 0 is the interface name and argument 1 the property's name.
    const QString name = message.arguments().at(1).toString();
    reply(message, {QVariant::fromValue(QDBusVariant(sent(message.path()).value(name)))});
}

void StationBus::getAll(const QDBusMessage& message) {
    reply(message, {sent(message.path())});
}

void StationBus::managedObjects(const QDBusMessage& message) {
    ManagedObjects objects;
    // Built from the sent maps, so the result matches what InterfacesAdded and PropertiesChanged
    // carried.
    for (int i = 0; i < cablesSent_.size(); ++i)
        objects.insert(QDBusObjectPath(cablePath(i)), {{CableInterface, cablesSent_.at(i)}});
    reply(message, {QVariant::fromValue(objects)});
}

void StationBus::pause(const QDBusMessage& message) {
    setPaused(message, true);
}

void StationBus::resume(const QDBusMessage& message) {
    setPaused(message, false);
}

void StationBus::setPaused(const QDBusMessage& message, bool paused) {
    station_.setPaused(paused);
    // The caller reads the pause in the properties once it has the reply.
    stationChanged();
    // Flushed before the reply, so the PropertiesChanged signal reaches the caller ahead of the
    // answer.
    flush();
    reply(message);
}

void StationBus::swapImage(const QDBusMessage& message) {
    const auto file = message.arguments().at(0).value<QDBusUnixFileDescriptor>();
    const QString name = message.arguments().at(1).toString();
    // The name is rejected before the swap starts; the call then ends with an InvalidArgs error.
    if (!plausibleName(name)) {
        refuse(message, {BusError::InvalidArgs,
                         QStringLiteral("the file's name is empty or holds control characters")});
        return;
    }
    // The swap answers later; the message is captured by value so the reply or refusal can be sent
    // from the callback.
    swap_.swap(file.fileDescriptor(), name, [this, message](const std::optional<CallError>& refused) {
        if (refused) {
            refuse(message, *refused);
            return;
        }
        // As in setPaused, the changed properties go out before the reply.
        stationChanged();
        flush();
        reply(message);
    });
}

void StationBus::reply(const QDBusMessage& message, const QVariantList& arguments) {
    QDBusMessage answer = message.createReply(arguments);
    connection_.send(answer);
}

void StationBus::refuse(const QDBusMessage& message, const CallError& refusal) {
    connection_.send(message.createErrorReply(refusal.name, refusal.message));
}

void StationBus::signal(const QString& path, const QString& interface, const QString& member,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message.setArguments(arguments);
    connection_.send(message);
}

} // namespace rqv5::bus
