// The station window on the cables given, with the built-in firmware, before
// the program's own `station --window` front: for scripts/screenshot-station and
// for trying the window against simulated radios. Not installed.
//
//   rqv5-station-window LOG [NAME=]DEVICE...
#include "app/station_window.h"
#include "image/embedded_image.h"

#include <QApplication>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fputs("usage: rqv5-station-window LOG [NAME=]DEVICE...\n", stderr);
        return 2;
    }
    rqv5::MemoryImage image;
    auto table = std::make_unique<rqv5::ImageLineTable>();
    std::int16_t loadError = 0;
    rqv5::LoadEmbeddedImage(image, *table, loadError);

    rqv5::StationConfig config;
    for (const QString& cable : arguments.mid(1)) {
        const int eq = cable.indexOf(QLatin1Char('='));
        config.ports.append({eq < 0 ? cable : cable.left(eq), 0, eq < 0 ? cable : cable.mid(eq + 1)});
    }
    rqv5::AttemptLog log;
    if (const rqv5::LogStatus status = log.open(arguments[0]); !status.ok()) {
        std::fprintf(stderr, "rqv5-station-window: %s\n", qPrintable(status.error));
        return 2;
    }
    return rqv5::runStationWindow(image, rqv5::imageIdentity(image, QStringLiteral("built-in")), config, log);
}
