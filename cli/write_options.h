#pragma once

#include "link/radio_update.h"
#include "words/said.h"
#include "words/translate.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <optional>

namespace rqv5::cli {

// The options of every command that writes radios: which image, at which line
// rate, with or without the boot block.
struct WriteOptions {
    const QCommandLineOption image{QStringLiteral("image"),
                                   translate("write_options", "Write FILE instead of the built-in firmware."),
                                   QStringLiteral("FILE")};
    const QCommandLineOption baud{
        QStringLiteral("baud"), translate("write_options", "Line rate: 9600, 38400 or 57600 (the default)."),
        QStringLiteral("RATE"), QStringLiteral("57600")};
    const QCommandLineOption accessCode{QStringLiteral("access-code"),
                                        translate("write_options",
                                                  "Also erase and write the boot block when CODE is the "
                                                  "access code, as the window's pin-number box does."),
                                        QStringLiteral("CODE")};

    const QCommandLineOption operatorName{QStringLiteral("operator"),
                                          translate("write_options",
                                                    "Who updates the radios, for the log (the default: "
                                                    "the login name)."),
                                          QStringLiteral("NAME")};
    const QCommandLineOption imageLabel{QStringLiteral("image-label"),
                                        translate("write_options",
                                                  "The image's name in the log (the default: the file's "
                                                  "name, or \"built-in\" and the version)."),
                                        QStringLiteral("TEXT")};

    QList<QCommandLineOption> list() const { return {image, baud, accessCode, operatorName, imageLabel}; }
};

// What they ask for.
struct WriteSettings {
    UpdateOptions options;
    QString imagePath; // empty: the built-in firmware
    // --access-code was given, but not the access code: the boot block is left alone.
    bool wrongAccessCode = false;
    QString operatorName; // --operator, else the login name
    QString imageLabel;   // --image-label; empty: the file's name or the built-in's
};

// The line said before the radios when --access-code is not the access code.
QString wrongAccessCodeLine();

// Reads them from a parsed command line; nothing, or what is wrong with one.
std::optional<Said> readWriteOptions(const QCommandLineParser& parser, const WriteOptions& options,
                                     WriteSettings& settings);

// A FILE option: its value, or why it has none when it was given empty.
std::optional<Said> readFileOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   QString& value);

} // namespace rqv5::cli
