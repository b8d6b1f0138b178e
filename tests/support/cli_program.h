#pragma once

// The program as a user runs it from a terminal: its arguments, its standard
// output and error, its exit status; no display to open a window on.

#include <QProcess>
#include <QStringList>

namespace rqv5::test {

struct ProgramRun {
    int status = -1; // -1 when it did not finish normally
    QByteArray out;
    QByteArray err;
};

inline QProcessEnvironment terminalEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    // The English the tests compare with, whatever language the shell that
    // runs them speaks.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}

inline void startProgram(QProcess& process, const QStringList& arguments) {
    process.setProcessEnvironment(terminalEnvironment());
    process.start(QStringLiteral(RQV5_PROGRAM), arguments);
}

inline ProgramRun finishProgram(QProcess& process, int ms = 120000) {
    ProgramRun run;
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline ProgramRun runProgram(const QStringList& arguments) {
    QProcess process;
    startProgram(process, arguments);
    return finishProgram(process);
}

// The program with the time zone `zone` (TZ), for what it prints in local time.
inline ProgramRun runInZone(const QByteArray& zone, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = terminalEnvironment();
    env.insert("TZ", QString::fromLatin1(zone));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RQV5_PROGRAM), arguments);
    return finishProgram(process);
}

} // namespace rqv5::test
