// `rqv5flash log --database` on a year of 20 benches: 1,000 attempts a day on
// each (7.3 million), a radio of another region now and then, loaded into a
// throwaway PostgreSQL cluster straight by SQL (generate_series), as `ship`
// would have put them there (the triggers on attempts write their report
// figures as they go in, so the loading time includes theirs). Prints the report's wall time and the client's
// peak resident memory for each form of the report (the text, --json, each
// --by, a month, the CSV of a month, the HTML page), against the goal of 3 s.
// Days are counted in the zone of the benchmark's environment (TZ).
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "pg_cluster.h"
#include "process_usage.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// A year of 20 benches, eight cables each; one attempt in 40 fails (of three
// causes), one in 5,000 is left unfinished; each bench's day is one run.
const char* const YearOfAttempts = R"sql(
INSERT INTO runs (run, started, ended, how, command, station, operator, program_version, pid, boot_id,
                  image_label, image_crc32)
SELECT md5('run' || s || '-' || d)::uuid, timestamptz '2026-01-01 00:00+00' + d * interval '1 day',
       timestamptz '2026-01-01 23:59+00' + d * interval '1 day', 'stopped', 'station', 'bench-' || s,
       'kim', '5.0.0', 1000 + s, 'boot', CASE WHEN d < 180 THEN 'spring' ELSE 'autumn' END, 'a78b0327'
FROM generate_series(1, 20) s, generate_series(0, 364) d;

INSERT INTO attempts (attempt, started, ended, run, schema, station, operator, slot, device, image_label,
                      image_crc32, outcome, outcome_code, passed, failed_step, diagnosis, diagnosis_code,
                      seconds, packets_sent, packets_repeated)
SELECT md5('attempt' || n)::uuid, t, CASE WHEN n % 5000 = 17 THEN NULL ELSE t + interval '46 s' END,
       md5('run' || s || '-' || d)::uuid, 2, 'bench-' || s, CASE WHEN n % 3 = 0 THEN 'lee' ELSE 'kim' END,
       'USB 1.' || (n / 20 % 8), '/dev/ttyUSB0', CASE WHEN d < 180 THEN 'spring' ELSE 'autumn' END, 'a78b0327',
       CASE WHEN n % 5000 = 17 THEN NULL WHEN n % 40 = 3 THEN 'Write failed.' ELSE 'Completed.' END,
       CASE WHEN n % 5000 = 17 THEN NULL WHEN n % 40 = 3 THEN 'write_failed' ELSE 'completed' END,
       CASE WHEN n % 5000 = 17 THEN NULL ELSE n % 40 <> 3 END,
       CASE WHEN n % 40 = 3 AND n % 5000 <> 17 THEN (ARRAY['write', 'erase', 'identify'])[n % 3 + 1] END,
       '', CASE WHEN n % 40 = 3 AND n % 5000 <> 17 THEN (ARRAY['refused_packet', 'timed_out', 'echo_only'])[n % 3 + 1] END,
       CASE WHEN n % 5000 = 17 THEN NULL ELSE 40 + (n % 1000) / 100.0 END, 252, n % 4
FROM generate_series(0, 7299999) n,
     LATERAL (SELECT n % 20 + 1 AS s, (n / 20) / 1000 AS d,
                     timestamptz '2026-01-01 00:00+00' + (n / 20) * interval '86.4 s' AS t) x;

INSERT INTO refused_radios (run, seq, time, station, slot, device, outcome_code, diagnosis, diagnosis_code)
SELECT md5('run' || (n % 20 + 1) || '-' || (n / 20))::uuid, 100000 + n,
       timestamptz '2026-01-01 12:00+00' + (n / 20) * interval '1 day', 'bench-' || (n % 20 + 1), 'USB 1.0',
       '/dev/ttyUSB0', 'region_error', '', 'other_region'
FROM generate_series(0, 7299) n;
ANALYZE;
)sql";

struct Usage {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
};

// The program run with `arguments`, its output thrown away: wall time and peak memory.
Usage runProgram(const QStringList& arguments) {
    QList<QByteArray> args{QByteArrayLiteral(RQV5_PROGRAM)};
    for (const QString& a : arguments)
        args.append(a.toUtf8());
    QList<char*> argv;
    for (QByteArray& a : args)
        argv.append(a.data());
    argv.append(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Usage usage;
    const double start = rqv5::bench::wallSeconds();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return usage;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    usage.seconds = rqv5::bench::wallSeconds() - start;
    usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usage.peakKb = ru.ru_maxrss;
    posix_spawn_file_actions_destroy(&actions);
    return usage;
}

// The machine's load averages (1, 5 and 15 minutes): the figures are wall
// times, and other work on the machine slows them.
QByteArray loadAverages() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ')
                                          : QByteArray("unknown");
}

} // namespace

int main() {
    rqv5::test::PgCluster pg;
    if (!pg.ok()) {
        std::printf("no throwaway PostgreSQL cluster: %s\n", qPrintable(pg.error()));
        return pg.missing() ? 0 : 1;
    }
    rqv5::db::PgConnection db;
    QString error;
    if (!db.open(pg.conninfo(), error) || !rqv5::db::migrate(db, error)) {
        std::printf("cannot set the database up: %s\n", qPrintable(error));
        return 1;
    }
    const double loading = rqv5::bench::wallSeconds();
    const rqv5::db::PgResult loaded = db.exec(YearOfAttempts);
    if (!loaded.ok()) {
        std::printf("cannot load the year: %s\n", qPrintable(loaded.error()));
        return 1;
    }
    std::printf("log --database: a year of 20 benches, %s attempts, loaded in %.1f s\n",
                qPrintable(pg.scalar(QStringLiteral("SELECT count(*) FROM attempts"))),
                rqv5::bench::wallSeconds() - loading);
    std::printf("  machine's load before the reports: %s\n", loadAverages().constData());
    QTemporaryDir dir;
    const QList<std::pair<const char*, QStringList>> reports{
        {"text", {}},
        {"--json", {"--json"}},
        {"--by cable", {"--by", "cable"}},
        {"--by day", {"--by", "day"}},
        {"--by diagnosis", {"--by", "diagnosis"}},
        {"--by image", {"--by", "image"}},
        {"--by operator", {"--by", "operator"}},
        {"--by station", {"--by", "station"}},
        {"--since a month", {"--since", "2026-06-01", "--until", "2026-07-01", "--by", "station"}},
        // The CSV prints every attempt: it takes each row, so a month of them.
        {"--csv, a month", {"--csv", "--since", "2026-06-01", "--until", "2026-07-01"}},
        {"--html", {"--html", dir.filePath(QStringLiteral("year.html"))}}};
    bool ok = true;
    for (const auto& [name, options] : reports) {
        const Usage u = runProgram(QStringList{"log", "--database", pg.conninfo()} + options);
        std::printf("  %-16s %5.2f s (goal: 3 s or less), client's peak resident %.1f MB%s\n", name,
                    u.seconds, double(u.peakKb) / 1024.0, u.status == 0 ? "" : "  (FAILED)");
        ok = ok && u.status == 0;
    }
    std::printf("  machine's load after the reports: %s\n", loadAverages().constData());
    return ok ? 0 : 1;
}
