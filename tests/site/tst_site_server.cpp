// `site --serve`: the site's page from a real database, as a browser and a
// script reach it. What every answer carries, what is refused, whose pages
// may follow the live feed, the feed's changes, names that look like markup
// kept as data, the words in the viewer's language, and headless Chromium
// showing the benches, following a change without reloading, and telling a
// lost server and a lost database.
#include "chromium_page.h"
#include "pg_cluster.h"
#include "skip_outside_ci.h"

#include "bus/station_snapshot.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "site/site_language.h"
#include "site/site_model.h"
#include "site/site_server.h"
#include "site/site_sql.h"
#include "site/site_words.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSysInfo>
#include <QTest>
#include <QTranslator>
#include <QWebSocket>
#include <memory>

using namespace rqv5;
using namespace rqv5::test;
using namespace std::chrono_literals;

namespace {

// This is the exact Content-Security-Policy that every answer must carry, compared byte for byte.
// Nothing is allowed by default; scripts, styles, connections and images may come only from the
// server's own origin; and base URLs, form targets and framing are all refused.
const QByteArray Policy = "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                          "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// A station name and a cable name that are markup. The tests check that each comes back as text
// and never turns into a script or an image element.
const QString ScriptName = QStringLiteral("<script>alert(1)</script>");
const QString ImageName = QStringLiteral("<img src=x onerror=alert(2)>");

// Compact JSON is the form in which writeBench passes properties to the shipper's statements.
QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds a cable whose short name equals its name and whose device is /dev/ttyUSB followed by the
// index; index 1 gives /dev/ttyUSB1. A percent of -1 is the default for a cable that shows no
// progress. An updating cable also gets the Write step and 12000 ms elapsed, which the page shows
// as a detail that begins "write 40 %".
bus::CableSnapshot cable(int index, const QString& name, SlotState state, CableLook look, CableState view,
                         int percent = -1) {
    bus::CableSnapshot c;
    c.index = index;
    c.name = name;
    c.shortName = name;
    c.device = QStringLiteral("/dev/ttyUSB%1").arg(index);
    c.state = state;
    c.look = look;
    c.viewState = view;
    c.percent = percent;
    if (state == SlotState::Updating) {
        c.step = UpdateStep::Write;
        c.elapsedMs = 12000;
    }
    return c;
}

// waiting and updating each set SlotState, CableLook and CableState to the same state, so each
// snapshot tells one consistent story in all three views.
bus::CableSnapshot waiting(int index, const QString& name) {
    return cable(index, name, SlotState::Waiting, CableLook::Waiting, CableState::Waiting);
}

bus::CableSnapshot updating(int index, const QString& name, int percent) {
    return cable(index, name, SlotState::Updating, CableLook::Updating, CableState::Updating, percent);
}

// Every station shares the same version, image label, source and checksum. paused follows from
// hold: Paused gives true, and every other hold gives false.
bus::StationSnapshot station(StationHold hold = StationHold::None) {
    bus::StationSnapshot s;
    s.version = QStringLiteral("5.0.0");
    s.imageLabel = QStringLiteral("V5.2");
    s.imageSource = QStringLiteral("built-in");
    s.imageCrc32 = QStringLiteral("a78b0327");
    s.hold = hold;
    s.paused = hold == StationHold::Paused;
    return s;
}

// The site's page on a free port of 127.0.0.1, over the model of the
// cluster's database.
struct Site {
    // The model reads the database given by conninfo, with a 10-second deadline.
    explicit Site(const QString& conninfo) : model(conninfo) { model.setDeadline(10s); }
    // Each call builds a new server, so after server.reset() the same Site can start again, even
    // on the port it had before. A port of 0 lets listen pick a free one. The model starts only
    // after listen succeeds; on failure, `error` says why and the model is not started.
    bool start(QString& error, quint16 port = 0) {
        server = std::make_unique<site::SiteServer>(model);
        if (!server->listen(QHostAddress(QHostAddress::LocalHost), port, error))
            return false;
        model.start();
        return true;
    }
    // The URL uses the port the server actually listens on, so it is only valid after start has
    // succeeded.
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path));
    }
    QUrl live(const QString& query = {}) const {
        QUrl u(QStringLiteral("ws://127.0.0.1:%1/live").arg(server->port()));
        u.setQuery(query);
        return u;
    }
    // The origin a page served from here would send: scheme, address and port, with no path.
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }

    site::SiteModel model;
    std::unique_ptr<site::SiteServer> server;
};

struct Answer {
    // status stays 0 when no HTTP status came back at all, as when the connection fails.
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QHash<QByteArray, QByteArray> headers; // lower-case names
};

// GET and HEAD use their own calls. Every other method is sent as a custom request with the body
// "{}", so POST, PUT, DELETE, PATCH and OPTIONS all arrive with a body.
Answer fetch(const QByteArray& method, const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = method == "GET"    ? manager.get(request)
                           : method == "HEAD" ? manager.head(request)
                                              : manager.sendCustomRequest(request, method, QByteArray("{}"));
    // The spy's wait turns the event loop, which the manager on this thread needs to do its work.
    // It waits at most 15 seconds, and a reply still unfinished after that is read as it stands.
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(15000);
    Answer a;
    // When there is no status attribute, toInt gives 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    // Names are stored in lower case, so lookups such as "content-type" match whatever case the
    // server sent.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        a.headers.insert(name.toLower(), value);
    // Everything the checks need has been copied into the Answer before the reply is deleted.
    delete reply;
    return a;
}

// A viewer of the live feed: a WebSocket from a page of `origin` (none:
// no Origin header at all), keeping what it was sent.
class Viewer {
public:
    // The origin is passed to QWebSocket's constructor, which sends it as the Origin header of the
    // handshake. The socket is the lambda's context, so the connection ends with the socket. Any
    // text that is not a JSON object is still kept, as an empty object.
    explicit Viewer(const QString& origin) : socket(origin) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString& text) {
            messages << QJsonDocument::fromJson(text.toUtf8()).object();
        });
    }
    void open(const QUrl& url) { socket.open(url); }
    // The latest message of `type` received, once one is.
    std::optional<QJsonObject> latest(const QString& type) const {
        // The search runs from the newest message back, so a type sent again is found in its
        // latest form.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it)
            if (it->value(QStringLiteral("type")).toString() == type)
                return *it;
        return std::nullopt;
    }
    // A bench as the latest message that carried it has it.
    QJsonObject bench(const QString& name) const {
        // A message without a "benches" array adds nothing here. A bench never seen gives an empty
        // object, whose values read as empty strings, so a QTRY comparison on it keeps retrying
        // instead of failing at once.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it)
            for (const QJsonValue& b : it->value(QStringLiteral("benches")).toArray())
                if (b.toObject().value(QStringLiteral("station")).toString() == name)
                    return b.toObject();
        return {};
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
};

// The text of the element `selector` finds in the page; null when none.
QString textOf(const QString& selector) {
    // The selector becomes a JavaScript string literal: it is serialized as a one-element JSON
    // array, and the brackets are stripped. For example, a"b becomes "a\"b", so quotes and
    // backslashes in the selector cannot end the literal early.
    return QStringLiteral("(e => e ? e.textContent : null)(document.querySelector(%1))")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

QString benchSelector(const QString& name, const QString& part = {}) {
    // Backslashes are escaped before quotes, because escaping quotes first would add backslashes
    // that would then be doubled. A name a"b becomes a\"b inside data-station="…".
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // part follows after a space, as a descendant selector: ("bench-b", ".doing") gives #benches
    // .bench[data-station="bench-b"] .doing.
    return QStringLiteral("#benches .bench[data-station=\"%1\"]%2").arg(quoted, part.isEmpty() ? QString() : QLatin1Char(' ') + part);
}

} // namespace

class SiteServerTest : public QObject {
    Q_OBJECT

private:
    // One cluster serves the whole class. initTestCase migrates it once, and init empties the
    // benches before each test function.
    std::unique_ptr<PgCluster> pg_;

    // The bench as its shipper writes it, by the shipper's own statements:
    // its row, its cables' rows, and the listeners told.
    bool writeBench(const QString& name, const bus::StationSnapshot& s, const QList<bus::CableSnapshot>& cables,
                    bool running = true) {
        db::PgConnection c;
        QString error;
        if (!c.open(pg_->conninfo(), error)) {
            qWarning() << error;
            return false;
        }
        const QByteArray station = name.toUtf8();
        // Logs the error of a failed statement and returns whether the statement succeeded, so
        // each step below can stop the chain.
        const auto ran = [](const db::PgResult& r) {
            if (!r.ok())
                qWarning() << r.error();
            return r.ok();
        };
        // The parameters are given in this order: the station, the version "5.0.0", running as the
        // text true or false, the station's properties as JSON, and the number of cables.
        if (!ran(c.exec(site::siteSql("bench_write"),
                        {station, "5.0.0", running ? "true" : "false", json(bus::toJson(bus::toProperties(s))),
                         QByteArray::number(cables.size())})))
            return false;
        // Each cable's row is keyed by its position in the list, not by its own index field. The
        // first failure stops the rest.
        for (int i = 0; i < cables.size(); ++i)
            if (!ran(c.exec(site::siteSql("bench_cable_write"),
                            {station, QByteArray::number(i), cables[i].name.toUtf8(), cables[i].shortName.toUtf8(),
                             json(bus::toJson(bus::toProperties(cables[i])))})))
                return false;
        // The notify runs last, only after the bench's row and every cable's row have been
        // written. If any earlier statement fails, no listener is told.
        return ran(c.exec(site::siteSql("bench_cables_trim"), {station, QByteArray::number(cables.size())})) &&
               ran(c.exec(site::siteSql("bench_notify"), {station}));
    }

    // Deletes the bench's row, then notifies under its name. Unlike writeBench, a failure here
    // returns false without logging anything.
    bool removeBench(const QString& name) {
        db::PgConnection c;
        QString error;
        if (!c.open(pg_->conninfo(), error))
            return false;
        return c.exec("DELETE FROM benches WHERE station = $1", {name.toUtf8()}).ok() &&
               c.exec(site::siteSql("bench_notify"), {name.toUtf8()}).ok();
    }

    // Three benches: one idle, one updating two radios, and one whose names
    // are markup.
    bool writeSite() {
        // The three benches are written in order, and the first one that fails stops the rest.
        return writeBench(QStringLiteral("bench-a"), station(), {waiting(0, QStringLiteral("USB 1.1"))}) &&
               writeBench(QStringLiteral("bench-b"), station(),
                          {updating(0, QStringLiteral("USB 2.1"), 40), updating(1, QStringLiteral("USB 2.2"), 75)}) &&
               writeBench(ScriptName, station(), {waiting(0, ImageName)});
    }

    // The source text translated in the "site" context while a ScopedLanguage for `language` is in
    // effect. For English this gives back the source itself, which wordsInTheViewersLanguage
    // relies on.
    static QString englishAndJapanese(const char* source, site::PageLanguage language) {
        const site::ScopedLanguage words(language);
        return QCoreApplication::translate("site", source);
    }

private slots:
    void initTestCase() {
        pg_ = std::make_unique<PgCluster>();
        RQV5_REQUIRE_PG(*pg_);
        db::PgConnection c;
        QString error;
        QVERIFY2(c.open(pg_->conninfo(), error), qPrintable(error));
        // Migration runs once for the whole class; init only clears the rows.
        QVERIFY2(db::migrate(c, error), qPrintable(error));
    }

    void init() {
        // When the cluster is not available there is nothing to clear. Otherwise, the DELETE must
        // return no rows and leave no error.
        if (pg_->ok())
            QVERIFY(pg_->rows(QStringLiteral("DELETE FROM benches")).isEmpty() && pg_->error().isEmpty());
    }

    // Every answer, found or not, allowed or not, carries the page's
    // policy and a content type with its character set.
    void everyAnswerCarriesThePolicy_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("page") << QByteArray("GET") << "/" << 200 << QByteArray("text/html; charset=utf-8");
        QTest::newRow("script") << QByteArray("GET") << "/site.js" << 200
                                << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("style") << QByteArray("GET") << "/site.css" << 200 << QByteArray("text/css; charset=utf-8");
        QTest::newRow("snapshot") << QByteArray("GET") << "/site.json" << 200
                                  << QByteArray("application/json; charset=utf-8");
        QTest::newRow("head") << QByteArray("HEAD") << "/site.json" << 200
                              << QByteArray("application/json; charset=utf-8");
        // /live without a WebSocket upgrade is answered with 426, still carrying the policy.
        QTest::newRow("feed without upgrade") << QByteArray("GET") << "/live" << 426
                                              << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("nothing there") << QByteArray("GET") << "/etc/passwd" << 404
                                       << QByteArray("text/plain; charset=utf-8");
        // The script is served only under its own name, never by the path of its source.
        QTest::newRow("no resource by its path") << QByteArray("GET") << "/site/web/site.js" << 404
                                                 << QByteArray("text/plain; charset=utf-8");
        // Any method other than GET or HEAD gets 405, even on a path that does not exist, as the
        // PATCH row shows. The method is judged before the path.
        QTest::newRow("post") << QByteArray("POST") << "/site.json" << 405 << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("put") << QByteArray("PUT") << "/" << 405 << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("delete") << QByteArray("DELETE") << "/live" << 405 << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("patch") << QByteArray("PATCH") << "/nothing" << 405 << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("options") << QByteArray("OPTIONS") << "/" << 405 << QByteArray("text/plain; charset=utf-8");
    }
    void everyAnswerCarriesThePolicy() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        const Answer a = fetch(method, site.url(path));
        QTEST(a.status, "status");
        QTEST(a.headers.value("content-type"), "type");
        QCOMPARE(a.headers.value("content-security-policy"), Policy);
        QCOMPARE(a.headers.value("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(a.headers.value("referrer-policy"), QByteArray("no-referrer"));
        // Every 405 names exactly the two methods that are allowed.
        if (a.status == 405)
            QCOMPARE(a.headers.value("allow"), QByteArray("GET, HEAD"));
        // HEAD gets GET's headers with an empty body.
        if (method == "HEAD")
            QVERIFY(a.body.isEmpty());
    }

    // A page elsewhere that points a name of its own at this server (DNS
    // rebinding) is not answered: only an address, localhost, this machine's
    // name and the hosts of --origin are.
    void foreignHostNotAnswered_data() {
        QTest::addColumn<QByteArray>("host"); // %1: the server's port
        QTest::addColumn<int>("status");
        QTest::newRow("the address") << QByteArray("127.0.0.1:%1") << 200;
        QTest::newRow("localhost") << QByteArray("localhost:%1") << 200;
        // This machine's own host name, followed by the port.
        QTest::newRow("this machine") << QSysInfo::machineHostName().toUtf8() + ":%1" << 200;
        QTest::newRow("the proxy in front") << QByteArray("site.example") << 200;
        QTest::newRow("a name made to point here") << QByteArray("evil.example:%1") << 421;
        // A host that only begins with an allowed address is still refused.
        QTest::newRow("an address as a name's start") << QByteArray("127.0.0.1.evil.example:%1") << 421;
        // An empty value leaves the Host header out entirely.
        QTest::newRow("none") << QByteArray("") << 421;
    }
    void foreignHostNotAnswered() {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // Origins are set after the server has started and apply to the answers that follow.
        site.server->setOrigins({QStringLiteral("https://site.example")});
        // Plain HTTP by hand: the Host header as a browser would send it.
        // The server answers on this thread: the event loop turns while the
        // answer is awaited.
        QTcpSocket socket;
        QByteArray answer;
        // Every read is appended, so an answer that arrives in pieces is gathered whole.
        connect(&socket, &QTcpSocket::readyRead, &socket, [&] { answer += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, site.server->port());
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 15000);
        // %1 in the row is replaced by the port the server actually listens on.
        const QByteArray named = QByteArray(host).replace("%1", QByteArray::number(site.server->port()));
        socket.write("GET /site.json HTTP/1.1\r\n" + (named.isEmpty() ? QByteArray() : "Host: " + named + "\r\n") +
                     "Connection: close\r\n\r\n");
        // The status line is checked once the end of the headers has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(answer.contains("\r\n\r\n"), 15000);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.left(200).constData());
        if (status != 200)
            QVERIFY(!answer.contains("bench-"));
    }

    // The page holds no inline script or style and says no words of its own.
    void pageLoadsOnlyItsOwnFiles() {
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        const QString page = QString::fromUtf8(fetch("GET", site.url()).body);
        // Exactly one script element, and it is the deferred site.js.
        QVERIFY(page.contains(QStringLiteral("<script src=\"site.js\" defer></script>")));
        QCOMPARE(page.count(QStringLiteral("<script")), 1);
        QVERIFY(!page.contains(QStringLiteral("<style")));
        QVERIFY(!page.contains(QStringLiteral("style=")));
        // Any whitespace followed by "on", letters and "=" would be an inline event handler
        // attribute such as onclick=.
        QVERIFY(!QRegularExpression(QStringLiteral("\\son[a-z]+=")).match(page).hasMatch());
        const QString script = QString::fromUtf8(fetch("GET", site.url(QStringLiteral("/site.js"))).body);
        // The script never has a string parsed as HTML in any of these four ways, so a name cannot
        // become markup on the page.
        QVERIFY(!script.contains(QStringLiteral("innerHTML")));
        QVERIFY(!script.contains(QStringLiteral("outerHTML")));
        QVERIFY(!script.contains(QStringLiteral("insertAdjacentHTML")));
        QVERIFY(!script.contains(QStringLiteral("document.write")));
    }

    // The live feed opens to the page's own origin and to those given, and
    // is closed with a policy violation to every other.
    void liveFeedChecksTheOrigin_data() {
        QTest::addColumn<QString>("origin"); // %1: the server's port
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the page's own") << "http://127.0.0.1:%1" << true;
        QTest::newRow("given as a proxy's") << "https://site.example" << true;
        QTest::newRow("given, with its default port") << "https://SITE.example:443" << true;
        QTest::newRow("another site") << "http://evil.example" << false;
        QTest::newRow("another port") << "http://127.0.0.1:1" << false;
        // The host and port are the page's own, but the scheme differs, so the origin is refused.
        QTest::newRow("another scheme") << "https://127.0.0.1:%1" << false;
        QTest::newRow("the proxy's host by http") << "http://site.example" << false;
        // "null" is the Origin that pages opened from files send.
        QTest::newRow("a file") << "null" << false;
        // An empty origin makes the Viewer send no Origin header, and that is refused too.
        QTest::newRow("no origin") << "" << false;
    }
    void liveFeedChecksTheOrigin() {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        site.server->setOrigins({QStringLiteral("https://site.example")});
        // Waiting for the model's first read makes an accepted viewer's first message carry all
        // three benches.
        QTRY_VERIFY_WITH_TIMEOUT(site.model.everRead(), 30000);
        Viewer viewer(origin.contains(QStringLiteral("%1")) ? origin.arg(site.server->port()) : origin);
        // The spy is in place before open, so a refusal that comes quickly is not missed.
        QSignalSpy closed(&viewer.socket, &QWebSocket::disconnected);
        viewer.open(site.live());
        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("site")), 15000);
            // The first "site" message lists every bench in "order".
            QCOMPARE(viewer.latest(QStringLiteral("site"))->value(QStringLiteral("order")).toArray().size(), 3);
            // An accepted viewer is counted as one; a refused one is never counted.
            QCOMPARE(site.server->viewers(), 1);
        } else {
            QVERIFY(closed.wait(15000));
            QCOMPARE(viewer.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
            // A refused viewer is sent nothing before the close, so no bench reaches it.
            QVERIFY(viewer.messages.isEmpty());
            QCOMPARE(site.server->viewers(), 0);
        }
    }

    // Each change of a bench reaches the viewers without asking: its new
    // state, a bench gone, the database away and back.
    void liveFeedFollowsTheSite() {
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(site.model.everRead(), 30000);
        Viewer viewer(site.origin());
        viewer.open(site.live());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("site")), 15000);
        // Before any change, bench-a, which has one waiting cable, reads "idle".
        QCOMPARE(viewer.bench(QStringLiteral("bench-a")).value(QStringLiteral("doing")).toString(), "idle");

        // Rewriting bench-a with a Paused hold ends with a notify, so the change should reach the
        // viewer without any request.
        QVERIFY(writeBench(QStringLiteral("bench-a"), station(StationHold::Paused), {waiting(0, QStringLiteral("USB 1.1"))}));
        QTRY_COMPARE_WITH_TIMEOUT(viewer.bench(QStringLiteral("bench-a")).value(QStringLiteral("doing")).toString(),
                                  QStringLiteral("paused"), 15000);
        const QJsonObject paused = viewer.bench(QStringLiteral("bench-a"));
        // A paused bench is drawn as "held". Its words must be what doingText gives for the
        // model's own facts about the bench.
        QCOMPARE(paused.value(QStringLiteral("page")).toObject().value(QStringLiteral("look")).toString(), "held");
        QCOMPARE(paused.value(QStringLiteral("page")).toObject().value(QStringLiteral("doing")).toString(),
                 site::doingText(site.model.facts(*site.model.bench(QStringLiteral("bench-a")))));

        // The model finds a bench gone when it reads the whole site again.
        QVERIFY(removeBench(QStringLiteral("bench-b")));
        // This waits longer, 60 seconds, because the model only learns of a removal when it reads
        // the whole site again. It then sends an "update" whose "removed" list names bench-b.
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("update")) &&
                                     viewer.latest(QStringLiteral("update"))
                                         ->value(QStringLiteral("removed"))
                                         .toArray()
                                         .contains(QStringLiteral("bench-b")),
                                 60000);
        // The same update no longer lists bench-b in "order".
        QVERIFY(!viewer.latest(QStringLiteral("update"))->value(QStringLiteral("order")).toArray().contains(QStringLiteral("bench-b")));

        // With the database stopped, an update must report database_up as false and a non-empty
        // "database" text.
        QVERIFY(pg_->stop());
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.latest(QStringLiteral("update"))
                                      ->value(QStringLiteral("site"))
                                      .toObject()
                                      .value(QStringLiteral("database_up"))
                                      .toBool(),
                                 60000);
        QVERIFY(!viewer.latest(QStringLiteral("update"))->value(QStringLiteral("site")).toObject().value(QStringLiteral("database")).toString().isEmpty());
        // Once the database is back, a later update reports it up again, and the viewer never
        // reconnects.
        QVERIFY(pg_->start());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("update"))
                                     ->value(QStringLiteral("site"))
                                     .toObject()
                                     .value(QStringLiteral("database_up"))
                                     .toBool(),
                                 60000);
    }

    // Nothing changing, a viewer still hears from the server.
    void liveFeedBeats() {
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // A 50 ms heartbeat is announced in the first message as heartbeat_ms, and a "ping"
        // follows even though nothing changes.
        site.server->setHeartbeat(50ms);
        Viewer viewer(site.origin());
        viewer.open(site.live());
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("site")), 15000);
        QCOMPARE(viewer.latest(QStringLiteral("site"))->value(QStringLiteral("heartbeat_ms")).toInt(), 50);
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("ping")), 15000);
    }

    // A name that is markup reaches a script as the very text it is, in a
    // document no browser takes for a page.
    void namesAreData() {
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // This waits until the model holds the bench named as markup, so the snapshot below
        // contains it.
        QTRY_VERIFY_WITH_TIMEOUT(site.model.bench(ScriptName), 30000);
        const Answer a = fetch("GET", site.url(QStringLiteral("/site.json")));
        QCOMPARE(a.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(a.headers.value("x-content-type-options"), QByteArray("nosniff"));
        QJsonParseError parsed;
        const QJsonObject snapshot = QJsonDocument::fromJson(a.body, &parsed).object();
        // The name reaches /site.json as a JSON string, so the document parses with no error.
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        QJsonObject named;
        for (const QJsonValue& b : snapshot.value(QStringLiteral("benches")).toArray())
            if (b.toObject().value(QStringLiteral("station")).toString() == ScriptName)
                named = b.toObject();
        QVERIFY(!named.isEmpty());
        // Each cable appears as a tile under "page", and its short_name is the markup text exactly
        // as it was written.
        const QJsonArray tiles = named.value(QStringLiteral("page")).toObject().value(QStringLiteral("tiles")).toArray();
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles.first().toObject().value(QStringLiteral("short_name")).toString(), ImageName);
    }

    // The words are the viewer's language's, whatever the process speaks:
    // the page says which (?lang=), else the browser's Accept-Language.
    void wordsInTheViewersLanguage_data() {
        QTest::addColumn<bool>("processJapanese");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("acceptLanguage");
        QTest::addColumn<bool>("japanese");
        // A "lang" query decides over Accept-Language: "ja" and "ja-JP" both give Japanese, "en"
        // gives English while the process speaks Japanese, and "de", which has no words, gives
        // English even though the browser asks for ja.
        QTest::newRow("asked ja") << false << "lang=ja" << QByteArray("en") << true;
        QTest::newRow("asked ja-JP") << false << "lang=ja-JP" << QByteArray() << true;
        QTest::newRow("asked en, process ja") << true << "lang=en" << QByteArray("ja") << false;
        QTest::newRow("asked de") << false << "lang=de" << QByteArray("ja") << false;
        // Without a query, the browser's most preferred language decides. "en-GB" at q=0.9 beats
        // "ja" at q=0.5, and "fr" first gives English even though "ja" follows at q=0.8.
        QTest::newRow("browser prefers ja") << false << "" << QByteArray("ja,en;q=0.8") << true;
        QTest::newRow("browser prefers en over ja") << true << "" << QByteArray("ja;q=0.5,en-GB;q=0.9") << false;
        QTest::newRow("browser prefers fr") << true << "" << QByteArray("fr-FR,fr;q=0.9,ja;q=0.8") << false;
        // With neither a query nor the header, the page speaks English even when the process
        // speaks Japanese.
        QTest::newRow("browser says nothing") << true << "" << QByteArray() << false;
    }
    void wordsInTheViewersLanguage() {
        QFETCH(bool, processJapanese);
        QFETCH(QString, query);
        QFETCH(QByteArray, acceptLanguage);
        QFETCH(bool, japanese);
        QTranslator process;
        // The Japanese catalog is loaded every time but installed only for rows where the process
        // speaks Japanese, so the viewer's language is tested against either language in the
        // process.
        QVERIFY(process.load(QStringLiteral(":/i18n/rqv5flash_ja.qm")));
        if (processJapanese)
            QCoreApplication::installTranslator(&process);
        const QString expected = englishAndJapanese(
            "RQ-V5 benches", japanese ? site::PageLanguage::Japanese : site::PageLanguage::English);
        // The Japanese title must differ from the English source; otherwise the two languages
        // could not be told apart and the check would prove nothing.
        QCOMPARE(expected == QLatin1String("RQ-V5 benches"), !japanese);

        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        Viewer viewer(site.origin());
        // A QNetworkRequest is used so that Accept-Language can be set on the WebSocket handshake.
        QNetworkRequest request(site.live(query));
        if (!acceptLanguage.isEmpty())
            request.setRawHeader("Accept-Language", acceptLanguage);
        viewer.socket.open(request);
        QTRY_VERIFY_WITH_TIMEOUT(viewer.latest(QStringLiteral("site")), 15000);
        const QJsonObject hello = *viewer.latest(QStringLiteral("site"));
        // The first message carries the words and names the language chosen, "ja" or "en".
        QCOMPARE(hello.value(QStringLiteral("words")).toObject().value(QStringLiteral("title")).toString(), expected);
        QCOMPARE(hello.value(QStringLiteral("language")).toString(), japanese ? "ja" : "en");
        // The process's own words are its own again.
        QCOMPARE(QCoreApplication::translate("site", "RQ-V5 benches") == QLatin1String("RQ-V5 benches"),
                 !processJapanese);
        QCoreApplication::removeTranslator(&process);
    }

    // Where the page cannot be served is said plainly.
    void listenRefused_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("said");
        QTest::newRow("port in use") << "127.0.0.1" << true << "another program listens there";
        QTest::newRow("no address of ours") << "192.0.2.1" << false << "192.0.2.1 is no address of this machine";
    }
    void listenRefused() {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        QTcpServer other;
        quint16 port = 0;
        // Another listener holds a port that the server is then asked to take.
        if (taken) {
            QVERIFY(other.listen(QHostAddress(address)));
            port = other.serverPort();
        }
        site::SiteModel model(pg_->conninfo());
        site::SiteServer server(model);
        QString error;
        QVERIFY(!server.listen(QHostAddress(address), port, error));
        // When the port is in use, the error names the address and port together. Otherwise, it
        // names the address.
        QVERIFY2(error.contains(QTest::currentDataTag() == QByteArray("port in use")
                                    ? QStringLiteral("127.0.0.1:%1").arg(port)
                                    : address),
                 qPrintable(error));
        QFETCH(QString, said);
        QVERIFY2(error.contains(said), qPrintable(error));
    }

    void listenAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<int>("port");
        QTest::newRow("a port alone: loopback") << "8080" << "127.0.0.1" << 8080;
        QTest::newRow("every address") << "0.0.0.0:8080" << "0.0.0.0" << 8080;
        QTest::newRow("localhost") << "localhost:80" << "127.0.0.1" << 80;
        QTest::newRow("IPv6 in brackets") << "[::1]:8443" << "::1" << 8443;
        QTest::newRow("any free port") << "127.0.0.1:0" << "127.0.0.1" << 0;
        // IPv6 needs brackets. Names other than localhost, ports above 65535, an empty port, a
        // sign, brackets round IPv4 and empty text are all refused, with a problem given.
        QTest::newRow("IPv6 without brackets") << "::1:8080" << "" << 0;
        QTest::newRow("a name") << "site.example:8080" << "" << 0;
        QTest::newRow("port too high") << "65536" << "" << 0;
        QTest::newRow("no port") << "127.0.0.1:" << "" << 0;
        QTest::newRow("a sign") << "+80" << "" << 0;
        QTest::newRow("brackets round IPv4") << "[127.0.0.1]:80" << "" << 0;
        QTest::newRow("empty") << "" << "" << 0;
    }
    void listenAddress() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QString problem;
        const auto parsed = site::parseListenAddress(text, problem);
        // An empty address in a row means the text is refused. Otherwise, both address and port
        // must match.
        QCOMPARE(parsed.has_value(), !address.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->address, QHostAddress(address));
            QTEST(int(parsed->port), "port");
        } else {
            QVERIFY(!problem.isEmpty());
        }
    }

    void origins_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("origin"); // empty: refused
        // The host is lower-cased, a trailing slash and the scheme's default port are dropped, any
        // other port is kept, and IPv6 keeps its brackets.
        QTest::newRow("https") << "https://Site.Example" << "https://site.example";
        QTest::newRow("a slash after") << "https://site.example/" << "https://site.example";
        QTest::newRow("default port dropped") << "http://site.example:80" << "http://site.example";
        QTest::newRow("other port kept") << "https://site.example:8443" << "https://site.example:8443";
        QTest::newRow("IPv6") << "http://[::1]:8080" << "http://[::1]:8080";
        // A path, a user, a scheme other than http or https, a missing scheme and "null" are all
        // refused.
        QTest::newRow("a path") << "https://site.example/benches" << "";
        QTest::newRow("a user") << "https://kim@site.example" << "";
        QTest::newRow("another scheme") << "ftp://site.example" << "";
        QTest::newRow("no scheme") << "site.example" << "";
        QTest::newRow("null") << "null" << "";
    }
    void origins() {
        QFETCH(QString, given);
        QFETCH(QString, origin);
        QString problem;
        // A refusal becomes an empty string, so it compares equal to a refused row's expected
        // empty origin.
        QCOMPARE(site::webOrigin(given, problem).value_or(QString()), origin);
    }

    // The page in a browser: every bench shown, a change followed without
    // reloading, a bench's cables opened and left, and names that are markup
    // shown as the text they are.
    void browserShowsTheSiteLive() {
        // Without Chromium the test is skipped outside CI; in CI, RQV5_SKIP_OUTSIDE_CI decides.
        if (ChromiumPage::program().isEmpty())
            RQV5_SKIP_OUTSIDE_CI("no chromium to render the page (scripts/setup installs it)");
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // The model must hold all three benches before the page opens.
        QTRY_VERIFY_WITH_TIMEOUT(site.model.benches().size() == 3, 30000);
        ChromiumPage page;
        QVERIFY2(page.start(), qPrintable(page.error()));
        QVERIFY2(page.open(site.url()), qPrintable(page.error()));

        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 3,
                                  30000);
        // The browser was started without a language, so the title is the English one.
        QCOMPARE(page.eval(QStringLiteral("document.title")).toString(), QStringLiteral("RQ-V5 benches"));
        QCOMPARE(page.eval(textOf(benchSelector(QStringLiteral("bench-b"), QStringLiteral(".doing")))).toString(),
                 site::doingText(site.model.facts(*site.model.bench(QStringLiteral("bench-b")))));
        // The name reaches the page as text content equal to the markup string.
        QCOMPARE(page.eval(textOf(benchSelector(ScriptName, QStringLiteral(".name")))).toString(), ScriptName);
        // The DOM as --dump-dom prints it: the name escaped, no script of its own.
        const QString dom = page.dom();
        // The dumped DOM holds the name in escaped form. Exactly one script and no img show that
        // neither markup name became an element.
        QVERIFY(dom.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QCOMPARE(page.eval(QStringLiteral("document.scripts.length")).toInt(), 1);
        QCOMPARE(page.eval(QStringLiteral("document.querySelectorAll('img').length")).toInt(), 0);

        // A change arrives while the page stays the same page.
        page.eval(QStringLiteral("window.stayed = 'yes'"));
        QVERIFY(writeBench(QStringLiteral("bench-a"), station(StationHold::Paused), {waiting(0, QStringLiteral("USB 1.1"))}));
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(textOf(benchSelector(QStringLiteral("bench-a"), QStringLiteral(".doing")))).toString(),
                                  site::doingText(site.model.facts(*site.model.bench(QStringLiteral("bench-a")))), 15000);
        // The paused bench's words, checked in English.
        QCOMPARE(page.eval(textOf(benchSelector(QStringLiteral("bench-a"), QStringLiteral(".doing")))).toString(),
                 QStringLiteral("paused"));
        QCOMPARE(page.eval(QStringLiteral("window.stayed")).toString(), QStringLiteral("yes"));

        // A bench's cables, as the station window words them, and back.
        page.eval(QStringLiteral("document.querySelector('%1').click()").arg(benchSelector(QStringLiteral("bench-b"))));
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.querySelectorAll('#cables .cable').length")).toInt(), 2,
                                  15000);
        QVERIFY(page.eval(QStringLiteral("document.getElementById('site').hidden")).toBool());
        QVERIFY2(page.eval(textOf(QStringLiteral("#cables .cable .detail"))).toString().startsWith(QStringLiteral("write 40 %")),
                 qPrintable(page.eval(textOf(QStringLiteral("#cables .cable .detail"))).toString()));
        QCOMPARE(page.eval(QStringLiteral("document.querySelector('#cables .cable progress').value")).toInt(), 40);
        QCOMPARE(page.eval(textOf(QStringLiteral("#bench-title"))).toString(), QStringLiteral("Cables of bench-b"));
        // The back button brings the list of benches back.
        page.eval(QStringLiteral("document.getElementById('back').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.eval(QStringLiteral("document.getElementById('site').hidden")).toBool(), 15000);

        // The cable named as markup, opened: its name is text.
        page.eval(QStringLiteral("document.querySelectorAll('#benches .bench')[0].click()"));
        // The markup-named station's cables are opened through the hash. The name is made into a
        // JavaScript literal the same way textOf does it, then URI-encoded.
        page.eval(QStringLiteral("location.hash = '#' + encodeURIComponent(%1)")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{ScriptName}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(textOf(QStringLiteral("#cables .cable .cable-name"))).toString(), ImageName, 15000);
        // The cable's markup name is still text on the page: no img appears, and only the one
        // script remains.
        QCOMPARE(page.eval(QStringLiteral("document.querySelectorAll('img').length")).toInt(), 0);
        QCOMPARE(page.eval(QStringLiteral("document.scripts.length")).toInt(), 1);
    }

    // The page tells when it lost its server, a silent one as a closed one,
    // shows what it had as old, and finds the server again by itself.
    void browserTellsALostServer() {
        if (ChromiumPage::program().isEmpty())
            RQV5_SKIP_OUTSIDE_CI("no chromium to render the page (scripts/setup installs it)");
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // The port is remembered so a new server can take it again later.
        const quint16 port = site.server->port();
        // A 100 ms heartbeat lets the page notice quickly when the server falls silent.
        site.server->setHeartbeat(100ms);
        ChromiumPage page;
        QVERIFY2(page.start(), qPrintable(page.error()));
        QVERIFY2(page.open(site.url()), qPrintable(page.error()));
        const QString server = QStringLiteral("document.body.dataset.server");
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(server).toString(), QStringLiteral("live"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 3,
                                  30000);
        // The notice about the server stays hidden while it is live.
        QVERIFY(page.eval(QStringLiteral("document.getElementById('server').hidden")).toBool());

        // Silent: the server answers no more, its connection left open.
        site.server->setHeartbeat(1h);
        // With the heartbeat set to an hour, the connection stays open but silent, and the page
        // must still call the server lost.
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(server).toString(), QStringLiteral("lost"), 15000);
        QVERIFY(!page.eval(QStringLiteral("document.getElementById('server').hidden")).toBool());
        QVERIFY(page.eval(textOf(QStringLiteral("#server"))).toString().startsWith(QStringLiteral("Lost the site's server at ")));
        // What the page had is kept, all three benches, but marked as old.
        QVERIFY(page.eval(QStringLiteral("document.getElementById('main').classList.contains('old')")).toBool());
        QCOMPARE(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 3);
        // It tries again, and the server, heard, is live again.
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(server).toString(), QStringLiteral("live"), 30000);
        QVERIFY(!page.eval(QStringLiteral("document.getElementById('main').classList.contains('old')")).toBool());

        // Gone: the server stops; another on the same port is found.
        site.server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(server).toString(), QStringLiteral("lost"), 15000);
        QVERIFY(writeBench(QStringLiteral("bench-c"), station(), {}));
        QVERIFY2(site.start(error, port), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(server).toString(), QStringLiteral("live"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 4,
                                  30000);
    }

    // The database gone, the page says so and keeps the last picture,
    // marked as old; back, it is live again.
    void browserTellsALostDatabase() {
        if (ChromiumPage::program().isEmpty())
            RQV5_SKIP_OUTSIDE_CI("no chromium to render the page (scripts/setup installs it)");
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        // The database must be up before the page opens, so its notice starts hidden.
        QTRY_VERIFY_WITH_TIMEOUT(site.model.databaseUp(), 30000);
        ChromiumPage page;
        QVERIFY2(page.start(), qPrintable(page.error()));
        QVERIFY2(page.open(site.url()), qPrintable(page.error()));
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 3,
                                  30000);
        QVERIFY(page.eval(QStringLiteral("document.getElementById('database').hidden")).toBool());

        QVERIFY(pg_->stop());
        // Once the database is stopped, the notice shows the text databaseText gives for the
        // model. The benches stay, marked as old.
        QTRY_VERIFY_WITH_TIMEOUT(!page.eval(QStringLiteral("document.getElementById('database').hidden")).toBool(), 60000);
        QCOMPARE(page.eval(textOf(QStringLiteral("#database"))).toString(), site::databaseText(site.model));
        QVERIFY(page.eval(QStringLiteral("document.getElementById('main').classList.contains('old')")).toBool());
        QCOMPARE(page.eval(QStringLiteral("document.querySelectorAll('#benches .bench').length")).toInt(), 3);
        QVERIFY(pg_->start());
        // With the database back, the notice hides again and the benches are no longer old.
        QTRY_VERIFY_WITH_TIMEOUT(page.eval(QStringLiteral("document.getElementById('database').hidden")).toBool(), 60000);
        QVERIFY(!page.eval(QStringLiteral("document.getElementById('main').classList.contains('old')")).toBool());
    }

    // A browser that prefers Japanese gets the page in Japanese: its own
    // words and the benches'.
    void browserInJapanese() {
        if (ChromiumPage::program().isEmpty())
            RQV5_SKIP_OUTSIDE_CI("no chromium to render the page (scripts/setup installs it)");
        QVERIFY(writeSite());
        Site site(pg_->conninfo());
        QString error;
        QVERIFY2(site.start(error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(site.model.benches().size() == 3, 30000);
        ChromiumPage page;
        // The browser prefers Japanese through its Accept-Language, and no query is given.
        QVERIFY2(page.start(QStringLiteral("ja,en;q=0.5")), qPrintable(page.error()));
        QVERIFY2(page.open(site.url()), qPrintable(page.error()));
        const QString title = englishAndJapanese("RQ-V5 benches", site::PageLanguage::Japanese);
        QTRY_COMPARE_WITH_TIMEOUT(page.eval(QStringLiteral("document.title")).toString(), title, 30000);
        QCOMPARE(page.eval(QStringLiteral("document.documentElement.lang")).toString(), QStringLiteral("ja"));
        QCOMPARE(page.eval(textOf(QStringLiteral("#back"))).toString(),
                 englishAndJapanese("All benches", site::PageLanguage::Japanese));
        // A cable in the station window's own Japanese.
        page.eval(QStringLiteral("document.querySelector('%1').click()").arg(benchSelector(QStringLiteral("bench-b"))));
        // The cable's detail uses the station window's Japanese words for the write step at 40 %.
        QTRY_VERIFY_WITH_TIMEOUT(page.eval(textOf(QStringLiteral("#cables .cable .detail"))).toString().startsWith(
                                     QStringLiteral("書き込み 40 % · ")),
                                 15000);
        // The title is the translated "Cables of %1" with bench-b filled in after translation.
        QCOMPARE(page.eval(textOf(QStringLiteral("#bench-title"))).toString(),
                 englishAndJapanese("Cables of %1", site::PageLanguage::Japanese).arg(QStringLiteral("bench-b")));
    }
};

QTEST_GUILESS_MAIN(SiteServerTest)
#include "tst_site_server.moc"
