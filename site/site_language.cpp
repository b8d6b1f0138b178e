/*
 * Picks and installs the translator for a page's language. languageFromTag and preferredLanguage
 * reduce a tag or an Accept-Language header to English or Japanese. ScopedLanguage installs the
 * matching translator when it is made and removes it when it is destroyed, so messages produced
 * during its life take that language.
 */
#include "site_language.h"

#include <QCoreApplication>
#include <QList>
#include <QTranslator>

namespace rqv5::site {

namespace {

// The program's English is its source text: put before the process's
// translators, this one answers every message with it, so that a Japanese
// process words an English viewer's page in English.
class SourceWords : public QTranslator {
public:
    // Returns the source text whatever the context or plural form, so every message comes out in
    // the program's own English.
    QString translate(const char*, const char* sourceText, const char* = nullptr, int = -1) const override {
        return QString::fromUtf8(sourceText);
    }
    // Reports itself as holding translations even though it keeps no file.
    bool isEmpty() const override { return false; }
};

// Loaded once, kept for the process's life: a page's words are made often.
QTranslator* translatorFor(PageLanguage language) {
    static SourceWords english;
    static QTranslator japanese;
    // The Japanese file is loaded once, on the first call; if loading fails, Japanese yields null
    // and ScopedLanguage installs nothing.
    static const bool japaneseLoaded = japanese.load(QStringLiteral(":/i18n/rqv5flash_ja.qm"));
    switch (language) {
    case PageLanguage::English:
        return &english;
    case PageLanguage::Japanese:
        return japaneseLoaded ? &japanese : nullptr;
    }
    return nullptr;
}

} // namespace

PageLanguage languageFromTag(QStringView tag) {
    // Only the primary subtag counts: the text before the first '-' or '_', e.g. "ja-JP" gives
    // "ja" and "JA_jp" gives "JA". It is compared without regard to case, and anything else, empty
    // included, means English.
    QStringView primary = tag.trimmed();
    for (qsizetype i = 0; i < primary.size(); ++i)
        if (primary.at(i) == QLatin1Char('-') || primary.at(i) == QLatin1Char('_')) {
            primary = primary.first(i);
            break;
        }
    return primary.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0 ? PageLanguage::Japanese
                                                                          : PageLanguage::English;
}

QString languageTag(PageLanguage language) {
    return language == PageLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

PageLanguage preferredLanguage(const QByteArray& acceptLanguage) {
    QString best;
    double bestWeight = 0;
    // Each comma-separated item is a tag with an optional q weight: a missing q means 1 and an
    // unreadable one 0. The strictly highest weight wins, so the first item wins a tie and a
    // weight of 0 is never chosen; e.g. "en;q=0.5, ja;q=0.8" gives Japanese, and an empty header
    // gives English.
    for (const QByteArray& item : acceptLanguage.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QString tag = QString::fromLatin1(parts.first().trimmed());
        if (tag.isEmpty())
            continue;
        double weight = 1;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                weight = parameter.mid(2).toDouble(&ok);
                if (!ok)
                    weight = 0;
            }
        }
        if (weight > bestWeight) {
            best = tag;
            bestWeight = weight;
        }
    }
    return languageFromTag(best);
}

ScopedLanguage::ScopedLanguage(PageLanguage language) {
    // Without an application instance no translator is installed.
    if (!QCoreApplication::instance())
        return;
    installed_ = translatorFor(language);
    ok_ = installed_ != nullptr;
    if (installed_)
        QCoreApplication::installTranslator(installed_);
}

ScopedLanguage::~ScopedLanguage() {
    // Removes only the translator this object installed.
    if (installed_)
        QCoreApplication::removeTranslator(installed_);
}

} // namespace rqv5::site
