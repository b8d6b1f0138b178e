#include "said.h"

#include "translate.h"

namespace rqv5 {

namespace {

// The arguments put into `text` in one pass: %1 .. %99 each by its own, so
// that an argument's own "%2" is left as it is. A marker with no argument
// stays, as QString::arg leaves it.
QString substituted(const QString& text, const QStringList& arguments) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size() || !text.at(i + 1).isDigit()) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        int number = 0;
        while (end < text.size() && end < i + 3 && text.at(end).isDigit())
            number = number * 10 + text.at(end++).digitValue();
        if (number >= 1 && number <= arguments.size()) {
            out += arguments.at(number - 1);
            i = end - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

Said::Said(const char* context, const char* source, const char* disambiguation, int count)
    : context_(context), source_(source), disambiguation_(disambiguation), count_(count) {}

Said Said::plain(const QString& text) {
    Said said;
    said.text_ = text;
    return said;
}

Said& Said::arg(const QString& argument) {
    arguments_.push_back(plain(argument));
    return *this;
}

Said& Said::arg(const Said& argument) {
    arguments_.push_back(argument);
    return *this;
}

Said& Said::arg(qint64 number) {
    return arg(QString::number(number));
}

QString Said::english() const {
    return said(false);
}

QString Said::shown() const {
    return said(true);
}

QString Said::said(bool shown) const {
    QString text = text_;
    if (source_) {
        if (shown) {
            // The translation puts in the count itself, as %n.
            text = translate(context_, source_, disambiguation_, count_);
        } else {
            text = QString::fromUtf8(source_);
            if (count_ >= 0)
                text.replace(QLatin1String("%n"), QString::number(count_));
        }
    }
    if (arguments_.empty())
        return text;
    QStringList arguments;
    arguments.reserve(qsizetype(arguments_.size()));
    for (const Said& argument : arguments_)
        arguments.append(argument.said(shown));
    return substituted(text, arguments);
}

} // namespace rqv5
