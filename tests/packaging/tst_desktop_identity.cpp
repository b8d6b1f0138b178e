// The window's desktop identity: the desktop file it names and the icon it
// shows, from the installed icon theme or, before installing, compiled in; and
// the packaged files that must carry the same name.
#include "app/desktop_identity.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kId = QStringLiteral("io.github.rqv5flash.rqv5flash");

QImage render(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QIcon builtInIcon() {
    return QIcon(QStringLiteral(":/rqv5flash/") + kId + QStringLiteral(".svg"));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A hicolor theme as an installed package leaves it, holding a plain red square
// under the program's name, so a lookup that finds it is told apart from the
// compiled-in drawing.
bool makeHicolorTheme(const QString& root) {
    const QString apps = root + QStringLiteral("/hicolor/scalable/apps");
    return QDir().mkpath(apps) &&
           writeFile(root + QStringLiteral("/hicolor/index.theme"),
                     "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                     "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n") &&
           writeFile(apps + QLatin1Char('/') + kId + QStringLiteral(".svg"),
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                     "<rect width=\"64\" height=\"64\" fill=\"#ff0000\"/></svg>\n");
}

} // namespace

class DesktopIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        QGuiApplication::setDesktopFileName({});
        QGuiApplication::setWindowIcon({});
        QIcon::setThemeSearchPaths(defaultSearchPaths_);
        QIcon::setThemeName(defaultTheme_);
    }

    void namesTheDesktopFileAndSetsTheWindowIcon() {
        QIcon::setThemeSearchPaths({});
        QVERIFY(QGuiApplication::windowIcon().isNull());

        rqv5::applyDesktopIdentity();

        QCOMPARE(rqv5::applicationId(), kId);
        QCOMPARE(QGuiApplication::desktopFileName(), kId);
        QVERIFY(!QGuiApplication::windowIcon().isNull());
        QCOMPARE(render(QGuiApplication::windowIcon(), 32), render(builtInIcon(), 32));
    }

    void iconComesFromTheThemeOnceInstalled_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed in hicolor") << true;
        QTest::newRow("not installed") << false;
    }

    void iconComesFromTheThemeOnceInstalled() {
        QFETCH(bool, installed);
        QTemporaryDir icons;
        QVERIFY(icons.isValid());
        if (installed)
            QVERIFY(makeHicolorTheme(icons.path()));
        QIcon::setThemeSearchPaths({icons.path()});

        rqv5::applyDesktopIdentity();
        const QImage shown = render(QGuiApplication::windowIcon(), 32);

        QCOMPARE(shown.size(), QSize(32, 32));
        if (installed) {
            QCOMPARE(shown.pixelColor(16, 16), QColor(Qt::red));
        } else {
            QCOMPARE(shown, render(builtInIcon(), 32));
            QVERIFY(shown.pixelColor(16, 16) != QColor(Qt::red));
        }
    }

    // The compiled-in drawing renders (the svg plugins are present) at the sizes
    // task bars, menus and launchers ask for: opaque where the radio is, clear in
    // the top right corner beside the antenna.
    void builtInIconRendersAtLauncherSizes_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 32, 48, 256})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size))) << size;
    }

    void builtInIconRendersAtLauncherSizes() {
        QFETCH(int, size);
        const QImage image = render(builtInIcon(), size);
        QCOMPARE(image.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        QVERIFY2(opaque > size * size / 3, qPrintable(QStringLiteral("%1 opaque pixels").arg(opaque)));
        QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
    }

    // Launchers find the icon and match the window through these names.
    void packagedFilesCarryTheId_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("expected");
        const QString source = QStringLiteral(RQV5_SOURCE_DIR "/packaging/");
        const QByteArray id = kId.toUtf8();
        QTest::newRow("desktop entry icon") << source + kId + ".desktop"
                                            << "\nIcon=" + id + "\n";
        QTest::newRow("desktop entry command")
            << source + kId + ".desktop" << QByteArray("\nExec=rqv5flash\n");
        // Configured with the version, so in the build tree.
        const QString metainfo = QStringLiteral(RQV5_METAINFO_FILE);
        QTest::newRow("metainfo id") << metainfo << "<id>" + id + "</id>";
        QTest::newRow("metainfo launchable")
            << metainfo << "<launchable type=\"desktop-id\">" + id + ".desktop</launchable>";
        QTest::newRow("installed icon is the compiled-in one")
            << source + kId + ".svg"
            << readFile(QStringLiteral(":/rqv5flash/") + kId + QStringLiteral(".svg"));
    }

    void packagedFilesCarryTheId() {
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        QVERIFY(!expected.isEmpty());
        const QByteArray content = readFile(path);
        QVERIFY2(!content.isEmpty(), qPrintable(path));
        QVERIFY2(content.contains(expected), qPrintable(path + QStringLiteral(" lacks ") + expected));
    }

private:
    const QStringList defaultSearchPaths_ = QIcon::themeSearchPaths();
    const QString defaultTheme_ = QIcon::themeName();
};

QTEST_MAIN(DesktopIdentityTest)
#include "tst_desktop_identity.moc"
