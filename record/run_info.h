#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace rqv5 {

// The process that writes a run of records, told well enough that a later run
// on the same host can tell whether it still lives: the boot it runs in, its
// process id, and when that process began (so a reused id is not taken for it).
struct RunProcess {
    QString host;
    qint64 pid = 0;
    QString bootId;            // /proc/sys/kernel/random/boot_id
    std::uint64_t started = 0; // the process's start, in clock ticks since boot

    friend bool operator==(const RunProcess&, const RunProcess&) = default;
};

// This process.
RunProcess currentProcess();

// The process a run_start record names.
RunProcess runProcessFrom(const QJsonObject& runStart);

// Whether the process of a run on this host is still running: the same boot,
// and a process with its id that began when it did. A run of another host is
// never known to have ended.
bool runAlive(const RunProcess& run);

// What a run of the program records at its start: which command, with which
// image, which options (never the access code) and which cables.
struct RunStart {
    QString command;      // "station" or "update"
    QString operatorName; // who runs it: --operator, else the login name
    QJsonObject image;    // the image record: source, label, crc32, sha256
    QJsonObject options;  // the options that shape every update
    QStringList cables;   // the ports as given, or the cables found
};

// The run this process is logging and who runs it, as the log's beginRun()
// sets them; attemptStart() puts them into every start it makes.
void setCurrentRun(const QString& run, const QString& operatorName);
QString currentRunId();
QString currentOperator();

// The login name of the user running the program; empty when unknown.
QString loginName();

} // namespace rqv5
