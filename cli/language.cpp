/*
 * Loads the locale's translation of the program from the resources and, only when that exists,
 * Qt's own, into translators that live as long as the program; later calls do nothing and
 * translated() reports the outcome.
 */
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rqv5 {

namespace {

struct Translators {
    QTranslator program;
    QTranslator qt;
    bool tried = false;
    bool loaded = false;
};

Translators& translators() {
    static Translators t;
    return t;
}

} // namespace

void installTranslations() {
    Translators& t = translators();
    // With no application yet, nothing is marked tried, so a later call made once one exists can
    // still load.
    if (t.tried || !QCoreApplication::instance())
        return;
    t.tried = true;
    // The program's own decides: Qt's alone would make a German locale's
    // dialogs German around English messages.
    if (!t.program.load(QLocale(), QStringLiteral("rqv5flash"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        return;
    t.loaded = true;
    QCoreApplication::installTranslator(&t.program);
    if (t.qt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&t.qt);
}

bool translated() {
    return translators().loaded;
}

} // namespace rqv5
