// `rqv5flash site`: every bench of the site live, from the site's database:
// a line per bench on a terminal, a line per change otherwise, JSON with
// --json, or a web page with --serve.
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "db/conninfo.h"
#include "db/pg_connection.h"
#include "interrupt.h"
#include "live_lines.h"
#include "settings_file.h"
#include "site/site_json.h"
#include "site/site_model.h"
#include "site/site_server.h"
#include "site/site_words.h"
#include "station_lines.h"
#include "words/translate.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// The options are built once in siteCommand, and the same objects are handed to the parser and
// then to readSettings, which asks the parser about them by identity. An option added here is only
// recognised once it is also passed to addOptions.
struct SiteOptions {
    // A database given here replaces the settings file's value. readSettings refuses it when
    // conninfoSecrets finds anything in it.
    const QCommandLineOption database{
        QStringLiteral("database"),
        translate("site", "The site's PostgreSQL database: a libpq connection string, URI or service=NAME "
                          "(the password from ~/.pgpass, PGPASSFILE or the service file). Reading is all "
                          "the view needs."),
        QStringLiteral("URL")};
    const QCommandLineOption json{QStringLiteral("json"),
                                  translate("site",
                                            "Print each bench whose state changed as a JSON object, one "
                                            "a line.")};
    // Checked with the same deadlineFromText as --deadline, but a rejected value gets its own
    // wording: a whole number of seconds, 1 or more.
    const QCommandLineOption notHeard{
        QStringLiteral("not-heard"),
        translate("site", "Show a bench whose shipper has not written for SECONDS as not heard (default 60; "
                          "keep it longer than the shippers' statement deadline)."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption deadline{
        QStringLiteral("deadline"),
        translate("site", "How long connecting and each statement may take before the connection is given "
                          "up and opened anew (default 30)."),
        QStringLiteral("SECONDS")};
    // When set, siteCommand hands everything to serveSite and none of the terminal, plain or JSON
    // views is made. Combining it with --json is refused.
    const QCommandLineOption serve{
        QStringLiteral("serve"),
        translate("site", "Show the site as a live web page on [ADDRESS:]PORT (127.0.0.1 without ADDRESS)."),
        QStringLiteral("[ADDRESS:]PORT")};
    // May be repeated. p.values collects every occurrence, and they are appended after the file's
    // origins rather than replacing them.
    const QCommandLineOption origin{
        QStringLiteral("origin"),
        translate("site", "With --serve, also take the page's live feed from URL's origin: the site's web "
                          "server in front (https://site.example). Given again for more."),
        QStringLiteral("URL")};
    // The file is read first and any option given on the command line then overwrites the file's
    // value, except origins, which add up.
    const QCommandLineOption config{
        QStringLiteral("config"),
        translate("site", "Read the settings from FILE (the service reads /etc/rqv5flash/site.conf): "
                          "'name = value' lines, database, not-heard, deadline and origin (URLs apart by "
                          "blanks); the options win."),
        QStringLiteral("FILE")};
};

// What the options and the settings file ask, checked.
struct SiteSettings {
    // Empty once both sources are merged means readSettings refuses the run with noDatabaseText.
    QString database;
    // Kept as text and converted only in siteCommand, whose seconds helper dereferences the result
    // because readSettings has already rejected a non-empty value that does not parse.
    QString notHeard; // seconds, as given
    QString deadline;
    // The file's origins split on blanks, followed by the ones from --origin.
    QStringList origins;
    // As given to --serve, or empty when the option is absent.
    QString serve;
    bool json = false;
};

// A bench's line: its name, then what it does, today's records, the cables
// to check and the image, fitted to `columns` (0: one line whatever its
// length), the rows after the first indented under the parts.
QStringList benchLines(const site::BenchFacts& f, int nameWidth, int columns, bool colour) {
    // The doing text is always the first part, so only it gets painted; today, flagged and image
    // texts join only when they are not empty.
    QStringList parts{site::doingText(f)};
    for (const QString& part : {site::todayText(f), site::flaggedText(f), site::imageText(f)})
        if (!part.isEmpty())
            parts << part;
    // needsSomeone is tested first, so a bench that is updating but needs someone is shown Bad
    // rather than Good.
    const Tone tone = f.needsSomeone                          ? Tone::Bad
                      : f.doing == site::BenchDoing::Updating ? Tone::Good
                                                              : Tone::Plain;
    parts.first() = painted(parts.first(), tone, colour);
    // With a known width the name takes at most a third of the terminal and at least 8 columns:
    // nameWidth 20 on 45 columns gives min(20, 15) = 15. With columns 0 it is the station's own
    // length, so there is no padding.
    const int width = columns > 0 ? std::max(8, std::min(nameWidth, columns / 3)) : int(f.station.size());
    const QString name = columns > 0 ? elideMiddle(f.station, width).leftJustified(width) : f.station;
    // The parts get what is left after the name and two spaces, at least 10: 80 columns with a
    // width of 15 leaves 63. A width of 0 keeps everything on one row.
    const QStringList packed = packParts(parts, columns > 0 ? std::max(10, columns - width - 2) : 0);
    QStringList rows;
    // Only the first row carries the name; later rows start with as many blanks, so their parts
    // line up under the first row's.
    for (int i = 0; i < packed.size(); ++i)
        rows << (i == 0 ? name : QString(width, QLatin1Char(' '))) + QStringLiteral("  ") + packed[i];
    return rows;
}

// The name column is the longest station name, but never narrower than 4 or wider than 24 columns.
int nameWidth(const QList<site::BenchFacts>& all) {
    int width = 4;
    for (const site::BenchFacts& f : all)
        width = std::max(width, int(f.station.size()));
    return std::min(width, 24);
}

// On a terminal: the site's heading and a line per bench, drawn again in
// place as they change (a few times a second at most).
class LiveSite : public QObject {
public:
    // Whether to colour is decided once, here, from standard output.
    explicit LiveSite(site::SiteModel& model) : model_(model), lines_(stdout), colour_(colourWanted(stdout)) {
        // Every 250 ms the timer redraws if something changed, or if a second has passed since the
        // last draw, so texts that move on with time refresh even when the model is quiet.
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (dirty_ || second_.elapsed() >= 1000)
                draw();
        });
        // The model's signals only mark the view dirty, so a burst of changes costs a single
        // redraw at the next tick.
        const auto mark = [this] { dirty_ = true; };
        connect(&model_, &site::SiteModel::benchChanged, this, mark);
        connect(&model_, &site::SiteModel::benchRemoved, this, mark);
        connect(&model_, &site::SiteModel::databaseChanged, this, mark);
        second_.start();
        timer_.start();
        // The first draw is immediate, so the heading shows before the first tick.
        draw();
    }
    // siteCommand calls this after the event loop has ended and the model has stopped: one last
    // draw of the final state, then the live lines are released.
    void finish() {
        draw();
        lines_.release();
    }

private:
    // Clearing dirty_ and restarting the one-second clock come first, so the timer's test counts
    // from this draw.
    void draw() {
        dirty_ = false;
        second_.start();
        const int columns = lines_.columns();
        const int rows = lines_.rows();
        const QList<site::BenchFacts> all = model_.facts();
        QStringList out;
        out << site::siteText(model_);
        // The database's absence on lines of its own, wrapped: it names why.
        if (const QString db = site::databaseText(model_); !db.isEmpty())
            for (const QString& line : (columns > 0 ? wrapText(db, columns) : db).split(QLatin1Char('\n')))
                out << painted(line, Tone::Bad, colour_);
        // The reading text is wrapped like the database text but left unpainted.
        if (const QString reading = site::readingText(model_); !reading.isEmpty())
            for (const QString& line :
                 (columns > 0 ? wrapText(reading, columns) : reading).split(QLatin1Char('\n')))
                out << line;
        const int width = nameWidth(all);
        int shown = 0;
        for (const site::BenchFacts& f : all) {
            const QStringList bench = benchLines(f, width, columns, colour_);
            // The last row says how many more there are when the terminal is too short.
            if (rows > 0 && out.size() + bench.size() > rows - 1) {
                // The count is of every bench not drawn, the one that did not fit included.
                out << site::moreBenchesText(int(all.size()) - shown);
                break;
            }
            out << bench;
            ++shown;
        }
        lines_.draw(out);
    }

    // The model is referenced, not owned; it must outlive the view, as it does in siteCommand.
    site::SiteModel& model_;
    LiveLines lines_;
    const bool colour_;
    QTimer timer_;
    QElapsedTimer second_;
    // Starts true, although the constructor draws at once anyway.
    bool dirty_ = true;
};

// Not a terminal: a line for each bench whose line changed, with the time.
class PlainSite : public QObject {
public:
    // A removed bench is printed every time, with the time of day. A changed bench goes through
    // changed, which prints only a line that differs.
    explicit PlainSite(site::SiteModel& model) : model_(model) {
        connect(&model_, &site::SiteModel::benchChanged, this, &PlainSite::changed);
        connect(&model_, &site::SiteModel::benchRemoved, this, [](const QString& station) {
            printOut(QStringLiteral("%1 %2\n").arg(
                QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                translate("site", "%1: no longer in the database").arg(station)));
        });
    }

private:
    // A station the model no longer finds is ignored.
    void changed(const QString& station) {
        const site::Bench* bench = model_.bench(station);
        if (!bench)
            return;
        const site::BenchFacts f = model_.facts(*bench);
        // Columns 0 gives a single row. Joining and simplifying collapses the padding, so two
        // texts compare equal when they read the same.
        const QString line = benchLines(f, 0, 0, false).join(QLatin1Char(' ')).simplified();
        // shown_ holds the last line printed for each station. A signal that leaves the line as it
        // was prints nothing; a station seen for the first time compares against an empty string.
        if (shown_.value(station) == line)
            return;
        shown_.insert(station, line);
        printOut(
            QStringLiteral("%1 %2\n").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), line));
    }

    site::SiteModel& model_;
    QHash<QString, QString> shown_;
};

// --json: each bench whose object changed, one a line.
class JsonSite : public QObject {
public:
    // A removed bench is written as an object holding only station and removed: true.
    explicit JsonSite(site::SiteModel& model) : model_(model) {
        connect(&model_, &site::SiteModel::benchChanged, this, &JsonSite::changed);
        connect(&model_, &site::SiteModel::benchRemoved, this, [](const QString& station) {
            print(QJsonObject{{QStringLiteral("station"), station}, {QStringLiteral("removed"), true}});
        });
    }

private:
    // Flushed after each object, so a reader on a pipe gets every line as it is written, even
    // though stdout is block-buffered when it is not a terminal.
    static void print(const QJsonObject& object) {
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        std::fflush(stdout);
    }
    void changed(const QString& station) {
        const site::Bench* bench = model_.bench(station);
        if (!bench)
            return;
        QJsonObject object = site::benchJson(model_, *bench);
        // A running update's time moves on by itself: no change of its own.
        QJsonObject compared = object;
        compared.remove(QStringLiteral("cables"));
        QJsonArray cables = object.value(QStringLiteral("cables")).toArray();
        // Assigning through the QJsonValueRef writes the trimmed cable back into the local array
        // copy, which then replaces cables in compared.
        for (QJsonValueRef cable : cables) {
            QJsonObject c = cable.toObject();
            c.remove(QStringLiteral("elapsed_ms"));
            cable = c;
        }
        compared.insert(QStringLiteral("cables"), cables);
        // A station not yet shown compares against an empty object, so its first change is
        // written.
        if (shown_.value(station) == compared)
            return;
        shown_.insert(station, compared);
        print(object);
    }

    site::SiteModel& model_;
    QHash<QString, QJsonObject> shown_;
};

// The settings from the file first, then the options over them; why they
// cannot be taken, else nothing.
std::optional<QString> readSettings(const QCommandLineParser& p, const SiteOptions& o,
                                    SiteSettings& settings) {
    // Any positional argument is refused, and all of them are named in the message.
    if (!p.positionalArguments().isEmpty())
        return translate("site", "site takes no arguments: %1")
            .arg(p.positionalArguments().join(QLatin1Char(' ')));
    if (p.isSet(o.config)) {
        QHash<QString, QString> values;
        // Only these four names are accepted in the file. The file's error is returned in its
        // shown wording.
        if (auto error =
                readSettingsFile(p.value(o.config), {"database", "not-heard", "deadline", "origin"}, values))
            return error->shown();
        settings.database = values.value(QStringLiteral("database"));
        settings.notHeard = values.value(QStringLiteral("not-heard"));
        settings.deadline = values.value(QStringLiteral("deadline"));
        // The file holds its origins on one line; blanks separate them and empty pieces are
        // dropped.
        settings.origins = values.value(QStringLiteral("origin")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (p.isSet(o.database)) {
        settings.database = p.value(o.database);
        // The refusal for secrets is applied to the command-line value.
        if (!db::conninfoSecrets(settings.database).isEmpty())
            return databaseSecretsText(settings.database);
    }
    if (p.isSet(o.notHeard))
        settings.notHeard = p.value(o.notHeard);
    if (p.isSet(o.deadline))
        settings.deadline = p.value(o.deadline);
    // Appended, so the file's origins and the options' origins add up.
    settings.origins += p.values(o.origin);
    settings.serve = p.value(o.serve);
    settings.json = p.isSet(o.json);
    // Tested only after both sources are merged, so a database from either one is enough.
    if (settings.database.isEmpty())
        return noDatabaseText();
    if (const auto problem = db::conninfoProblem(settings.database))
        return databaseProblemText(*problem);
    QString problem;
    // For --deadline, deadlineFromText's own wording is returned.
    if (!settings.deadline.isEmpty() && !db::deadlineFromText(settings.deadline, problem))
        return problem;
    if (!settings.notHeard.isEmpty() && !db::deadlineFromText(settings.notHeard, problem))
        return translate("site", "--not-heard %1: a number of seconds, 1 or more").arg(settings.notHeard);
    // The conflicts are checked only after every value has been validated.
    if (settings.json && p.isSet(o.serve))
        return translate("site", "--json and --serve: choose one");
    // Only origins given as options need --serve; origins from the file pass without it.
    if (!p.values(o.origin).isEmpty() && !p.isSet(o.serve))
        return translate("site", "--origin is for the page of --serve");
    return std::nullopt;
}

} // namespace

int siteCommand(const QStringList& arguments) {
    CommandParser command(QStringLiteral("site"),
                          QStringLiteral("--database URL [--json | --serve [ADDRESS:]PORT [--origin URL]...] "
                                         "[--not-heard SECONDS] [--deadline SECONDS] [--config FILE]"),
                          translate("site",
                                    "Show every bench of the site live, as their shippers keep it in the "
                                    "site's database: what each is doing, today's records, the cables to "
                                    "check, the image, and the benches not heard from, first."));
    const SiteOptions o;
    command.parser.addOptions({o.database, o.json, o.serve, o.origin, o.notHeard, o.deadline, o.config});
    // A status of 0 or more means the parser has already ended the command, and that status is
    // returned; a negative one lets the command go on.
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    const QCommandLineParser& p = command.parser;
    SiteSettings settings;
    if (const auto problem = readSettings(p, o, settings))
        return usageError(*problem, command.command);
    // The dereference relies on readSettings having refused every non-empty value that does not
    // parse.
    const auto seconds = [](const QString& text) {
        QString unused;
        return *db::deadlineFromText(text, unused);
    };
    // With --serve the web page's server takes over, and its status is the command's.
    if (p.isSet(o.serve)) {
        site::SiteServeRequest request;
        request.database = settings.database;
        request.serve = settings.serve;
        request.origins = settings.origins;
        if (!settings.notHeard.isEmpty())
            request.notHeard = seconds(settings.notHeard);
        if (!settings.deadline.isEmpty())
            request.deadline = seconds(settings.deadline);
        return site::serveSite(request);
    }
    const QString url = settings.database;
    site::SiteModel model(url);
    if (!settings.deadline.isEmpty())
        model.setDeadline(seconds(settings.deadline));
    if (!settings.notHeard.isEmpty())
        model.setNotHeardAfter(seconds(settings.notHeard));
    // Ctrl-C and the other interrupts end the event loop with success.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(int(ExitSuccess)); });
    // Beside JSON or plain lines, what the database says of itself goes to
    // standard error, once a change; a terminal's heading shows it.
    const bool terminal = !settings.json && ::isatty(STDOUT_FILENO) == 1;
    // The last text reported on standard error. Starting empty means that a database that answers
    // from the start reports nothing.
    QString told;
    // The text of the database being down wins over the reading text. Each new text is printed
    // once, and an empty text after a problem prints "answers again": down "x" prints x, then an
    // empty text prints the recovery line. On a terminal nothing is printed, because the heading
    // shows it. The captures by reference live until exec returns.
    QObject::connect(&model, &site::SiteModel::databaseChanged, &model, [&] {
        const QString down = site::databaseText(model);
        const QString text = down.isEmpty() ? site::readingText(model) : down;
        if (terminal || text == told)
            return;
        printErr(text.isEmpty() ? translate("site", "rqv5flash: the database answers again\n")
                                : QStringLiteral("rqv5flash: %1\n").arg(text));
        told = text;
    });
    // view owns whichever view is chosen; live is kept only so finish can be called on it after
    // the loop.
    std::unique_ptr<QObject> view;
    LiveSite* live = nullptr;
    if (settings.json)
        view = std::make_unique<JsonSite>(model);
    else if (terminal)
        view.reset(live = new LiveSite(model));
    else
        view = std::make_unique<PlainSite>(model);
    // The model starts only after the view has connected, so its first changes reach the view.
    model.start();
    const int status = QCoreApplication::exec();
    // The model is stopped before finish, so the last draw shows the final state.
    model.stop();
    if (live)
        live->finish();
    return status;
}

} // namespace rqv5::cli
