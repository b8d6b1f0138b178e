#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

class QTranslator;

namespace rqv5::site {

// The languages a viewer of the site's page may have its words in: the
// program's own translation (Japanese) or its own words (English).
enum class PageLanguage { English, Japanese };

// "ja", "ja-JP": Japanese; anything else, or nothing, English.
PageLanguage languageFromTag(QStringView tag);
QString languageTag(PageLanguage language); // "en", "ja"
// The language a browser prefers most, from its Accept-Language header
// ("de-DE,de;q=0.9,ja;q=0.8"): the tag of the highest weight decides, the
// first of equal weights; no header, English.
PageLanguage preferredLanguage(const QByteArray& acceptLanguage);

// The program's words in `language` while it lives, whatever language the
// process speaks, and the process's own again after: a page's words are
// made in each viewer's language by the same functions the terminal uses.
// Only on the thread of the QCoreApplication, which must exist.
class ScopedLanguage {
public:
    explicit ScopedLanguage(PageLanguage language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    // Whether the words are `language`'s: false when its translation is not
    // in the program (a build without translations).
    bool ok() const { return ok_; }

private:
    QTranslator* installed_ = nullptr;
    bool ok_ = false;
};

} // namespace rqv5::site
