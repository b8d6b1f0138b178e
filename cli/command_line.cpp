#include "command_line.h"

#include "cli_output.h"
#include "commands.h"
#include "language.h"
#include "words/translate.h"

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <optional>

namespace rqv5::cli {

namespace {

struct Command {
    const char* name;
    const char* summary; // translated where the help shows it
    std::function<int(const QStringList&)> run;
};

const QList<Command>& commands() {
    static const QList<Command> list{
        {"update", QT_TRANSLATE_NOOP("command_line", "update the radios on PORT... at the same time"),
         updateCommand},
        {"station",
         QT_TRANSLATE_NOOP("command_line",
                           "update every radio put on a cable, one after another, until stopped"),
         stationCommand},
        {"info", QT_TRANSLATE_NOOP("command_line", "summarise the image an update would write"), infoCommand},
        {"ports",
         QT_TRANSLATE_NOOP("command_line", "list the serial ports as the window's COM menu numbers them"),
         portsCommand},
        {"log",
         QT_TRANSLATE_NOOP("command_line",
                           "report on the attempt logs: yield and failures by day, cable, image"),
         logCommand},
        {"ship",
         QT_TRANSLATE_NOOP("command_line", "put every record of the attempt logs into a PostgreSQL database"),
         shipCommand},
        {"site",
         QT_TRANSLATE_NOOP("command_line", "show every bench of the site live, from the site's database"),
         siteCommand},
    };
    return list;
}

QString version() {
    return QStringLiteral("rqv5flash " RQV5_VERSION "\n");
}

QString programHelp() {
    QString text = translate("command_line",
                             "Usage: rqv5flash                  open the window\n"
                             "       rqv5flash COMMAND [OPTION...] [ARGUMENT...]\n"
                             "\n"
                             "Writes the RQ-V5 radio's firmware over a serial line. Without arguments the "
                             "window opens; with a command the program runs in the terminal, without a "
                             "display.\n"
                             "\n"
                             "Commands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1 %2\n")
                    .arg(QLatin1String(c.name), -8)
                    .arg(translate("command_line", c.summary));
    text += translate("command_line",
                      "\n"
                      "Options:\n"
                      "  -h, --help     show this help ('rqv5flash COMMAND --help' for a command's)\n"
                      "  -V, --version  show the version\n"
                      "\n"
                      "Exit status: 0 success, 1 a radio did not complete, 2 a usage error or a "
                      "refused image file, 130 interrupted.\n");
    return text;
}

} // namespace

int runCommandLine(int argc, char* argv[]) {
    // The station window's QApplication may already be there (see main()).
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    installTranslations();
    QCoreApplication::setApplicationName(QStringLiteral("rqv5flash"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RQV5_VERSION));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
        arguments.first() == QLatin1String("-h")) {
        printHelp(programHelp());
        return ExitSuccess;
    }
    if (arguments.first() == QLatin1String("--version") || arguments.first() == QLatin1String("-V")) {
        printOut(version());
        return ExitSuccess;
    }
    if (arguments.first() == QLatin1String("help") && arguments.size() > 1)
        arguments = {arguments.at(1), QStringLiteral("--help")};
    else if (arguments.first() == QLatin1String("help")) {
        printHelp(programHelp());
        return ExitSuccess;
    }
    for (const Command& c : commands())
        if (arguments.first() == QLatin1String(c.name))
            return c.run(arguments);
    if (arguments.first().startsWith(QLatin1Char('-')))
        return usageError(translate("command_line", "unknown option '%1'").arg(arguments.first()));
    return usageError(translate("command_line", "unknown command '%1'").arg(arguments.first()));
}

} // namespace rqv5::cli
