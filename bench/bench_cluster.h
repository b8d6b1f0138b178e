#pragma once

// A throwaway PostgreSQL cluster for a benchmark (scripts/pg-cluster), with
// fsync on as a real server runs, and the server settings `options` add
// ("-c max_connections=300"). Destroyed with the object.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

namespace rqv5::bench {

struct Cluster {
    QTemporaryDir dir;
    QString conninfo;
    QString options;
    bool run(const QString& command, QString* out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RQV5_PG_FSYNC"), QStringLiteral("on"));
        env.insert(QStringLiteral("RQV5_PG_OPTIONS"), options);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RQV5_SOURCE_DIR "/scripts/pg-cluster"),
                {command, dir.filePath(QStringLiteral("pg"))});
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (p.exitCode() != 0)
            std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool start() {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ExeGroup | QFile::ExeOther);
        return run(QStringLiteral("init"), &conninfo);
    }
    ~Cluster() { run(QStringLiteral("destroy")); }
};

} // namespace rqv5::bench
