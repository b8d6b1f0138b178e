#pragma once

#include <QString>
#include <vector>

namespace rqv5 {

// A message said once and read twice: by a machine in English, by a person in
// their language. It keeps the English source text (marked for lupdate where
// it is written, with QT_TRANSLATE_NOOP or QT_TRANSLATE_NOOP3), its translation
// context and its arguments, and words it only when asked:
// - english(): the source with the arguments, never translated, for JSON
//   documents, log records, metrics and the bus;
// - shown(): the translation with the same arguments, for a message box or a
//   terminal.
// An argument may itself be a Said, and is then English or shown with it. The
// arguments are put in at once, so one that contains "%1" comes out as typed.
class Said {
public:
    Said() = default;
    // `source` and `context` are string literals marked for lupdate;
    // `disambiguation` tells apart two uses of the same source. With `count`
    // (>= 0) the translation chooses its plural form and %n is the count.
    Said(const char* context, const char* source, const char* disambiguation = nullptr, int count = -1);
    // Words that are the same in every language: a device's path, the
    // system's own error text, or a layout such as "%1: %2" around other Saids.
    static Said plain(const QString& text);

    Said& arg(const QString& argument);
    Said& arg(const Said& argument);
    Said& arg(qint64 number);
    Said& arg(int number) { return arg(qint64(number)); }

    QString english() const;
    QString shown() const;

    bool isEmpty() const { return source_ == nullptr && text_.isEmpty(); }

    friend bool operator==(const Said& a, const Said& b) { return a.english() == b.english(); }

private:
    QString said(bool shown) const;

    const char* context_ = nullptr;
    const char* source_ = nullptr; // null: text_ is the words
    const char* disambiguation_ = nullptr;
    int count_ = -1;
    QString text_;
    std::vector<Said> arguments_;
};

} // namespace rqv5
