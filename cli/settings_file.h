#pragma once

#include "words/said.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace rqv5::cli {

// A command's settings file (--config): "name = value" lines, '#' comments and
// blank lines between them, each name one of `names`. The values read go to
// `values`. A file whose `database` holds a secret (a password, the client
// key's passphrase) must be readable by its owner only. A name given twice
// takes its last value. Returns why the file was refused, naming the file and
// the line.
std::optional<Said> readSettingsFile(const QString& path, const QStringList& names,
                                     QHash<QString, QString>& values);

// What is said of the database a command was given: none ("no database
// given: --database URL"), one libpq cannot read (`problem` in its words), or
// one whose conninfo holds a secret every user sees in 'ps' (named, with the
// conninfo printed without it).
QString noDatabaseText();
QString databaseProblemText(const QString& problem);
QString databaseSecretsText(const QString& conninfo);

} // namespace rqv5::cli
