#pragma once

#include "station_snapshot.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace rqv5::bus {

// A station on a bus as a view sees it: the station object's and each
// cable's properties, kept as the PropertiesChanged signals tell them. When
// the station's name goes away the view is told (detached) and waits; when it
// comes back, the view is told again (attached), with everything read anew.
// Nothing here blocks: every call is answered through the event loop.
class RemoteStation : public QObject {
    Q_OBJECT
public:
    // What a call the station refused came to: the D-Bus error's name and text.
    struct CallError {
        QString name;
        QString message;
    };
    using Answer = std::function<void(const std::optional<CallError>&)>;

    explicit RemoteStation(const QDBusConnection& connection, QObject* parent = nullptr);
    ~RemoteStation() override;

    // The bus a station runs on now: the user's session bus first, then the
    // system bus. Nullopt when none runs (or no bus is there).
    static std::optional<QDBusConnection> findRunning();

    bool isAttached() const { return attached_; }
    const StationSnapshot& station() const { return station_; }
    const QList<CableSnapshot>& cables() const { return cables_; }
    QDBusConnection connection() const { return connection_; }

    void setPaused(bool paused, Answer answer = {});
    // Hands the open file `fd` (its name tells its format) to the station.
    void swapImage(int fd, const QString& name, Answer answer = {});

signals:
    void attached();
    void detached();
    void stationChanged();
    void cableAdded(int index);
    void cableChanged(int index);

private slots:
    void onProperties(const QDBusMessage& message);
    void onInterfacesAdded(const QDBusMessage& message);

private:
    void attach();
    void detach();
    void readAll();
    void setCable(int index, const QVariantMap& properties, bool whole);
    void call(const QString& member, const QVariantList& arguments, Answer answer);

    QDBusConnection connection_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool attached_ = false;
    int generation_ = 0;    // what is read belongs to one attachment
    int watchedCables_ = 0; // the cables whose changes are listened to
    StationSnapshot station_;
    QVariantMap stationProperties_;
    QList<QVariantMap> cableProperties_;
    QList<CableSnapshot> cables_;
};

} // namespace rqv5::bus
