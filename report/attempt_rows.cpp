/*
 * Turns attempt ids between their dashed UUID text and the 16-byte AttemptKey, names an image for
 * grouping, and tells whether any log held records. Only ids that packedId() accepts are packed;
 * idOf() prints those back in the same form and looks the others up in otherIds.
 */
#include "attempt_rows.h"

namespace rqv5 {

namespace {

// Only lower-case digits count, so an upper-case UUID is not packed and is kept among the other
// ids.
int hexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

QString unpackedIdOf(const AttemptKey& key) {
    const QString hex = QString::number(key.high, 16).rightJustified(16, QLatin1Char('0')) +
                        QString::number(key.low, 16).rightJustified(16, QLatin1Char('0'));
    return hex.first(8) + QLatin1Char('-') + hex.sliced(8, 4) + QLatin1Char('-') + hex.sliced(12, 4) +
           QLatin1Char('-') + hex.sliced(16, 4) + QLatin1Char('-') + hex.sliced(20);
}

} // namespace

QString imageKey(const QString& label, std::uint32_t crc32) {
    return label.isEmpty() ? crc32Text(crc32) : label;
}

std::optional<AttemptKey> packedId(QByteArrayView text) {
    if (text.size() != 36)
        return std::nullopt;
    AttemptKey key;
    int digits = 0;
    // The first 16 digits fill `high` and the last 16 fill `low`, four bits each, most significant
    // first.
    for (qsizetype i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        quint64& half = digits < 16 ? key.high : key.low;
        half = half << 4 | quint64(digit);
        ++digits;
    }
    if (!key.packed())
        return std::nullopt; // all f: the mark of an id kept as text
    return key;
}

bool LogRows::anyRead() const {
    return std::any_of(files.cbegin(), files.cend(), [](const LogFileReading& f) { return f.records > 0; });
}

QString LogRows::idOf(const AttemptFacts& a) const {
    // An unpacked key holds its place in otherIds in `low`; QList::value() gives an empty string
    // for a place out of range.
    return a.id.packed() ? unpackedIdOf(a.id) : otherIds.value(qsizetype(a.id.low));
}

} // namespace rqv5
