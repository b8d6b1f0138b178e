/*
 * Reads connection strings with libpq's own parser, so that what is printed, what counts as a
 * secret and what counts as unreadable all follow libpq's rules. parse() wraps PQconninfoParse in
 * an owning pointer and trims its message down to the words before the first quote.
 * printableConninfo, conninfoSecrets and conninfoProblem each build on parse(). isSecret checks a
 * keyword against a list of secret options that is read from libpq once and then kept.
 */
#include "conninfo.h"

#include "words/translate.h"

#include <QStringList>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

namespace rqv5::db {

namespace {

// Deleter for the owning pointer, so that an option array from PQconninfoParse or PQconndefaults
// is freed with PQconninfoFree on every path.
struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

Options parse(const QString& conninfo, QString* problem) {
    char* error = nullptr;
    Options options(PQconninfoParse(conninfo.toUtf8().constData(), &error));
    if (error) {
        // libpq's message quotes the part it could not read, which may be a
        // password: only its first words, up to the quote, are kept.
        QString message = QString::fromUtf8(error).trimmed();
        PQfreemem(error);
        // A message with no quote in it is kept whole.
        if (const qsizetype quote = message.indexOf(QLatin1Char('"')); quote >= 0)
            message = message.left(quote).trimmed();
        // The message is freed above even when the caller passes no `problem` to receive it.
        if (problem)
            *problem = message;
    }
    return options;
}

// The options libpq marks to be shown as '*' in a dialog. PQconndefaults()
// also reads the environment and the service file, and may give nothing when
// it cannot: the bare option table, which marks them the same, stands in.
QStringList readSecretOptions() {
    Options options(PQconndefaults());
    // PQconninfoParse of an empty string gives the full option table with no values set.
    if (!options)
        options.reset(PQconninfoParse("", nullptr));
    QStringList names;
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
        if (o->dispchar && std::strchr(o->dispchar, '*'))
            names << QString::fromUtf8(o->keyword);
    return names;
}

bool isSecret(const char* keyword) {
    // The first call fills the cached list. Each call after that only searches it.
    return secretOptions().contains(QString::fromUtf8(keyword));
}

QString quoted(const QString& value) {
    // A value with no space, quote or backslash is written bare. Anything else is quoted and
    // escaped: O'Brien becomes 'O\'Brien', and an empty value becomes ''.
    if (!value.isEmpty() && !value.contains(QLatin1Char(' ')) && !value.contains(QLatin1Char('\'')) &&
        !value.contains(QLatin1Char('\\')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString printableConninfo(const QString& conninfo) {
    const Options options = parse(conninfo, nullptr);
    if (!options)
        return translate("database", "(a connection string libpq cannot read)");
    QStringList parts;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        // Options with no value are dropped, so only what the string or libpq filled in is
        // printed.
        if (!o->val || isSecret(o->keyword))
            continue;
        parts << QString::fromUtf8(o->keyword) + QLatin1Char('=') + quoted(QString::fromUtf8(o->val));
    }
    return parts.join(QLatin1Char(' '));
}

const QStringList& secretOptions() {
    // A function-local static, so libpq is asked once, on first use, and every caller after that
    // shares the same list.
    static const QStringList names = readSecretOptions();
    return names;
}

QStringList conninfoSecrets(const QString& conninfo) {
    const Options options = parse(conninfo, nullptr);
    QStringList held;
    // The check on `options` makes an unreadable string give an empty list. An empty value, as in
    // `password=`, holds nothing and is not listed.
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
        if (o->val && *o->val && isSecret(o->keyword))
            held << QString::fromUtf8(o->keyword);
    return held;
}

std::optional<QString> conninfoProblem(const QString& conninfo) {
    QString problem;
    if (parse(conninfo, &problem))
        return std::nullopt;
    // A parse that fails without giving any message is reported as an allocation failure.
    return problem.isEmpty() ? QStringLiteral("out of memory") : problem;
}

std::optional<std::chrono::seconds> deadlineFromText(const QString& text, QString& problem) {
    bool number = false;
    // The text must be a whole number. For example, "90" gives 90 s, while "0", "90s" and "86401"
    // all give the error.
    const int seconds = text.toInt(&number);
    if (!number || seconds < 1 || seconds > 86400) {
        problem = translate("database", "--deadline: '%1' is no number of seconds from 1 to 86400").arg(text);
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

} // namespace rqv5::db
