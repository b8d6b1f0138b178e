#pragma once

// A path to a PostgreSQL server that can go silent the way real paths do: a
// cable pulled somewhere between, a NAT that forgot the connection, a server
// frozen. The connections stay open and nothing crosses them any more, in
// either direction, with no reset; new connections are taken and left unanswered.
// Healed, new connections go through again; the silent ones stay silent.
//
//   SilentProxy proxy(pg.socketDir());
//   ship(proxy.conninfo("rqv5"));     // "host=<proxy dir> port=5432 user=rqv5 dbname=rqv5"
//   proxy.goSilent(); ... proxy.heal();
//
// It relays on a thread of its own, so a test may block (a QProcess waited
// on, a statement run) while it relays.

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

namespace rqv5::test {

class SilentProxy {
public:
    explicit SilentProxy(const QString& serverSocketDir)
        : target_(serverSocketDir + QStringLiteral("/.s.PGSQL.5432")) {
        relay_ = new QObject;
        relay_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            relay_,
            [this] {
                auto* server = new QLocalServer(relay_);
                server->setSocketOptions(QLocalServer::WorldAccessOption);
                listening_ = server->listen(dir_.filePath(QStringLiteral(".s.PGSQL.5432")));
                QObject::connect(server, &QLocalServer::newConnection, relay_, [this, server] {
                    while (QLocalSocket* client = server->nextPendingConnection())
                        take(client);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~SilentProxy() {
        QMetaObject::invokeMethod(
            relay_, [this] { delete relay_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    SilentProxy(const SilentProxy&) = delete;
    SilentProxy& operator=(const SilentProxy&) = delete;

    bool ok() const { return listening_; }
    QString dir() const { return dir_.path(); }
    QString conninfo(const QString& user) const {
        return QStringLiteral("host=%1 port=5432 user=%2 dbname=rqv5").arg(dir(), user);
    }
    // Every connection from now on, and those open, carry nothing more.
    void goSilent() {
        silent_ = true;
        ++epoch_;
    }
    // New connections go through again.
    void heal() { silent_ = false; }
    // Connections taken so far.
    int connections() const { return connections_; }

private:
    void take(QLocalSocket* client) {
        ++connections_;
        client->setParent(relay_);
        if (silent_)
            return; // taken and never answered: it reads nothing and says nothing
        auto* server = new QLocalSocket(relay_);
        const int born = epoch_;
        const auto alive = [this, born] { return epoch_ == born; };
        const auto pass = [alive](QLocalSocket* from, QLocalSocket* to) {
            if (alive() && to->state() == QLocalSocket::ConnectedState)
                to->write(from->readAll());
        };
        QObject::connect(client, &QLocalSocket::readyRead, server, [=] { pass(client, server); });
        QObject::connect(server, &QLocalSocket::readyRead, client, [=] { pass(server, client); });
        QObject::connect(server, &QLocalSocket::connected, client, [=] { pass(client, server); });
        const auto hangUp = [=] {
            if (alive()) {
                client->disconnectFromServer();
                server->disconnectFromServer();
            }
        };
        QObject::connect(client, &QLocalSocket::disconnected, server, hangUp);
        QObject::connect(server, &QLocalSocket::disconnected, client, hangUp);
        server->connectToServer(target_);
    }

    QTemporaryDir dir_;
    QString target_;
    QThread thread_;
    QObject* relay_ = nullptr;
    bool listening_ = false;
    std::atomic<bool> silent_{false};
    std::atomic<int> epoch_{0};
    std::atomic<int> connections_{0};
};

} // namespace rqv5::test
