#pragma once

// What a whole-file load must come to, checked against a plain reference: the
// text cut into lines at LF, CR LF or a lone CR (at most MaxLineLength characters
// kept of each), a byte-order mark before the first line and blanks and tabs at
// the ends of lines dropped, S-record lines held to their count, hex digits and
// checksum, every line given to the line parser in turn, the first rejected line
// or out-of-image S-record byte ending the load; then the file must have ended
// with its end record and stored a byte other than 0xFF. The loader must agree with
// it on the outcome, the line number, the code and LoadError, must put exactly
// the reference's image in place when every line was accepted, and must leave
// the image the program held untouched otherwise, with the message box each
// outcome shows and an explanation that names the line and the code, says when
// the file is empty (no line, or only blank ones) and when its first line is a
// record of the other format.

#include "app/file_load_message.h"
#include "fuzz_support.h"
#include "image/embedded_image.h"
#include "image/errors.h"
#include "image/image_file.h"
#include "image/intel_hex_file.h"
#include "image/srecord.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace rqv5::fuzz {

// The image the program holds before a load: the firmware it carries, plus a
// mark that no load produces, so "unchanged" never looks like "reloaded".
inline const MemoryImage& previousImage() {
    static const MemoryImage previous = [] {
        MemoryImage image;
        auto table = std::make_unique<ImageLineTable>();
        std::int16_t loadError = 0;
        LoadEmbeddedImage(image, *table, loadError);
        image.ImageData(0xC800, 3) = 0x42;
        image.RowHasData(0xE000) = MemoryImage::True;
        return image;
    }();
    return previous;
}

struct ReferenceLoad {
    FileLoadOutcome::Kind kind = FileLoadOutcome::Kind::Loaded;
    LoadCode code = LoadCode::Accepted;
    std::int16_t loadError = 0;
    std::int32_t lineNumber = 0;
    // The first line begins with the other format's record mark.
    bool otherMark = false;
};

// The lines of `text` as the loader reads them, each as the formats see it.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    std::size_t at = 0;
    for (std::int32_t number = 1; at < text.size(); ++number) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        std::string_view line = text.substr(at, std::min(end - at, MaxLineLength));
        at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!f(line))
            return;
    }
}

// No line at all, or only blank ones.
inline bool onlyBlankLines(std::string_view text) {
    bool blank = true;
    forEachLine(text, [&blank](std::string_view line) { return blank = line.empty(); });
    return blank;
}

// 0 when an S-record line (one that begins with "S") is sound, else 13 for a
// count that does not fit the line or its address, 12 for anything else.
inline std::int16_t referenceSRecordCheck(std::string_view line) {
    static constexpr int addressBytes[10] = {2, 2, 3, 4, -1, 2, 3, 4, 3, 2};
    const int type = line.size() >= 2 && line[1] >= '0' && line[1] <= '9' ? line[1] - '0' : 4;
    if (addressBytes[type] < 0 || line.size() < 4 || hexDigit(line[2]) < 0 || hexDigit(line[3]) < 0)
        return 12;
    const std::size_t count = std::size_t(hexDigit(line[2]) * 16 + hexDigit(line[3]));
    if (line.size() != 4 + 2 * count || count < std::size_t(addressBytes[type]) + 1)
        return 13;
    unsigned sum = 0;
    for (std::size_t i = 2; i < line.size(); i += 2) {
        if (hexDigit(line[i]) < 0 || hexDigit(line[i + 1]) < 0)
            return 12;
        sum += unsigned(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
    }
    return sum % 256 == 255 ? 0 : 12;
}

inline ReferenceLoad referenceLoad(std::string_view text, ImageFileFormat format, MemoryImage& image) {
    image.ClearImage();
    HexBase base;
    ReferenceLoad result;
    bool ended = false;
    const auto refuse = [&result](LoadCode code, std::int32_t line) {
        result.kind = FileLoadOutcome::Kind::LineRejected;
        result.code = code;
        result.loadError = toLoadError(code);
        result.lineNumber = line;
        return result;
    };
    // Each line in turn; false ends the load with `result` as it stands.
    const auto parse = [&](std::string_view line) {
        ++result.lineNumber;
        if (result.lineNumber == 1)
            result.otherMark = !line.empty() && line[0] == (format == ImageFileFormat::IntelHex ? 'S' : ':');
        try {
            if (format == ImageFileFormat::IntelHex) {
                CheckHexLine(image, base, line, result.loadError);
                ended = line.size() == 11 && (line == ":00000001FF" || line == ":00000001ff" ||
                                              line == ":00000001Ff" || line == ":00000001fF");
            } else {
                const bool isRecord = !line.empty() && line[0] == 'S';
                if (isRecord && referenceSRecordCheck(line) != 0) {
                    refuse(LoadCode(referenceSRecordCheck(line)), result.lineNumber);
                    return false;
                }
                LoadSRecordLine(image, line, result.loadError);
                ended = ended || (isRecord && line[1] >= '7' && line[1] <= '9');
            }
        } catch (const SubscriptError&) {
            result.kind = FileLoadOutcome::Kind::FileError;
            return false;
        }
        if (result.loadError != 0) {
            refuse(LoadCode(result.loadError), result.lineNumber);
            return false;
        }
        return true;
    };
    forEachLine(text, parse);
    if (result.kind != FileLoadOutcome::Kind::Loaded)
        return result;
    if (!ended)
        return refuse(LoadCode::NoEndRecord, result.lineNumber + 1);
    bool data = false;
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row)
        data = data || image.RowHasData(row) == MemoryImage::True;
    if (!data)
        return refuse(LoadCode::NoData, result.lineNumber);
    return result;
}

// A rejected file is explained by its line and code, as empty when it holds
// nothing but blank lines, and with the name it needs when its first line is a
// record of the other format.
inline void checkExplanation(std::string_view text, const FileLoadOutcome& outcome,
                             const ReferenceLoad& reference) {
    using Content = FileLoadOutcome::Content;
    const bool empty = onlyBlankLines(text);
    const bool misnamed =
        !empty && reference.otherMark && reference.code == LoadCode::NotARecord && reference.lineNumber == 1;
    check(outcome.content == (empty      ? Content::Empty
                              : misnamed ? Content::OtherFormat
                                         : Content::AsNamed),
          "what the refused file holds");
    const QString explanation = outcome.explanation();
    check(explanation.startsWith(QStringLiteral("line %1: ").arg(outcome.lineNumber)),
          "the explanation does not name the line");
    check(explanation.contains(QStringLiteral(" (code %1)").arg(toLoadError(outcome.code))),
          "the explanation does not name the code");
    check(explanation.contains(QLatin1String("the file is empty")) == empty, "explanation of an empty file");
    check(explanation.contains(QLatin1String("; the file holds ")) == misnamed,
          "explanation of a file of the other format");
}

// `image` was previousImage() before the load of `text`.
inline void checkLoad(std::string_view text, ImageFileFormat format, const FileLoadOutcome& outcome,
                      std::int16_t loadError, const MemoryImage& image) {
    using Kind = FileLoadOutcome::Kind;
    static MemoryImage expected;
    const ReferenceLoad reference = referenceLoad(text, format, expected);

    check(outcome.kind == reference.kind, "outcome differs from line-by-line parsing");
    check(outcome.lineNumber == reference.lineNumber, "line number differs from line-by-line parsing");
    check(outcome.code == reference.code, "code differs from line-by-line parsing");
    check(loadError == reference.loadError, "LoadError is not that of the last line parsed");
    const std::optional<FileLoadMessage> box = fileLoadMessage(outcome);
    switch (outcome.kind) {
    case Kind::Loaded:
        check(!box && outcome.explanation().isEmpty(), "a load that succeeded shows a message");
        check(image == expected, "loaded image differs from line-by-line parsing");
        return;
    case Kind::LineRejected:
        check(box &&
                  box->text == QStringLiteral("Error Code = %1 ; line number = %2")
                                   .arg(toLoadError(outcome.code))
                                   .arg(outcome.lineNumber) &&
                  box->title == QLatin1String("Error") && box->icon == MessageIcon::Warning,
              "message of a rejected line");
        checkExplanation(text, outcome, reference);
        break;
    case Kind::FileError:
        check(box && box->text == QLatin1String("File Open Error") && box->title == QLatin1String("ERROR") &&
                  box->icon == MessageIcon::Error,
              "message of a file error");
        check(!outcome.explanation().isEmpty(), "a file error without a reason");
        break;
    }
    check(image == previousImage(), "a failed load changed the image");
}

} // namespace rqv5::fuzz
