#pragma once

#include "site_language.h"
#include "site_model.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace rqv5::site {

// `rqv5flash site --serve [ADDRESS:]PORT`, as the command line read it.
struct SiteServeRequest {
    QString database;    // the site's database: a libpq conninfo, checked
    QString serve;       // --serve, as given: "8080", "0.0.0.0:8080", "[::1]:8080"
    QStringList origins; // each --origin, as given: "https://site.example"
    std::chrono::milliseconds notHeard = SiteModel::DefaultNotHeard;
    std::chrono::milliseconds deadline{30000};
};

// The site as a web page until the process is stopped: the page, /site.json
// and the live WebSocket, on the address --serve gives (127.0.0.1 without
// one). Returns the exit status: 2 for an address or origin that does not
// read, 1 when the address cannot be listened on. What went wrong, and where
// the page is, are said on the standard error.
int serveSite(const SiteServeRequest& request);

// Where to listen: --serve's "PORT" (on 127.0.0.1), "ADDRESS:PORT" or
// "[IPv6]:PORT"; an address is a number or "localhost", never a name looked
// up. Port 0: any free one. nullopt, with `problem` saying why, when it does
// not read.
struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};
std::optional<ListenAddress> parseListenAddress(const QString& text, QString& problem);

// A web origin as browsers send it: "scheme://host[:port]", the host in
// lower case, the scheme's own port left out. nullopt, with `problem` saying
// why, for anything else (a path, a user, another scheme).
std::optional<QString> webOrigin(const QString& url, QString& problem);

// The page of the site and its live feed, read-only. Every GET is answered
// from the model as it stands; a WebSocket on /live gets the whole site once
// and then each bench as it changes, the benches gone, the database's
// absence and return, and a heartbeat, each in its own viewer's language.
class SiteServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultHeartbeat{5000};
    // More viewers than this are turned away (each is sent every change).
    static constexpr int MaxViewers = 200;

    explicit SiteServer(SiteModel& model, QObject* parent = nullptr);
    ~SiteServer() override;

    // The origins whose pages may open the live feed besides the page's own
    // (a reverse proxy's), each as webOrigin() gives it.
    void setOrigins(const QStringList& origins);
    // How often a viewer hears from the server when nothing changes; the
    // page takes three periods of silence as the server lost.
    void setHeartbeat(std::chrono::milliseconds period);

    // Listens on `address`:`port` (0: any free one); false with `error` in
    // the user's words when it cannot.
    bool listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 port() const;
    // The live feed's viewers now.
    int viewers() const { return int(viewers_.size()); }

signals:
    void viewersChanged();

private:
    struct Viewer;
    QHttpServerResponse answer(const QHttpServerRequest& request);
    struct Reply reply(const QHttpServerRequest& request) const;
    void acceptLive();
    void admit(std::unique_ptr<QWebSocket> socket);
    void forget(QWebSocket* socket);
    void send(Viewer& viewer, const QByteArray& message);
    void benchChanged(const QString& station);
    void benchRemoved(const QString& station);
    void databaseChanged();
    void flush();
    void beat();
    bool allowedOrigin(const QWebSocket& socket) const;
    // Whether a request's Host names this server: an address, localhost, this
    // machine's name, or the host of an --origin. A name that only resolves
    // here (a page elsewhere rebinding its own name to this address) does not.
    bool knownHost(const QByteArray& host) const;

    SiteModel& model_;
    QHttpServer http_;
    QStringList origins_;
    std::chrono::milliseconds heartbeat_ = DefaultHeartbeat;
    QTimer beat_;
    QTimer flush_;
    std::vector<std::unique_ptr<Viewer>> viewers_;
    QSet<QString> changed_;
    QSet<QString> removed_;
    bool siteChanged_ = false;
};

} // namespace rqv5::site
