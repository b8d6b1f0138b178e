/*
 * Reads a --config file line by line into `values` and refuses the whole file at the first line
 * that is not a known "name = value". It then checks the file's permission bits when its database
 * value holds secrets. It also holds the wording of the database complaints.
 */
#include "settings_file.h"

#include "db/conninfo.h"
#include "words/translate.h"

#include <QFile>
#include <sys/stat.h>

namespace rqv5::cli {

namespace {

Said said(const char* source) {
    return {"settings", source};
}

} // namespace

std::optional<Said> readSettingsFile(const QString& path, const QStringList& names,
                                     QHash<QString, QString>& values) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return said(QT_TRANSLATE_NOOP("settings", "--config %1: %2")).arg(path).arg(file.errorString());
    int number = 0;
    while (!file.atEnd()) {
        // Every line is counted, blank and comment lines too, so an error names the line as it
        // stands in the file.
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = line.left(equals).trimmed();
        // With no '=', `equals` is -1 and the whole line is reported; otherwise only the unknown
        // name is, e.g. "port" for "port = x".
        if (equals < 0 || !names.contains(name))
            return said(QT_TRANSLATE_NOOP("settings", "--config %1 line %2: '%3' is no setting (%4)"))
                .arg(path)
                .arg(number)
                .arg(equals < 0 ? line : name)
                .arg(names.join(QLatin1String(", ")));
        // The value is everything after the first '=', so "database = dbname=a user=b" keeps
        // "dbname=a user=b".
        values.insert(name, line.mid(equals + 1).trimmed());
    }
    struct stat st {};
    const QStringList secrets = db::conninfoSecrets(values.value(QStringLiteral("database")));
    // Any group or other permission bit refuses the file: 0640 is refused, 0600 passes. fstat runs
    // on the handle still open, so the file checked is the one read; if fstat fails, the check is
    // skipped.
    if (!secrets.isEmpty() && ::fstat(file.handle(), &st) == 0 && (st.st_mode & 0077))
        return said(
                   QT_TRANSLATE_NOOP("settings", "--config %1 holds %2 and others may read it: chmod 600 %1"))
            .arg(path)
            .arg(secrets.join(QLatin1String(", ")));
    return std::nullopt;
}

QString noDatabaseText() {
    return translate("settings", "no database given: --database URL");
}

QString databaseProblemText(const QString& problem) {
    return translate("settings", "--database: %1").arg(problem);
}

// The conninfo is shown through printableConninfo, while the secrets found are named.
QString databaseSecretsText(const QString& conninfo) {
    return translate("settings",
                     "--database holds %1, which every user sees in 'ps': put it in a service file, "
                     "a password also in ~/.pgpass or PGPASSFILE (%2)")
        .arg(db::conninfoSecrets(conninfo).join(QLatin1String(", ")), db::printableConninfo(conninfo));
}

} // namespace rqv5::cli
