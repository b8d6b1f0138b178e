/*
 * Serves the site's page over HTTP and a live WebSocket feed, both read from a SiteModel. A plain
 * request goes through answer() and reply(), which check the Host header, hand out the compiled-in
 * page files or /site.json, and refuse anything but GET or HEAD; afterRequest adds the same
 * security headers to each routed answer. A WebSocket upgrade takes its own route; admit() then
 * judges its path, origin, host and the viewer limit, sends the whole site once and keeps the
 * viewer. Model signals gather bench names until a zero-interval timer runs flush(), a second
 * timer sends pings, and serveSite() ties it together around the event loop.
 */
#include "site_server.h"

#include "notify/service_manager.h"
#include "notify/watchdog.h"
#include "site_page.h"
#include "words/translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QHttpServerRouterRule>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>

namespace rqv5::site {

// An answer before it is sent: HEAD gets its headers without its body.
struct Reply {
    // Anything other than Ok is set only by the refusals: 404, 405, 421 and 426.
    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
    // Becomes the Content-Type; every text answer is plain UTF-8 text.
    QByteArray type;
    QByteArray body;
    // Extra headers, such as Cache-Control or Allow, that answer() sets after the response is
    // built, so HEAD keeps them too.
    QList<std::pair<QByteArray, QByteArray>> headers;
};

namespace {

// What every answer carries: the page runs only its own script and style,
// loads nothing from elsewhere, is framed by no one, and tells no one where
// its viewer came from.
const QByteArray ContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// 16 * 1024 * 1024 is 16 MiB of a socket's unsent bytes; send() checks it before each message.
constexpr qint64 MaxQueuedBytes = 16 * 1024 * 1024; // a viewer further behind is let go
// Used by admit() as the largest frame and the largest whole message a viewer may send, in bytes.
constexpr quint64 MaxIncoming = 4096;               // the page sends nothing; a peer may not either

// A missing Upgrade header reads as empty and so is not an upgrade; the comparison ignores case,
// so "WebSocket" counts too.
bool webSocketUpgrade(const QHttpServerRequest& request) {
    return request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// Answers every request: one handler decides by path and method, so that
// anything but GET or HEAD, anywhere, is refused alike.
class EveryRequest : public QHttpServerRouterRule {
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    // The path given to route() plays no part, since only the Upgrade header is looked at, so this
    // rule takes every non-upgrade request whatever its path or method.
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch*) const override {
        return !webSocketUpgrade(request);
    }
};

// A WebSocket's handshake: Qt's HTTP server (6.4) hands it to its WebSocket
// server only once a route has taken it, and that route must answer nothing,
// the handshake's answer being the WebSocket server's. Its path and origin
// are judged once the socket is there (SiteServer::admit).
class WebSocketHandshake : public QHttpServerRouterRule {
public:
    using QHttpServerRouterRule::QHttpServerRouterRule;

protected:
    // This also ignores the path, so an upgrade to any path lands here and admit() refuses the
    // wrong ones; an upgrade by a method other than GET matches neither rule.
    bool matches(const QHttpServerRequest& request, QRegularExpressionMatch*) const override {
        return webSocketUpgrade(request) && request.method() == QHttpServerRequest::Method::Get;
    }
};

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Reply text(const QString& words, QHttpServerResponse::StatusCode status) {
    // A trailing newline is added so the words end cleanly in a terminal; the headers list stays
    // empty.
    return {status, QByteArrayLiteral("text/plain; charset=utf-8"), (words + QLatin1Char('\n')).toUtf8(), {}};
}

// The page's files, compiled in.
Reply file(const QString& resource, const QByteArray& type) {
    // The resource path starts with ":/", so it is read from Qt's resource system rather than from
    // disk.
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return text(QStringLiteral("404 not found"), QHttpServerResponse::StatusCode::NotFound);
    // no-cache lets the browser keep the file but makes it ask again each time, so a new build's
    // page is picked up.
    return {QHttpServerResponse::StatusCode::Ok, type, f.readAll(), {{"Cache-Control", "no-cache"}}};
}

// The language a request asks for: the page says it (?lang=, from the
// browser's own preference), else the browser's Accept-Language.
PageLanguage requestLanguage(const QUrl& url, const QByteArray& acceptLanguage) {
    // A lang item that is present wins even if its value is empty; only its absence falls back to
    // Accept-Language.
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("lang")))
        return languageFromTag(query.queryItemValue(QStringLiteral("lang")));
    return preferredLanguage(acceptLanguage);
}

QString hostPort(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

void say(const QString& line) {
    // Every line carries the program's name, and stderr is flushed at once so a log reader sees it
    // before the event loop starts.
    std::fputs(qUtf8Printable(QStringLiteral("rqv5flash: %1\n").arg(line)), stderr);
    std::fflush(stderr);
}

} // namespace

struct SiteServer::Viewer {
    std::unique_ptr<QWebSocket> socket;
    // Chosen once at admit() and used for the hello and for every update this viewer is sent.
    PageLanguage language = PageLanguage::English;
};

std::optional<ListenAddress> parseListenAddress(const QString& text, QString& problem) {
    ListenAddress result{QHostAddress(QHostAddress::LocalHost), 0};
    QString host;
    QString port = text.trimmed();
    if (port.startsWith(QLatin1Char('['))) {
        // "[::1]:8080" finds "]:" at index 4, giving host "::1" and port "8080"; a bracket with no
        // "]:" after it is refused.
        const qsizetype close = port.indexOf(QStringLiteral("]:"));
        if (close < 0) {
            problem = translate("site", "'%1' is not [ADDRESS]:PORT").arg(text);
            return std::nullopt;
        }
        host = port.mid(1, close - 1);
        port = port.mid(close + 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) {
            problem = translate("site", "'%1' is not an IPv6 address").arg(host);
            return std::nullopt;
        }
    } else if (const qsizetype colon = port.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = port.left(colon);
        port = port.mid(colon + 1);
        // "::1:8080" would split into "::1" and "8080"; any colon still left in the host means an
        // IPv6 address without brackets.
        if (host.contains(QLatin1Char(':'))) {
            problem = translate("site", "an IPv6 address goes in brackets: [%1]:%2").arg(host, port);
            return std::nullopt;
        }
    }
    if (!host.isEmpty()) {
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            result.address = QHostAddress(QHostAddress::LocalHost);
        else if (!result.address.setAddress(host)) {
            problem = translate("site", "'%1' is not an IP address (names are not looked up): 127.0.0.1, "
                                        "0.0.0.0, [::1] or [::]")
                          .arg(host);
            return std::nullopt;
        }
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // The leading-digit test refuses signs such as "+80", which toUInt may accept; an empty port
    // fails as well.
    if (!ok || number > 65535 || port.isEmpty() || !port.at(0).isDigit()) {
        problem = translate("site", "'%1' is not a port (0 to 65535)").arg(port);
        return std::nullopt;
    }
    result.port = quint16(number);
    return result;
}

std::optional<QString> webOrigin(const QString& url, QString& problem) {
    // StrictMode makes a malformed URL invalid instead of being quietly repaired.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // Only a scheme and a host with an optional port pass; a lone "/" path is allowed, since
    // browsers never send one but users often type it.
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        u.host().isEmpty() || !u.userInfo().isEmpty() ||
        (!u.path().isEmpty() && u.path() != QLatin1String("/")) || u.hasQuery() || u.hasFragment()) {
        problem = translate("site", "'%1' is not an origin: http(s)://HOST[:PORT]").arg(url);
        return std::nullopt;
    }
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    QString origin = scheme + QStringLiteral("://") + u.host(QUrl::FullyEncoded).toLower();
    if (u.host().contains(QLatin1Char(':')))
        origin = scheme + QStringLiteral("://[") + u.host().toLower() + QLatin1Char(']');
    if (u.port() != -1 && u.port() != defaultPort)
        origin += QLatin1Char(':') + QString::number(u.port());
    return origin;
}

SiteServer::SiteServer(SiteModel& model, QObject* parent) : QObject(parent), model_(model) {
    // The handshake route is registered first and its handler answers nothing, leaving the reply
    // to the WebSocket server that raises newWebSocketConnection.
    http_.route<WebSocketHandshake>(QStringLiteral("/live"), QHttpServerRequest::Method::Get,
                                    [](QHttpServerResponder&&) {});
    // Every other request reaches answer(), which decides by method and path itself.
    http_.route<EveryRequest>(QStringLiteral("/"), QHttpServerRequest::Method::AnyKnown,
                              [this](const QHttpServerRequest& request) { return answer(request); });
    // Runs on each routed answer, 404s and 405s included.
    http_.afterRequest([](QHttpServerResponse&& response) {
        response.setHeader(QByteArrayLiteral("Content-Security-Policy"), ContentSecurityPolicy);
        response.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        response.setHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
        return std::move(response);
    });
    connect(&http_, &QAbstractHttpServer::newWebSocketConnection, this, &SiteServer::acceptLive);
    connect(&model_, &SiteModel::benchChanged, this, &SiteServer::benchChanged);
    connect(&model_, &SiteModel::benchRemoved, this, &SiteServer::benchRemoved);
    connect(&model_, &SiteModel::databaseChanged, this, &SiteServer::databaseChanged);
    // The changes of one turn of the event loop go out together.
    flush_.setSingleShot(true);
    // A single-shot timer restarted by each change fires once after the current turn, so a burst
    // of model signals is sent as one update.
    flush_.setInterval(0);
    connect(&flush_, &QTimer::timeout, this, &SiteServer::flush);
    beat_.setInterval(heartbeat_);
    connect(&beat_, &QTimer::timeout, this, &SiteServer::beat);
    // The heartbeat runs even with no viewers; beat() then has nobody to send to.
    beat_.start();
}

SiteServer::~SiteServer() {
    // Cutting the sockets' connections to this server first keeps their disconnected signal,
    // raised as viewers_ is destroyed after this body, from calling forget() on a server being
    // torn down.
    for (const auto& viewer : viewers_)
        viewer->socket->disconnect(this);
}

void SiteServer::setOrigins(const QStringList& origins) {
    origins_ = origins;
}

void SiteServer::setHeartbeat(std::chrono::milliseconds period) {
    heartbeat_ = period;
    // Restarts the running timer at once with the new period; viewers admitted later learn it
    // through heartbeat_ms.
    beat_.start(period);
}

bool SiteServer::listen(const QHostAddress& address, quint16 port, QString& error) {
    // If listening fails, the unique_ptr deletes the server; on success bind() is handed it by
    // release().
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port)) {
        const QString where = hostPort(address, port);
        switch (server->serverError()) {
        case QAbstractSocket::AddressInUseError:
            error = translate("site", "cannot serve the page on %1: another program listens "
                                      "there")
                        .arg(where);
            break;
        case QAbstractSocket::SocketAddressNotAvailableError:
            error = translate("site", "cannot serve the page on %1: %2 is no address of "
                                      "this machine")
                        .arg(where, address.toString());
            break;
        case QAbstractSocket::SocketAccessError:
            error = translate("site", "cannot serve the page on %1: ports below 1024 need "
                                      "privileges; put a web server in front")
                        .arg(where);
            break;
        default:
            // Any other error keeps Qt's own wording after the address.
            error = translate("site", "cannot serve the page on %1: %2").arg(where, server->errorString());
        }
        return false;
    }
    http_.bind(server.release());
    return true;
}

quint16 SiteServer::port() const {
    const QList<QTcpServer*> servers = http_.servers();
    // With port 0 this reports the port the system chose, which serveSite() prints; 0 means
    // nothing is bound yet.
    return servers.isEmpty() ? 0 : servers.first()->serverPort();
}

QHttpServerResponse SiteServer::answer(const QHttpServerRequest& request) {
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    const Reply r = head || request.method() == QHttpServerRequest::Method::Get
                        ? reply(request)
                        : Reply{QHttpServerResponse::StatusCode::MethodNotAllowed,
                                QByteArrayLiteral("text/plain; charset=utf-8"),
                                QByteArrayLiteral("405 the site's page is read-only: GET or HEAD only\n"),
                                {{"Allow", "GET, HEAD"}}};
    // Qt's HTTP server counts the body it is given as Content-Length: a HEAD
    // answer's says 0 rather than its body following where none may.
    QHttpServerResponse response(r.type, head ? QByteArray() : r.body, r.status);
    // Extra headers go on after construction, so a HEAD answer carries them as a GET would.
    for (const auto& [name, value] : r.headers)
        response.setHeader(name, value);
    return response;
}

bool SiteServer::knownHost(const QByteArray& header) const {
    // The Host header is parsed as the authority of a URL, so "localhost:8080" gives host
    // "localhost"; an empty or unreadable header is refused.
    const QUrl url(QStringLiteral("http://") + QString::fromLatin1(header));
    const QString host = url.host().toLower();
    if (!url.isValid() || host.isEmpty())
        return false;
    if (!QHostAddress(host).isNull() || host == QLatin1String("localhost"))
        return true;
    const QString machine = QSysInfo::machineHostName().toLower();
    // The machine's bare name, or that name followed by a domain, counts: with machine "bench1",
    // "bench1.lab" passes.
    if (host == machine || host.startsWith(machine + QLatin1Char('.')))
        return true;
    for (const QString& origin : origins_)
        if (QUrl(origin).host().toLower() == host)
            return true;
    return false;
}

Reply SiteServer::reply(const QHttpServerRequest& request) const {
    const QString path = request.url().path();
    // The Host is checked before the path, so an unknown host gets 421 even for a path that does
    // not exist.
    if (!knownHost(request.value("Host")))
        return text(QStringLiteral("421 this server does not answer for that host name"),
                    QHttpServerResponse::StatusCode::MisdirectedRequest);
    if (path == QLatin1String("/") || path == QLatin1String("/index.html"))
        return file(QStringLiteral(":/site/web/index.html"), QByteArrayLiteral("text/html; charset=utf-8"));
    if (path == QLatin1String("/site.js"))
        return file(QStringLiteral(":/site/web/site.js"),
                    QByteArrayLiteral("text/javascript; charset=utf-8"));
    if (path == QLatin1String("/site.css"))
        return file(QStringLiteral(":/site/web/site.css"), QByteArrayLiteral("text/css; charset=utf-8"));
    if (path == QLatin1String("/site.json")) {
        const PageLanguage language = requestLanguage(request.url(), request.value("Accept-Language"));
        QJsonObject site;
        {
            // The language is in force only while the page is built; the tag is added after it
            // goes out of scope.
            const ScopedLanguage words(language);
            site = sitePage(model_);
        }
        site.insert(QStringLiteral("language"), languageTag(language));
        return {QHttpServerResponse::StatusCode::Ok,
                QByteArrayLiteral("application/json; charset=utf-8"),
                compact(site),
                {{"Cache-Control", "no-store"}}};
    }
    // Only a plain request to /live reaches here, since upgrades are taken by the handshake route.
    if (path == QLatin1String("/live"))
        return text(QStringLiteral("426 /live is a WebSocket"),
                    QHttpServerResponse::StatusCode::UpgradeRequired);
    return text(QStringLiteral("404 not found"), QHttpServerResponse::StatusCode::NotFound);
}

bool SiteServer::allowedOrigin(const QWebSocket& socket) const {
    QString unused;
    // An origin that webOrigin() cannot read, including a missing one, is refused outright.
    const std::optional<QString> origin = webOrigin(socket.origin(), unused);
    if (!origin)
        return false;
    // The page's own: the host and port the browser asked for the page at.
    const QByteArray host = socket.request().rawHeader("Host");
    // The Host is passed through webOrigin() so its case and default port compare like the
    // browser's Origin; only an http origin can match here, and an https page behind a proxy needs
    // its origin given in origins_.
    if (!host.isEmpty() && webOrigin(QStringLiteral("http://") + QString::fromLatin1(host), unused) == origin)
        return true;
    return origins_.contains(*origin);
}

void SiteServer::acceptLive() {
    while (http_.hasPendingWebSocketConnections())
        if (std::unique_ptr<QWebSocket> socket = http_.nextPendingWebSocketConnection())
            admit(std::move(socket));
}

void SiteServer::admit(std::unique_ptr<QWebSocket> socket) {
    QWebSocket* raw = socket.get();
    // Closed sockets go once their close is sent.
    const auto refuse = [&socket](QWebSocketProtocol::CloseCode code, const QString& why) {
        // The socket is released from its owner so it outlives admit() until its close is sent.
        QWebSocket* s = socket.release();
        QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
        s->close(code, why);
    };
    if (socket->requestUrl().path() != QLatin1String("/live"))
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such feed"));
    // A page elsewhere must not read the site through its viewer's browser,
    // nor under a name of its own made to point here.
    if (!allowedOrigin(*socket) || !knownHost(socket->request().rawHeader("Host")))
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("origin not allowed"));
    // The limit is checked before the socket is counted, so at most MaxViewers viewers are kept.
    if (int(viewers_.size()) >= MaxViewers)
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many viewers"));
    socket->setMaxAllowedIncomingFrameSize(MaxIncoming);
    socket->setMaxAllowedIncomingMessageSize(MaxIncoming);
    // raw was taken before the socket moved into the Viewer; forget() looks the viewer up by it.
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { forget(raw); });
    auto viewer = std::make_unique<Viewer>();
    // The language follows the same rule as /site.json: the URL's lang item, else Accept-Language.
    viewer->language = requestLanguage(socket->requestUrl(), socket->request().rawHeader("Accept-Language"));
    viewer->socket = std::move(socket);
    QJsonObject hello;
    {
        const ScopedLanguage words(viewer->language);
        // The hello is the full site page plus the page's words, so a new viewer needs nothing
        // else to draw.
        hello = sitePage(model_);
        hello.insert(QStringLiteral("words"), pageWords());
    }
    hello.insert(QStringLiteral("type"), QStringLiteral("site"));
    hello.insert(QStringLiteral("language"), languageTag(viewer->language));
    // The page uses this period to decide when the server counts as lost.
    hello.insert(QStringLiteral("heartbeat_ms"), qint64(heartbeat_.count()));
    // The hello is sent before the viewer joins viewers_, so a flush cannot reach it before its
    // hello.
    send(*viewer, compact(hello));
    viewers_.push_back(std::move(viewer));
    emit viewersChanged();
}

void SiteServer::forget(QWebSocket* socket) {
    const auto it = std::find_if(viewers_.begin(), viewers_.end(),
                                 [socket](const auto& viewer) { return viewer->socket.get() == socket; });
    if (it == viewers_.end())
        return;
    (*it)->socket.release()->deleteLater();
    viewers_.erase(it);
    emit viewersChanged();
}

void SiteServer::send(Viewer& viewer, const QByteArray& message) {
    // A viewer whose unsent data exceeds MaxQueuedBytes is aborted rather than sent more.
    if (viewer.socket->bytesToWrite() > MaxQueuedBytes) {
        viewer.socket->abort();
        return;
    }
    viewer.socket->sendTextMessage(QString::fromUtf8(message));
}

void SiteServer::benchChanged(const QString& station) {
    // The last signal for a station wins: changed after removed leaves it changed, and the reverse
    // leaves it removed.
    removed_.remove(station);
    changed_.insert(station);
    flush_.start();
}

void SiteServer::benchRemoved(const QString& station) {
    changed_.remove(station);
    removed_.insert(station);
    flush_.start();
}

void SiteServer::databaseChanged() {
    siteChanged_ = true;
    flush_.start();
}

// Each viewer gets what changed in its own language: the benches' new
// state, the ones gone, the order they now stand in and the site's heading.
void SiteServer::flush() {
    // A timer that fires with nothing pending sends nothing.
    if (changed_.isEmpty() && removed_.isEmpty() && !siteChanged_)
        return;
    QStringList changed(changed_.begin(), changed_.end());
    QStringList removed(removed_.begin(), removed_.end());
    changed.sort();
    removed.sort();
    changed_.clear();
    removed_.clear();
    // Pending changes are cleared even with no viewers, since a viewer who joins later gets the
    // whole site in its hello.
    siteChanged_ = false;
    if (viewers_.empty())
        return;
    // For each of these two languages the message is built at most once, and only if a viewer of
    // that language exists, then shared by all of them.
    for (const PageLanguage language : {PageLanguage::English, PageLanguage::Japanese}) {
        QByteArray message;
        for (const auto& viewer : viewers_) {
            if (viewer->language != language)
                continue;
            if (message.isEmpty()) {
                QJsonArray benches;
                const ScopedLanguage words(language);
                for (const QString& station : changed)
                    if (const Bench* bench = model_.bench(station))
                        benches.append(benchPage(model_, *bench, model_.facts(*bench)));
                message = compact(
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("update")},
                                {QStringLiteral("benches"), benches},
                                {QStringLiteral("removed"), QJsonArray::fromStringList(removed)},
                                {QStringLiteral("order"), QJsonArray::fromStringList(benchOrder(model_))},
                                {QStringLiteral("site"), siteHead(model_)}});
            }
            send(*viewer, message);
        }
    }
}

void SiteServer::beat() {
    // Built once on the first beat and reused, since a ping never changes.
    static const QByteArray ping = compact(QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}});
    for (const auto& viewer : viewers_)
        send(*viewer, ping);
}

int serveSite(const SiteServeRequest& request) {
    QString problem;
    const std::optional<ListenAddress> address = parseListenAddress(request.serve, problem);
    if (!address) {
        say(translate("site", "--serve: %1").arg(problem));
        // Status 2 means the command line did not read; nothing is listened on yet.
        return 2;
    }
    QStringList origins;
    for (const QString& given : request.origins) {
        const std::optional<QString> origin = webOrigin(given, problem);
        if (!origin) {
            say(translate("site", "--origin: %1").arg(problem));
            return 2;
        }
        origins << *origin;
    }
    SiteModel model(request.database);
    model.setDeadline(request.deadline);
    model.setNotHeardAfter(request.notHeard);
    // The origins are set before listening, so no request is judged without them.
    SiteServer server(model);
    server.setOrigins(origins);
    QString error;
    if (!server.listen(address->address, address->port, error)) {
        say(error);
        // Status 1 means the address could not be listened on.
        return 1;
    }
    say(translate("site", "the site's page is on http://%1/, from the database %2")
            .arg(hostPort(address->address, server.port()), model.printableDatabase()));
    // The model starts reading only after the page is reachable, so the printed address is already
    // live.
    model.start();
    // Fed from the event loop, which nothing the database does holds up.
    const ServiceManager manager;
    Watchdog watchdog(manager);
    watchdog.start();
    // READY=1 and STOPPING=1 are the systemd notify protocol's messages for a started and a
    // stopping service.
    manager.send("READY=1");
    const int status = QCoreApplication::exec();
    manager.send("STOPPING=1");
    // The model stops only once the event loop has returned.
    model.stop();
    return status;
}

} // namespace rqv5::site
