#pragma once

#include "link/radio_update.h"
#include "words/said.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rqv5::cli {

// What `rqv5flash update` was asked to do, every argument checked: the radios'
// ports (COM numbers already resolved to their devices), the image file (empty:
// the built-in firmware), the options every radio is updated with.
struct UpdateRequest {
    QList<RadioPort> ports;
    QString imagePath;
    // Where every attempt is logged (--log); empty: nowhere.
    QString logPath;
    UpdateOptions options;
    // --access-code was given, but not the access code: the boot block is left alone.
    bool wrongAccessCode = false;
    QString operatorName; // who updates the radios: --operator, else the login name
    QString imageLabel;   // --image-label; empty: the file's name or the built-in's
    bool json = false;

    // The access code was given: the boot block is erased and written too.
    bool bootBlock() const;
};

// The outcome of reading update's arguments. Nothing is printed while reading;
// the command prints the help or the refusal.
struct UpdateArguments {
    enum class Kind {
        Run,     // `request` is ready to run
        Help,    // --help: `text` is the help
        Refused, // `refusal` says why; nothing may be opened
    };
    Kind kind = Kind::Refused;
    UpdateRequest request; // after a refusal only `json` is known
    QString text;
    // Why the arguments are refused: shown to the user, in English in the JSON document.
    Said refusal;
    // A refusal that the command's help may clear up (a mistyped option or
    // port), rather than one about this machine (no adapter plugged in).
    bool pointToHelp = true;
};

UpdateArguments readUpdateArguments(const QStringList& arguments);

} // namespace rqv5::cli
