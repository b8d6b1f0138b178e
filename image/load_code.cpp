/*
 * Maps each LoadCode to a fixed English text by searching a table. loadCodeText puts the record
 * mark into the NotARecord text only, and any code the table lacks reads "refused".
 */
#include "load_code.h"

namespace rqv5 {

namespace {

struct CodeText {
    LoadCode code;
    const char* text;
};

// The search compares codes, so the order of entries does not matter; a code listed twice would
// only ever show its first text. TypeNotZeroFirst and UnknownType share one text.
constexpr CodeText codeTexts[] = {
    {LoadCode::Accepted, "accepted"},
    {LoadCode::TooShort, "the line is too short for an Intel HEX record"},
    {LoadCode::LengthMismatch, "the line's length does not match its byte count"},
    {LoadCode::TypeNotZeroFirst, "unknown record type"},
    {LoadCode::OutsideImage, "data outside 0xC0000..0xFFFFF"},
    {LoadCode::ColumnOutOfRange, "column above 15"},
    {LoadCode::BadChecksum, "the checksum does not match, or a byte is not two hexadecimal digits"},
    {LoadCode::NotARecord, "the line does not begin with '%1'"},
    {LoadCode::UnknownType, "unknown record type"},
    {LoadCode::BadAddressRecord, "an address record without exactly two bytes"},
    {LoadCode::SRecordChecksum, "the checksum does not match, or a character is not hexadecimal"},
    {LoadCode::SRecordLength, "the byte count does not match the line's length"},
    {LoadCode::NoEndRecord, "the file does not end with an end record (cut short?)"},
    {LoadCode::NoData, "the file holds no data byte other than 0xFF"},
    {LoadCode::PastSegmentEnd, "the record runs past offset 0xFFFF of its segment"},
};

} // namespace

QString loadCodeText(LoadCode code, char recordMark) {
    for (const CodeText& entry : codeTexts) {
        if (entry.code != code)
            continue;
        const QString text = QString::fromLatin1(entry.text);
        // Only the NotARecord text holds %1, so recordMark ':' reads "the line does not begin with
        // ':'".
        return code == LoadCode::NotARecord ? text.arg(QLatin1Char(recordMark)) : text;
    }
    return QStringLiteral("refused");
}

} // namespace rqv5
