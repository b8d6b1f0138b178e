#include "quick_record.h"

#include <QDate>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rqv5 {

namespace {

// The length of the UTF-8 sequence at `p` (its first byte at or above 0x80)
// as the JSON reader takes it: no overlong form, no surrogate, nothing above
// U+10FFFF; 0 for any other bytes.
int utf8Sequence(const char* at, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    const unsigned char c = *p;
    int more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - at <= more || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return more + 1;
}

// Where, from `p` on, the first byte that ends a run of plain ASCII text in a
// JSON string may be: a quote, a backslash, a control character or a byte of
// a UTF-8 sequence. Sixteen or eight bytes at a time; the bytes after it are
// for the caller to look at.
const char* plainUntil(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
        if ((_mm_movemask_epi8(special) | _mm_movemask_epi8(bytes)) != 0)
            return p;
        p += 16;
    }
#else
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    constexpr std::uint64_t High = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const std::uint64_t quote = word ^ (Ones * '"');
        const std::uint64_t backslash = word ^ (Ones * '\\');
        const std::uint64_t special =
            ((quote - Ones) & ~quote) | ((backslash - Ones) & ~backslash) | ((word - Ones * 0x20) & ~word);
        if (((special | word) & High) != 0)
            return p;
        p += 8;
    }
#endif
    return p;
}

// Whether `key` is `name`, compared inline.
template <std::size_t N>
bool is(QByteArrayView key, const char (&name)[N]) {
    return key.size() == qsizetype(N - 1) && std::memcmp(key.data(), name, N - 1) == 0;
}

// A walk over one line of compact JSON. Every step either moves on over a
// well-formed piece or says no; a "no" means only that the line is left to
// the full reading.
struct Walk {
    const char* p;
    const char* end;

    bool at(char c) const { return p < end && *p == c; }

    // At the opening quote; leaves the text between the quotes in `raw`.
    bool string(QByteArrayView& raw, bool& escaped) {
        if (!at('"'))
            return false;
        const char* begin = ++p;
        for (;;) {
            p = plainUntil(p, end);
            while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
                if (static_cast<unsigned char>(*p) < 0x80) {
                    ++p;
                } else if (const int sequence = utf8Sequence(p, end); sequence > 0) {
                    p += sequence;
                } else {
                    return false;
                }
            }
            if (p >= end || static_cast<unsigned char>(*p) < 0x20)
                return false;
            if (*p == '"')
                break;
            if (p + 1 >= end)
                return false;
            switch (p[1]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                escaped = true;
                p += 2;
                break;
            default:
                return false; // \u, or no escape at all: the full reading decides
            }
        }
        raw = QByteArrayView(begin, p - begin);
        ++p;
        return true;
    }

    // A number without an exponent and with few enough digits that every
    // reader takes it the same.
    bool number(QByteArrayView& raw) {
        const char* begin = p;
        if (at('-'))
            ++p;
        const char* digits = p;
        if (at('0')) {
            ++p;
        } else {
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p == digits || p - digits > 15)
            return false;
        if (at('.')) {
            const char* fraction = ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == fraction || p - fraction > 15)
                return false;
        }
        if (at('e') || at('E'))
            return false;
        raw = QByteArrayView(begin, p - begin);
        return true;
    }

    bool word(QByteArrayView w) {
        if (end - p < w.size() || std::memcmp(p, w.data(), size_t(w.size())) != 0)
            return false;
        p += w.size();
        return true;
    }

    // Any value, not kept.
    bool skip(int depth) {
        if (p >= end || depth > 8)
            return false;
        QByteArrayView ignored;
        bool escaped = false;
        switch (*p) {
        case '"':
            return string(ignored, escaped);
        case '{':
            ++p;
            if (at('}')) {
                ++p;
                return true;
            }
            for (;;) {
                if (!string(ignored, escaped) || !at(':'))
                    return false;
                ++p;
                if (!skip(depth + 1))
                    return false;
                if (at('}')) {
                    ++p;
                    return true;
                }
                if (!at(','))
                    return false;
                ++p;
            }
        case '[':
            ++p;
            if (at(']')) {
                ++p;
                return true;
            }
            for (;;) {
                if (!skip(depth + 1))
                    return false;
                if (at(']')) {
                    ++p;
                    return true;
                }
                if (!at(','))
                    return false;
                ++p;
            }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(ignored);
        }
    }
};

// A value the report reads, as it stands.
struct Value {
    enum Kind : std::uint8_t { Absent, Null, Text, True, False, Number, Object, Other };
    Kind kind = Absent;
    bool escaped = false;
    QByteArrayView raw; // a text's bytes, a number's digits, an object's braces and all
};

// Reads one value into `v`: the kinds the report takes apart, the others only
// passed over.
bool readValue(Walk& w, Value& v) {
    if (v.kind != Value::Absent)
        return false; // a key twice: which one counts is the full reading's to say
    const char* begin = w.p;
    if (w.at('"')) {
        v.kind = Value::Text;
        return w.string(v.raw, v.escaped);
    }
    if (w.at('n') && w.word("null")) {
        v.kind = Value::Null;
        return true;
    }
    if (w.at('t') && w.word("true")) {
        v.kind = Value::True;
        return true;
    }
    if (w.at('f') && w.word("false")) {
        v.kind = Value::False;
        return true;
    }
    if (w.at('-') || (w.p < w.end && *w.p >= '0' && *w.p <= '9')) {
        v.kind = Value::Number;
        return w.number(v.raw);
    }
    if (!w.skip(1))
        return false;
    v.kind = w.p > begin && *begin == '{' ? Value::Object : Value::Other;
    v.raw = QByteArrayView(begin, w.p - begin);
    return true;
}

// Walks one object, `{...}` whole, handing each key and the walk at its value
// to `onKey`, which reads the value or passes it over.
template <typename OnKey>
bool walkObject(Walk& w, OnKey onKey) {
    if (!w.at('{'))
        return false;
    ++w.p;
    if (w.at('}')) {
        ++w.p;
        return true;
    }
    for (;;) {
        QByteArrayView key;
        bool escaped = false;
        if (!w.string(key, escaped) || !w.at(':'))
            return false;
        ++w.p;
        // A key with an escape is none the report reads: none of theirs has a
        // character that needs one.
        if (!onKey(escaped ? QByteArrayView() : key, w))
            return false;
        if (w.at('}')) {
            ++w.p;
            return true;
        }
        if (!w.at(','))
            return false;
        ++w.p;
    }
}

// A field that is text, null or absent; nothing else.
bool textField(const Value& v, QuickField& out) {
    switch (v.kind) {
    case Value::Absent:
        out = {};
        return true;
    case Value::Null:
        out = {QuickField::Null, false, {}};
        return true;
    case Value::Text:
        out = {QuickField::Text, v.escaped, v.raw};
        return true;
    default:
        return false;
    }
}

int digitsAt(const char* p, int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// "2026-06-01T07:00:00.000Z", as every record is written; nullopt for any
// other way of writing a time.
std::optional<qint64> recordMs(const Value& v) {
    if (v.kind != Value::Text || v.escaped || v.raw.size() != 24)
        return std::nullopt;
    const char* t = v.raw.data();
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' ||
        t[23] != 'Z')
        return std::nullopt;
    const int year = digitsAt(t, 4);
    const int month = digitsAt(t + 5, 2);
    const int day = digitsAt(t + 8, 2);
    const int hour = digitsAt(t + 11, 2);
    const int minute = digitsAt(t + 14, 2);
    const int second = digitsAt(t + 17, 2);
    const int ms = digitsAt(t + 20, 3);
    if (year < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        ms < 0 || !QDate::isValid(year, month, day))
        return std::nullopt;
    const qint64 days = QDate(year, month, day).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return ((days * 24 + hour) * 60 + minute) * qint64(60'000) + second * 1000 + ms;
}

// The image's label and CRC-32, as imageFrom() reads them.
bool readImage(const Value& image, QuickField& label, std::uint32_t& crc32) {
    label = {};
    crc32 = 0;
    if (image.kind == Value::Absent)
        return true;
    if (image.kind != Value::Object)
        return false;
    Value labelValue;
    Value crcValue;
    Walk w{image.raw.data(), image.raw.data() + image.raw.size()};
    const bool walked = walkObject(w, [&](QByteArrayView key, Walk& at) {
        if (is(key, "label"))
            return readValue(at, labelValue);
        if (is(key, "crc32"))
            return readValue(at, crcValue);
        return at.skip(2);
    });
    if (!walked || !textField(labelValue, label))
        return false;
    if (crcValue.kind == Value::Absent || crcValue.kind == Value::Null)
        return true;
    if (crcValue.kind != Value::Text || crcValue.raw.size() != 8)
        return false;
    for (const char c : crcValue.raw) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        crc32 = crc32 << 4 | std::uint32_t(digit);
    }
    return true;
}

} // namespace

QString QuickField::text() const {
    if (kind != Text)
        return {};
    if (!escaped)
        return QString::fromUtf8(raw);
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            switch (raw[++i]) {
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            default:
                c = raw[i]; // '"', '\\' and '/' stand for themselves
            }
        }
        bytes += c;
    }
    return QString::fromUtf8(bytes);
}

namespace {

// The values of the keys the report reads.
struct ReportFields {
    Value schema, event, time, attempt, run, station, slot, operatorName, image, started, outcomeCode, passed,
        failedStep, diagnosisCode, seconds;

    // The value of `key`; nullptr for any other key.
    Value* of(QByteArrayView key) {
        if (key.isEmpty())
            return nullptr;
        switch (key.front()) {
        case 'a':
            return is(key, "attempt") ? &attempt : nullptr;
        case 'd':
            return is(key, "diagnosis_code") ? &diagnosisCode : nullptr;
        case 'e':
            return is(key, "event") ? &event : nullptr;
        case 'f':
            return is(key, "failed_step") ? &failedStep : nullptr;
        case 'i':
            return is(key, "image") ? &image : nullptr;
        case 'o':
            return is(key, "operator") ? &operatorName : is(key, "outcome_code") ? &outcomeCode : nullptr;
        case 'p':
            return is(key, "passed") ? &passed : nullptr;
        case 's':
            return is(key, "schema")    ? &schema
                   : is(key, "station") ? &station
                   : is(key, "slot")    ? &slot
                   : is(key, "started") ? &started
                   : is(key, "seconds") ? &seconds
                                        : nullptr;
        case 'r':
            return is(key, "run") ? &run : nullptr;
        case 't':
            return is(key, "time") ? &time : nullptr;
        default:
            return nullptr;
        }
    }
};

// What only an end record has: how it ended and how long it took; false
// where the quick reading is not sure.
bool readEndFields(const ReportFields& f, QuickAttemptLine& out) {
    if (!textField(f.outcomeCode, out.outcomeCode) || !textField(f.failedStep, out.failedStep) ||
        !textField(f.diagnosisCode, out.diagnosisCode))
        return false;
    switch (f.passed.kind) {
    case Value::True:
        out.passed = true;
        break;
    case Value::False:
    case Value::Null:
    case Value::Absent:
        break;
    default:
        return false;
    }
    if (f.seconds.kind == Value::Number) {
        const auto [ptr, error] =
            std::from_chars(f.seconds.raw.data(), f.seconds.raw.data() + f.seconds.raw.size(), out.seconds,
                            std::chars_format::fixed);
        return error == std::errc() && ptr == f.seconds.raw.data() + f.seconds.raw.size();
    }
    return f.seconds.kind == Value::Null || f.seconds.kind == Value::Absent;
}

} // namespace

QuickRead quickReadLine(QByteArrayView line, QuickAttemptLine& out) {
    // As written: an object from the first byte to the last, nothing around
    // it. Outside its strings a line holds only ASCII, and the walk takes a
    // string's other bytes only as UTF-8 the full reading takes.
    if (line.size() < 2 || line.front() != '{' || line.back() != '}')
        return QuickRead::Full;
    ReportFields f;
    Walk w{line.data(), line.data() + line.size()};
    const bool walked = walkObject(w, [&](QByteArrayView key, Walk& at) {
        Value* value = f.of(key);
        return value ? readValue(at, *value) : at.skip(1);
    });
    if (!walked || w.p != w.end)
        return QuickRead::Full;
    // A record: schema 1 or 2, an event.
    if (f.schema.kind != Value::Number || (f.schema.raw != "1" && f.schema.raw != "2") ||
        f.event.kind != Value::Text || f.event.escaped)
        return QuickRead::Full;
    const bool isStart = f.event.raw == "start";
    const bool isEnd = f.event.raw == "end";
    if (!isStart && !isEnd) {
        // A record counts only with a time a report can place on a day; a
        // too_soon's "updated" is the full reading's to judge.
        if (f.event.raw == "refused" || f.event.raw == "run_start" || f.event.raw == "too_soon" ||
            !recordMs(f.time))
            return QuickRead::Full;
        return QuickRead::Other;
    }

    out = {};
    out.end = isEnd;
    const std::optional<qint64> begun = recordMs(isEnd ? f.started : f.time);
    if (!begun || (isEnd && !recordMs(f.time)) || f.attempt.kind != Value::Text || f.attempt.raw.isEmpty() ||
        !textField(f.attempt, out.attempt) || !textField(f.run, out.run) ||
        !textField(f.station, out.station) || !textField(f.slot, out.slot) ||
        !textField(f.operatorName, out.operatorName) || !readImage(f.image, out.imageLabel, out.crc32))
        return QuickRead::Full;
    out.startedMs = *begun;
    if (isEnd && !readEndFields(f, out))
        return QuickRead::Full;
    return QuickRead::Attempt;
}

} // namespace rqv5
