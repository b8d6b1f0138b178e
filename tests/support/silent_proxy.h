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
#include <memory>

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
    // The connections open now carry nothing more; new ones go through (or
    // go silent as goSilentAtExchange() says).
    void freezeOpen() { ++epoch_; }
    // Every new connection is made (start-up, authentication) and goes silent
    // at the client's `exchange`-th query: 1, its first. A query is a simple
    // query or an extended one's Sync (a pipeline's statements and their Sync
    // are one). The query itself never reaches the server. 0: no longer.
    void goSilentAtExchange(int exchange) { silentAt_ = exchange; }
    // From now on the server's answer to COMMIT reaches the client as
    // ROLLBACK (what a server says of a transaction it had rolled back),
    // whatever became of it; false: as the server said it.
    void answerCommitWithRollback(bool lie) { lieCommit_ = lie; }
    // New connections go through again.
    void heal() {
        silent_ = false;
        silentAt_ = 0;
    }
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
        auto frozen = std::make_shared<bool>(false);
        const auto alive = [this, born, frozen] { return epoch_ == born && !*frozen; };
        const auto pass = [alive](QLocalSocket* from, QLocalSocket* to) {
            if (alive() && to->state() == QLocalSocket::ConnectedState)
                to->write(from->readAll());
        };
        const int silentAt = silentAt_;
        auto queries = std::make_shared<ClientMessages>();
        // The client's bytes, a whole message at a time when a query is to go silent.
        const auto fromClient = [=] {
            if (silentAt <= 0 || !alive() || server->state() != QLocalSocket::ConnectedState) {
                pass(client, server);
                return;
            }
            queries->pending += client->readAll();
            while (const qsizetype size = queries->nextMessageSize()) {
                if (queries->isQuery() && ++queries->count >= silentAt) {
                    *frozen = true;
                    return;
                }
                server->write(queries->pending.left(size));
                queries->pending.remove(0, size);
            }
        };
        QObject::connect(client, &QLocalSocket::readyRead, server, fromClient);
        // The server's messages, typed from the first: each passed whole, so
        // that a command's tag can be told as another.
        auto fromServer = std::make_shared<QByteArray>();
        const auto toClient = [=, this] {
            if (!alive() || client->state() != QLocalSocket::ConnectedState)
                return;
            *fromServer += server->readAll();
            while (fromServer->size() >= 5) {
                const auto at = [&](int i) { return quint32(quint8(fromServer->at(i))); };
                const qsizetype size = 1 + qsizetype(at(1) << 24 | at(2) << 16 | at(3) << 8 | at(4));
                if (fromServer->size() < size)
                    break;
                QByteArray message = fromServer->left(size);
                fromServer->remove(0, size);
                if (lieCommit_ && message == QByteArray("C\0\0\0\x0b" "COMMIT\0", 12))
                    message = QByteArray("C\0\0\0\x0d" "ROLLBACK\0", 14);
                client->write(message);
            }
        };
        QObject::connect(server, &QLocalSocket::readyRead, client, toClient);
        QObject::connect(server, &QLocalSocket::connected, client, fromClient);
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

    // The client's side of the protocol, cut into messages: the untyped
    // start-up (and any SSL or GSS request before it), then typed ones.
    struct ClientMessages {
        QByteArray pending;
        bool started = false;
        int count = 0;
        // The size of the whole message at the front of `pending`; 0 when it
        // has not all come yet.
        qsizetype nextMessageSize() {
            const qsizetype header = started ? 5 : 4;
            if (pending.size() < header)
                return 0;
            const auto at = [&](int i) { return quint32(quint8(pending[i])); };
            const int o = started ? 1 : 0;
            const qsizetype length = qsizetype(at(o) << 24 | at(o + 1) << 16 | at(o + 2) << 8 | at(o + 3));
            const qsizetype size = length + o;
            if (pending.size() < size)
                return 0;
            if (!started) {
                // 80877103 SSL, 80877104 GSS: a request, and the start-up still to come.
                const quint32 code =
                    pending.size() >= 8 ? (at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7)) : 0;
                if (code != 80877103u && code != 80877104u)
                    startedNext_ = true;
            }
            return size;
        }
        // The message at the front is a query: a simple one, or an extended one's Sync.
        bool isQuery() {
            if (startedNext_) {
                started = true;
                startedNext_ = false;
                return false;
            }
            return started && (pending[0] == 'Q' || pending[0] == 'S');
        }

    private:
        bool startedNext_ = false;
    };

    QTemporaryDir dir_;
    QString target_;
    QThread thread_;
    QObject* relay_ = nullptr;
    bool listening_ = false;
    std::atomic<bool> silent_{false};
    std::atomic<int> epoch_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> silentAt_{0};
    std::atomic<bool> lieCommit_{false};
};

} // namespace rqv5::test
