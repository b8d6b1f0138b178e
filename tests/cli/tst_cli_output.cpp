// Text wrapped to a terminal between words, and a station line cut so that
// its state always shows.
#include "cli/cli_output.h"
#include "cli/live_lines.h"
#include "cli/station_lines.h"

#include <QTest>

using namespace rqv5::cli;

class CliOutputTest : public QObject {
    Q_OBJECT

private slots:
    void wrap_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("wrapped");
        // Text already within the columns comes back unchanged, trailing newline included.
        QTest::newRow("fits") << "rqv5flash: stopping\n" << 50 << "rqv5flash: stopping\n";
        // "rqv5flash: the log /dev/full" is 28 columns, and adding " could" would make 34, so the
        // break falls there; the second line stops at 28 columns for the same reason.
        QTest::newRow("between words, never inside one")
            << "rqv5flash: the log /dev/full could not be written; no new radio is started\n"
            << 30 << "rqv5flash: the log /dev/full\ncould not be written; no new\nradio is started\n";
        // Continuation lines take the same four spaces. "    it back to try again" would fill all
        // 24 columns, yet the expected text breaks before "again", so a line using the full width
        // is not kept.
        QTest::newRow("an indent is kept") << "    take it off and put it back to try again" << 24
                                           << "    take it off and put\n    it back to try\n    again";
        // A word wider than the line goes on a line of its own, uncut, even past the width.
        QTest::newRow("a word longer than the line stays whole")
            << "cable /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ1-if00-port0" << 30
            << "cable\n/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ1-if00-port0";
        // Japanese: two columns a character, a break between any two of them
        // but never before closing punctuation, and no blank where the parser
        // broke a line between two of them.
        QTest::newRow("Japanese, two columns a character")
            << QString::fromUtf8("無線機を外して載せ直してください。") << 21
            << QString::fromUtf8("無線機を外して載せ直\nしてください。");
        // Twelve characters fill 24 columns. "い" alone would fit at 26, but "。" would then start
        // the next line, so both move down.
        QTest::newRow("Japanese, no line starts with a full stop")
            << QString::fromUtf8("ケーブルを確かめてください。") << 27
            << QString::fromUtf8("ケーブルを確かめてくださ\nい。");
        // The newline and indent of the input mark a continuation. Joined without a blank between
        // the Japanese characters, the text is 10 + 26 × 2 = 62 columns, within 80, so it stays on
        // one line.
        QTest::newRow("Japanese, a continued option joined without a blank")
            << QString::fromUtf8("  --json  結果を出力します。進み具合は\n          標準エラー出力に出ます。")
            << 80 << QString::fromUtf8("  --json  結果を出力します。進み具合は標準エラー出力に出ます。");
    }

    void wrap() {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QString, wrapped);
        QCOMPARE(wrapText(text, columns), wrapped);
    }

    void elide_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        // A name exactly as long as the width is kept whole.
        QTest::newRow("fits") << "USB 1.4.2" << 9 << "USB 1.4.2";
        // Sixteen columns hold five characters from the start, the ellipsis and ten from the end:
        // "FTDI_", "…", "T_A10K3ZQ1".
        QTest::newRow("the middle goes, the end stays longest")
            << "FTDI_FT232R_USB_UART_A10K3ZQ1" << 16 << QStringLiteral("FTDI_\u2026T_A10K3ZQ1");
    }

    void elide() {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QCOMPARE(elideMiddle(name, width), shown);
        // Also checks that each expected text is itself within the width.
        QVERIFY(shown.size() <= width);
    }

    void shortName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        // A port followed by its socket in parentheses is named by the socket.
        QTest::newRow("port with its socket") << "/dev/ttyUSB0 (USB 1.4.2)"
                                              << "USB 1.4.2";
        QTest::newRow("socket") << "USB 1.4.2"
                                << "USB 1.4.2";
        // A by-id link is named by the serial number between "UART_" and "-if00".
        QTest::newRow("by-id link") << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ1-if00-port0"
                                    << "A10K3ZQ1";
        // A by-path link's "usb-0:1.4.2" becomes the socket name "USB 1.4.2".
        QTest::newRow("by-path link") << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4.2:1.0-port0"
                                      << "USB 1.4.2";
        // A plain device loses its "/dev/" prefix, and the rest, slashes included, is kept.
        QTest::newRow("device") << "/dev/ttyUSB0"
                                << "ttyUSB0";
        QTest::newRow("pseudo-terminal") << "/dev/pts/4"
                                         << "pts/4";
        QTest::newRow("COM") << "COM3"
                             << "COM3";
    }

    void shortName() {
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QCOMPARE(cableShortName(name), shortName);
    }

    // Each cable's line starts with its name cut in its middle to the layout's
    // width, never below what tells it from the others; its state follows.
    // What comes after the state (the progress) gives way to the window first.
    void namesStayApart_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("shown"); // each line's name as laid out
        const QStringList sockets{"USB 1.4.2", "USB 1.4.3", "USB 1.4.10", "USB 2.1", "A10KL8M1", "A10QX8M1"};
        QTest::newRow("sockets and serial numbers, 50 columns")
            << sockets << 50 << QStringList{"USB 1.4.2", "USB 1.4.3", "USB 1.4.10", "USB 2.1", "A10KL8M1", "A10QX8M1"};
        // At 30 columns the name width drops to 8: "USB 1.4.2" becomes "USB….4.2" and "USB 1.4.10"
        // becomes "USB…4.10", while "USB 2.1" (7) and the serials (8) stay whole.
        QTest::newRow("sockets and serial numbers, 30 columns")
            << sockets << 30
            << QStringList{QStringLiteral("USB\u2026.4.2"), QStringLiteral("USB\u2026.4.3"),
                           QStringLiteral("USB\u20264.10"), "USB 2.1", "A10KL8M1", "A10QX8M1"};
        // Cut to 8, both would read "USB…4.10", so the name width stays at their full 10.
        QTest::newRow("sockets alike but for their first number, 30 columns")
            << QStringList{"USB 1.4.10", "USB 2.4.10"} << 30 << QStringList{"USB 1.4.10", "USB 2.4.10"};
        QTest::newRow("serial numbers alike but for their middle, 30 columns")
            << QStringList{"FT4KL8XYZ12", "FT4QX8XYZ12"} << 30
            << QStringList{"FT4KL8XYZ12", "FT4QX8XYZ12"}; // cut at all, they would look alike
    }

    void namesStayApart() {
        QFETCH(QStringList, names);
        QFETCH(int, columns);
        QFETCH(QStringList, shown);
        QList<CableFacts> cables;
        for (const QString& name : names) {
            CableFacts cable;
            cable.name = name;
            // Every cable is mid-write at 45 %, so each row's state field should read "updating".
            cable.view.look = rqv5::CableLook::Updating;
            cable.view.state = rqv5::CableState::Updating;
            cable.view.percent = 45;
            cable.step = rqv5::UpdateStep::Write;
            cables << cable;
        }
        const LineLayout layout = layoutFor(cables, columns, false);
        for (qsizetype i = 0; i < cables.size(); ++i) {
            // Each cable's first row, cut to the window's columns.
            const QString row = visibleLeft(cableRows(cables[i], layout).first(), columns);
            QCOMPARE(row.left(layout.nameWidth).trimmed(), shown[i]);
            // Past the name column, the state is the third space-separated field.
            QCOMPARE(row.mid(layout.nameWidth).section(QLatin1Char(' '), 2, 2), QStringLiteral("updating"));
        }
    }

    // A colour is kept whole when the line is cut, and ended.
    void cutKeepsColour() {
        // Cut to 3 visible characters, the escape codes count for nothing and a reset follows the
        // cut text, so the colour ends with it. At 40 the whole line fits and is unchanged.
        const QString line = painted(QStringLiteral("failed"), Tone::Bad, true) + QStringLiteral("  0.5 s");
        QCOMPARE(visibleLeft(line, 3), QStringLiteral("\x1b[1;31mfai\x1b[0m"));
        QCOMPARE(visibleLeft(line, 40), line);
    }
};

QTEST_GUILESS_MAIN(CliOutputTest)
#include "tst_cli_output.moc"
