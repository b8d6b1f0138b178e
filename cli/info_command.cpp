#include "cli_output.h"
#include "commands.h"
#include "image/embedded_image.h"
#include "image/image_file.h"
#include "image/image_summary.h"
#include "words/translate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

namespace rqv5::cli {

std::optional<ImageSource> loadImageSource(const QString& path) {
    Said refusal;
    auto loaded = loadImageSource(path, refusal);
    if (!loaded)
        printErr(QStringLiteral("rqv5flash: %1\n").arg(refusal.shown()));
    return loaded;
}

std::optional<ImageSource> loadImageSource(const QString& path, Said& refusal) {
    ImageSource loaded;
    std::int16_t loadError = 0;
    if (path.isEmpty()) {
        auto table = std::make_unique<ImageLineTable>();
        LoadEmbeddedImage(loaded.image, *table, loadError);
        loaded.source = QStringLiteral("built-in");
        loaded.description =
            translate("info", "built-in firmware (%1 S-record lines)").arg(table->ImageLineCount);
        return loaded;
    }
    const FileLoadOutcome outcome = LoadImageFile(path, loaded.image, loadError);
    if (!outcome.loaded()) {
        refusal = Said("info",
                       //: %2 says why the file was refused
                       QT_TRANSLATE_NOOP("info", "%1: refused: %2"))
                      .arg(path)
                      .arg(outcome.explanation());
        return std::nullopt;
    }
    loaded.source = path;
    loaded.description =
        //: a file's name, its format and how many lines it has
        translate("info", "%1 (%2, %3 lines)")
            .arg(path, outcome.format == ImageFileFormat::IntelHex ? QStringLiteral("Intel HEX")
                                                                   : QStringLiteral("S-record"))
            .arg(outcome.lineNumber);
    return loaded;
}

namespace {

QString checkSumText(std::int64_t sum) {
    return QString::number(sum, 16).toUpper();
}

QJsonObject summaryJson(const ImageSource& loaded, const ImageSummary& s) {
    QJsonArray skipped;
    for (const std::uint32_t chunk : s.skippedChunks)
        skipped.append(flashAddressText(chunk));
    QJsonArray ranges;
    for (const ImageSummary::Range& r : s.ranges)
        ranges.append(QJsonObject{{QStringLiteral("first"), flashAddressText(r.first)},
                                  {QStringLiteral("last"), flashAddressText(r.last)}});
    return {
        {QStringLiteral("source"), loaded.source},
        {QStringLiteral("rows_with_data"), s.rowsWithData},
        {QStringLiteral("rows_total"), MemoryImage::RowCount},
        {QStringLiteral("chunks_with_data"), s.chunksWithData},
        {QStringLiteral("chunks_total"), ImageSummary::ChunkCount},
        {QStringLiteral("chunks_skipped"), skipped},
        {QStringLiteral("boot_block_chunks_with_data"), s.bootBlockChunksWithData},
        {QStringLiteral("ranges"), ranges},
        {QStringLiteral("check_sum"), checkSumText(s.checkSum)},
        {QStringLiteral("crc32"), crc32Text(s.crc)},
    };
}

QString summaryText(const ImageSource& loaded, const ImageSummary& s) {
    QStringList skipped;
    for (const std::uint32_t chunk : s.skippedChunks)
        skipped.append(flashAddressText(chunk));
    QString text;
    const auto line = [&text](const QString& label, const QString& value) {
        text += padColumns(label, 17) + QLatin1Char(' ') + value + QLatin1Char('\n');
    };
    line(translate("info", "source:"), loaded.description);
    line(translate("info", "rows with data:"),
         translate("info", "%1 of %2").arg(s.rowsWithData).arg(MemoryImage::RowCount));
    line(translate("info", "chunks with data:"),
         translate("info", "%1 of %2 (1 KB each)").arg(s.chunksWithData).arg(ImageSummary::ChunkCount));
    line(translate("info", "skipped chunks:"),
         //: no chunk was skipped
         skipped.isEmpty() ? translate("info", "none") : skipped.join(QLatin1Char(' ')));
    line(translate("info", "boot block:"),
         translate("info", "%1 of 4 chunks with data (0xFF000..0xFFFFF, written only with the access code)")
             .arg(s.bootBlockChunksWithData));
    line(translate("info", "ranges:"), QString::number(s.ranges.size()));
    for (const ImageSummary::Range& r : s.ranges)
        text += QStringLiteral("  %1..%2\n").arg(flashAddressText(r.first), flashAddressText(r.last));
    line(translate("info", "check sum:"),
         translate("info", "%1 (0xC0000..0xFFFFF)").arg(checkSumText(s.checkSum)));
    line(QStringLiteral("crc32:"),
         translate("info", "%1 (0xC0000..0xFFFFF, no data read as 0xFF)").arg(crc32Text(s.crc)));
    return text;
}

} // namespace

int infoCommand(const QStringList& arguments) {
    CommandParser command(QStringLiteral("info"), QStringLiteral("[--image FILE] [--json]"),
                          translate("info",
                                    "Summarise the image an update would write: the built-in firmware, "
                                    "or FILE (Motorola S-record, or Intel HEX when its name ends in "
                                    "\"hex\")."));
    const QCommandLineOption image(QStringLiteral("image"),
                                   translate("info", "Summarise FILE instead of the built-in firmware."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption json = jsonOption();
    command.parser.addOptions({image, json});
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    if (!command.parser.positionalArguments().isEmpty())
        return usageError(translate("info", "info takes no arguments: '%1'")
                              .arg(command.parser.positionalArguments().first()),
                          command.command);

    if (command.parser.isSet(image) && command.parser.value(image).isEmpty())
        return usageError(translate("info", "--image needs a file name"), command.command);
    const auto loaded = loadImageSource(command.parser.value(image));
    if (!loaded)
        return 2;
    const ImageSummary summary = summarizeImage(loaded->image);
    if (command.parser.isSet(json))
        printJson(summaryJson(*loaded, summary));
    else
        printOut(summaryText(*loaded, summary));
    return 0;
}

} // namespace rqv5::cli
