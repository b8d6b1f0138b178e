#include "write_options.h"

#include "link/link.h"
#include "record/run_info.h"
#include "words/translate.h"

#include <algorithm>

namespace rqv5::cli {

QString wrongAccessCodeLine() {
    return translate("write_options",
                     "rqv5flash: --access-code is not the access code; the boot block is left as it is\n");
}

namespace {

Said said(const char* source) {
    return {"write_options", source};
}

} // namespace

std::optional<Said> readWriteOptions(const QCommandLineParser& parser, const WriteOptions& options,
                                     WriteSettings& settings) {
    const QString baud = parser.value(options.baud);
    const auto rate =
        std::find_if(LineRates.begin(), LineRates.end(), [&](int r) { return QString::number(r) == baud; });
    if (rate == LineRates.end())
        return said(QT_TRANSLATE_NOOP("write_options", "--baud %1: the rates are 9600, 38400 and 57600"))
            .arg(baud);
    settings.options.baud = *rate;
    if (const auto error = readFileOption(parser, options.image, settings.imagePath))
        return error;
    settings.options.pinNumber = parser.value(options.accessCode);
    settings.wrongAccessCode =
        parser.isSet(options.accessCode) && settings.options.pinNumber != Link::AccessCode;
    settings.operatorName =
        parser.isSet(options.operatorName) ? parser.value(options.operatorName) : loginName();
    settings.imageLabel = parser.value(options.imageLabel);
    return std::nullopt;
}

std::optional<Said> readFileOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                                   QString& value) {
    value = parser.value(option);
    if (parser.isSet(option) && value.isEmpty())
        return said(QT_TRANSLATE_NOOP("write_options", "--%1 needs a file name"))
            .arg(option.names().constFirst());
    return std::nullopt;
}

} // namespace rqv5::cli
