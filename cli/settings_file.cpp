#include "settings_file.h"

#include "db/conninfo.h"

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
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = line.left(equals).trimmed();
        if (equals < 0 || !names.contains(name))
            return said(QT_TRANSLATE_NOOP("settings", "--config %1 line %2: '%3' is no setting (%4)"))
                .arg(path)
                .arg(number)
                .arg(equals < 0 ? line : name)
                .arg(names.join(QLatin1String(", ")));
        values.insert(name, line.mid(equals + 1).trimmed());
    }
    struct stat st {};
    const QStringList secrets = db::conninfoSecrets(values.value(QStringLiteral("database")));
    if (!secrets.isEmpty() && ::fstat(file.handle(), &st) == 0 && (st.st_mode & 0077))
        return said(
                   QT_TRANSLATE_NOOP("settings", "--config %1 holds %2 and others may read it: chmod 600 %1"))
            .arg(path)
            .arg(secrets.join(QLatin1String(", ")));
    return std::nullopt;
}

} // namespace rqv5::cli
