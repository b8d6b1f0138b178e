#pragma once

// A page in headless Chromium, driven over its DevTools protocol the way a
// person would look at it: opened at a URL, and read (or clicked) with a
// script evaluated in it, while the test's own event loop keeps running, so
// that a server in the test's process answers the page meanwhile.
//
//   ChromiumPage page;
//   QVERIFY2(page.start(), qPrintable(page.error()));
//   QVERIFY(page.open(QUrl("http://127.0.0.1:8080/")));
//   QTRY_COMPARE(page.eval("document.title").toString(), "RQ-V5 benches");
//
// Chromium runs as root only without its sandbox (CI runs as root).

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace rqv5::test {

class ChromiumPage {
public:
    ~ChromiumPage() {
        // Closed as asked, the browser ends its helpers and leaves its profile.
        if (devtools_.state() == QAbstractSocket::ConnectedState)
            call(QStringLiteral("Browser.close"), {});
        devtools_.abort();
        if (browser_.state() != QProcess::NotRunning && !browser_.waitForFinished(15000)) {
            browser_.kill();
            browser_.waitForFinished(10000);
        }
    }

    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

    // Starts the browser, its preferred languages `languages` ("ja", "en-GB,en").
    bool start(const QString& languages = QStringLiteral("en-US,en")) {
        browser_.setProgram(program());
        browser_.setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                               QStringLiteral("--disable-background-networking"),
                               QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                               QStringLiteral("--disable-extensions"), QStringLiteral("--mute-audio"),
                               QStringLiteral("--accept-lang=") + languages,
                               QStringLiteral("--lang=") + languages.section(QLatin1Char(','), 0, 0),
                               QStringLiteral("--window-size=1280,900"),
                               QStringLiteral("--user-data-dir=") + profile_.path(),
                               QStringLiteral("--remote-debugging-port=0"), QStringLiteral("about:blank")});
        browser_.start();
        if (!browser_.waitForStarted(30000))
            return fail(QStringLiteral("chromium did not start: ") + browser_.errorString());
        // It says where its DevTools listen on its standard error.
        static const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
        QByteArray said;
        QString endpoint;
        QTimer deadline;
        deadline.start(60000);
        while (endpoint.isEmpty() && deadline.isActive() && browser_.state() == QProcess::Running) {
            browser_.waitForReadyRead(500);
            said += browser_.readAllStandardError();
            endpoint = listening.match(QString::fromUtf8(said)).captured(1);
        }
        if (endpoint.isEmpty())
            return fail(QStringLiteral("chromium gave no DevTools endpoint: ") + QString::fromUtf8(said));
        QObject::connect(&devtools_, &QWebSocket::textMessageReceived, &devtools_, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id")))
                answers_.insert(message.value(QStringLiteral("id")).toInt(), message);
        });
        devtools_.open(QUrl(endpoint));
        if (!waitFor([this] { return devtools_.state() == QAbstractSocket::ConnectedState; }, 30000))
            return fail(QStringLiteral("no DevTools connection: ") + devtools_.errorString());
        return true;
    }

    // Opens `url` in a new tab and attaches to it.
    bool open(const QUrl& url) {
        const QJsonObject target =
            call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), url.toString()}});
        const QString id = target.value(QStringLiteral("targetId")).toString();
        if (id.isEmpty())
            return false;
        session_ = call(QStringLiteral("Target.attachToTarget"),
                        {{QStringLiteral("targetId"), id}, {QStringLiteral("flatten"), true}})
                       .value(QStringLiteral("sessionId"))
                       .toString();
        return !session_.isEmpty();
    }

    // The value of `expression` in the page (an exception: undefined).
    QJsonValue eval(const QString& expression) {
        const QJsonObject result = call(QStringLiteral("Runtime.evaluate"),
                                        {{QStringLiteral("expression"), expression},
                                         {QStringLiteral("returnByValue"), true}},
                                        session_);
        return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }

    // The DOM as the browser has built it, as --dump-dom prints it.
    QString dom() { return eval(QStringLiteral("document.documentElement.outerHTML")).toString(); }

    // A picture of the page as it is now, PNG.
    QByteArray screenshot() {
        return QByteArray::fromBase64(call(QStringLiteral("Page.captureScreenshot"), {}, session_)
                                          .value(QStringLiteral("data"))
                                          .toString()
                                          .toLatin1());
    }

    QString error() const { return error_; }

private:
    bool fail(const QString& why) {
        error_ = why;
        return false;
    }

    template <typename Condition>
    static bool waitFor(Condition condition, int ms) {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(ms);
        while (!condition() && deadline.isActive()) {
            QEventLoop loop;
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
            tick.start(10);
            loop.exec();
        }
        return condition();
    }

    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {}) {
        const int id = ++lastId_;
        QJsonObject message{{QStringLiteral("id"), id},
                            {QStringLiteral("method"), method},
                            {QStringLiteral("params"), params}};
        if (!session.isEmpty())
            message.insert(QStringLiteral("sessionId"), session);
        devtools_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        if (!waitFor([&] { return answers_.contains(id); }, 30000)) {
            error_ = method + QStringLiteral(": no answer");
            return {};
        }
        const QJsonObject answer = answers_.take(id);
        if (answer.contains(QStringLiteral("error")))
            error_ = method + QStringLiteral(": ") +
                     QString::fromUtf8(QJsonDocument(answer.value(QStringLiteral("error")).toObject()).toJson());
        return answer.value(QStringLiteral("result")).toObject();
    }

    QTemporaryDir profile_;
    QProcess browser_;
    QWebSocket devtools_;
    QHash<int, QJsonObject> answers_;
    QString session_;
    QString error_;
    int lastId_ = 0;
};

} // namespace rqv5::test
