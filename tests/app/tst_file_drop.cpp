// The drop target: files dropped on it replace the memory image, with the
// hourglass during the load and the exact messages of a failed one; text drops
// are ignored, only the first file of a drop loads, and nothing loads while a
// procedure reads the image.
#include "app/file_load_message.h"
#include "radio_setup.h"
#include "srecord_writer.h"
#include "window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace rqv5;
using namespace rqv5::test;
using sim::Kind;

namespace {

// Two small firmwares: one crosses a row boundary, one lands in the boot block.
const QByteArray fixtureData = QByteArray::fromHex("0102030405060708");
constexpr std::uint32_t fixtureAddress = 0xD001C;
const QByteArray otherData = QByteArray::fromHex("A5A5");
constexpr std::uint32_t otherAddress = 0xFF000;

QByteArray sRecordFile(std::uint32_t address, const QByteArray& data) {
    return "S00600004844521B\r\n" + s2Record(address, data) + "\r\nS804000000FB\r\n";
}

// The image a file of `data` at `address` must leave, built by hand.
MemoryImage imageOf(std::uint32_t address, const QByteArray& data) {
    MemoryImage image;
    for (int i = 0; i < data.size(); ++i) {
        const std::uint32_t a = address + std::uint32_t(i);
        image.ImageData(a / 16, a % 16) = std::uint8_t(data[i]);
        image.RowHasData(a / 16) = MemoryImage::True;
    }
    return image;
}

struct DropResult {
    bool entered = false;
    bool dropped = false;
};

// A drag that enters the box and is let go on it, as the window system delivers it.
DropResult dropOn(QWidget* target, const QMimeData& mime) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

std::unique_ptr<QMimeData> filesMime(const QStringList& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// The window's pointer at every change, and whether the image had been replaced
// by then.
class PointerLog : public QObject {
public:
    explicit PointerLog(frmMain& window) : window_(window), before_(window.image) {
        window.installEventFilter(this);
    }

    struct Change {
        Qt::CursorShape shape;
        bool imageReplaced;
    };
    QList<Change> changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::CursorChange)
            changes.append({window_.cursor().shape(), !(window_.image == before_)});
        return false;
    }

private:
    frmMain& window_;
    const MemoryImage before_;
};

} // namespace

class FileDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        write("fixture.mot", sRecordFile(fixtureAddress, fixtureData));
        write("other.mot", sRecordFile(otherAddress, otherData));
        write("noextension", sRecordFile(fixtureAddress, fixtureData));
        // A blank third line.
        write("blank.s19",
              "S00600004844521B\n" + s2Record(fixtureAddress, fixtureData) + "\n\nS804000000FB\n");
        // A type-1 record that carries data: its address lies outside the image.
        write("s1data.mot", "S00600004844521B\nS1051000AABB85\n");
        // An end record, then a data record at offset 0 without an address record.
        write("nobase.hex", ":00000001FF\n:0400000001020304F2\n");
        write("linear.HEX", ":020000040000FA\n:0400000001020304F2\n");
        // S-records under a name that chooses Intel HEX.
        write("srecords.hex", sRecordFile(fixtureAddress, fixtureData));
        // Files that must never replace the firmware: empty, nothing but an end
        // record, one digit flipped, and cut short before the end record.
        write("empty.mot", "");
        write("endonly.hex", ":00000001FF\n");
        QByteArray flipped = s2Record(fixtureAddress, fixtureData);
        flipped[12] = flipped[12] == '0' ? '1' : '0';
        write("flipped.mot", "S00600004844521B\n" + flipped + "\nS804000000FB\n");
        write("cut.mot", "S00600004844521B\n" + s2Record(fixtureAddress, fixtureData) + "\n");
    }

    void drop_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text"); // the message, empty when the file loads
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");

        const int warning = int(MessageIcon::Warning), error = int(MessageIcon::Error);
        QTest::newRow("S-records") << "fixture.mot" << QString() << QString() << 0;
        QTest::newRow("S-records, no extension") << "noextension" << QString() << QString() << 0;
        QTest::newRow("rejected S-record line") << "blank.s19"
                                                << "Error Code = 9 ; line number = 3"
                                                << "Error" << warning;
        QTest::newRow("rejected HEX line") << "nobase.hex"
                                           << "Error Code = 5 ; line number = 2"
                                           << "Error" << warning;
        QTest::newRow("HEX data below the image") << "linear.HEX"
                                                  << "Error Code = 5 ; line number = 2"
                                                  << "Error" << warning;
        QTest::newRow("S-records named .hex") << "srecords.hex"
                                              << "Error Code = 9 ; line number = 1"
                                              << "Error" << warning;
        QTest::newRow("S-record data outside the image") << "s1data.mot"
                                                         << "File Open Error"
                                                         << "ERROR" << error;
        QTest::newRow("empty file") << "empty.mot"
                                    << "Error Code = 14 ; line number = 1"
                                    << "Error" << warning;
        QTest::newRow("HEX end record only") << "endonly.hex"
                                             << "Error Code = 15 ; line number = 1"
                                             << "Error" << warning;
        QTest::newRow("one digit flipped") << "flipped.mot"
                                           << "Error Code = 12 ; line number = 2"
                                           << "Error" << warning;
        QTest::newRow("cut before the end record") << "cut.mot"
                                                   << "Error Code = 14 ; line number = 3"
                                                   << "Error" << warning;
        QTest::newRow("missing file") << "missing.mot"
                                      << "File Open Error"
                                      << "ERROR" << error;
    }

    void drop() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        const bool loads = text.isEmpty();
        const QString path = dir_.filePath(file);

        WindowFixture f;
        frmMain& w = *f.window;
        const MemoryImage before = w.image;
        PointerLog pointer(w);

        const DropResult r = dropOn(w.Text3, *filesMime({path}));

        QVERIFY(r.entered);
        QVERIFY(r.dropped);
        QCOMPARE(w.Text3->text(), path);
        if (loads) {
            QVERIFY(f.messages.isEmpty());
            QVERIFY(w.image == imageOf(fixtureAddress, fixtureData));
        } else {
            QCOMPARE(f.messages.size(), 1);
            QCOMPARE(f.messages[0].text, text);
            QCOMPARE(f.messages[0].title, title);
            QCOMPARE(int(f.messages[0].icon), icon);
            // A failed load leaves the firmware that was there, flags included.
            QVERIFY(w.image == before);
        }

        // The hourglass is up before the image changes and down after the load,
        // and for a file that was read it stays up while the box is open.
        QVERIFY(pointer.changes.size() >= 2);
        QCOMPARE(pointer.changes.first().shape, Qt::WaitCursor);
        QVERIFY(!pointer.changes.first().imageReplaced);
        QCOMPARE(pointer.changes.last().shape, Qt::ArrowCursor);
        QCOMPARE(pointer.changes.last().imageReplaced, loads);
        if (!loads && file != QLatin1String("missing.mot"))
            QVERIFY(f.messages[0].hourglass);
        QVERIFY(!w.hourglass());
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }

    // The box for each outcome, whatever the file was: no box for a load that
    // succeeded, the code and line of a rejected line, "File Open Error" otherwise.
    void boxTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        const int loaded = int(FileLoadOutcome::Kind::Loaded);
        const int rejected = int(FileLoadOutcome::Kind::LineRejected);
        const int fileError = int(FileLoadOutcome::Kind::FileError);
        QTest::newRow("loaded") << loaded << 0 << 8023 << false << QString() << QString() << 0;
        QTest::newRow("line 1") << rejected << 9 << 1 << true << "Error Code = 9 ; line number = 1"
                                << "Error" << int(MessageIcon::Warning);
        QTest::newRow("code 10, line 12345")
            << rejected << 10 << 12345 << true << "Error Code = 10 ; line number = 12345"
            << "Error" << int(MessageIcon::Warning);
        QTest::newRow("file error") << fileError << 0 << 3 << true << "File Open Error"
                                    << "ERROR" << int(MessageIcon::Error);
    }

    void boxTexts() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(int, line);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, icon);
        FileLoadOutcome outcome;
        outcome.kind = FileLoadOutcome::Kind(kind);
        outcome.code = LoadCode(code);
        outcome.lineNumber = line;
        const std::optional<FileLoadMessage> message = fileLoadMessage(outcome);
        QCOMPARE(message.has_value(), shown);
        if (!message)
            return;
        QCOMPARE(message->text, text);
        QCOMPARE(message->title, title);
        QCOMPARE(int(message->icon), icon);
    }

    void onlyTheFirstFileLoads() {
        WindowFixture f;
        const QStringList files = {dir_.filePath("fixture.mot"), dir_.filePath("other.mot"),
                                   dir_.filePath("missing.mot")};
        const DropResult r = dropOn(f.window->Text3, *filesMime(files));
        QVERIFY(r.dropped);
        QCOMPARE(f.window->Text3->text(), files.first());
        QVERIFY(f.window->image == imageOf(fixtureAddress, fixtureData));
        QVERIFY(f.messages.isEmpty());
    }

    void dropsWithoutFilesAreIgnored_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain text") << "text";
        QTest::newRow("text naming a file") << "path";
        QTest::newRow("remote address") << "remote";
        QTest::newRow("empty drop") << "empty";
    }

    void dropsWithoutFilesAreIgnored() {
        QFETCH(QString, kind);
        QMimeData mime;
        if (kind == QLatin1String("text"))
            mime.setText(QStringLiteral("S2080FFFFC00F00F00EE"));
        else if (kind == QLatin1String("path"))
            mime.setText(dir_.filePath("fixture.mot"));
        else if (kind == QLatin1String("remote"))
            mime.setUrls({QUrl(QStringLiteral("http://radio.invalid/fixture.mot"))});

        WindowFixture f;
        frmMain& w = *f.window;
        const MemoryImage before = w.image;
        PointerLog pointer(w);
        const DropResult r = dropOn(w.Text3, mime);
        w.Text3_OLEDragDrop({});

        QVERIFY(!r.entered);
        QVERIFY(!r.dropped);
        QCOMPARE(w.Text3->text(), QString());
        QVERIFY(w.image == before);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(pointer.changes.isEmpty());
    }

    void noLoadWhileAProcedureRuns_data() {
        QTest::addColumn<bool>("byEvents");
        QTest::newRow("dropped on the box") << true;
        QTest::newRow("handler called") << false;
    }

    void noLoadWhileAProcedureRuns() {
        QFETCH(bool, byEvents);
        WindowFixture f(pacedRadio());
        frmMain& w = *f.window;
        const MemoryImage firmware = w.image;
        const QString path = dir_.filePath("other.mot");

        // In the middle of the write.
        bool dropped = true, running = false;
        f.sim.clock().at(30000, [&] {
            running = w.operationRunning() && f.radio().count(Kind::PG) > 0;
            if (byEvents) {
                const DropResult r = dropOn(w.Text3, *filesMime({path}));
                dropped = r.entered || r.dropped;
            } else {
                w.Text3_OLEDragDrop({path});
                dropped = false;
            }
        });
        w.cmdStart->click();

        QVERIFY(running);
        QVERIFY(!dropped);
        QCOMPARE(f.texts(), QStringList{"Completed."});
        QCOMPARE(w.Text3->text(), QString());
        QVERIFY(w.image == firmware);
        // The radio got the firmware, not a mix of it and the dropped file.
        for (std::uint32_t a = 0xC0000; a < 0xFF000; ++a)
            if (f.radio().flashAt(a) != std::uint8_t(firmware.at(a)))
                QFAIL(qPrintable(QStringLiteral("flash at %1 differs from the image").arg(a, 0, 16)));

        // Once the update is over, the same drop loads.
        QVERIFY(dropOn(w.Text3, *filesMime({path})).dropped);
        QVERIFY(w.image == imageOf(otherAddress, otherData));
    }

    void failedDropKeepsALoadedFile() {
        WindowFixture f;
        frmMain& w = *f.window;
        w.Text3_OLEDragDrop({dir_.filePath("other.mot")});
        const MemoryImage loaded = imageOf(otherAddress, otherData);
        QVERIFY(w.image == loaded);
        for (const char* bad : {"blank.s19", "s1data.mot", "missing.mot", "nobase.hex"})
            w.Text3_OLEDragDrop({dir_.filePath(QLatin1String(bad))});
        QCOMPARE(f.messages.size(), 4);
        QVERIFY(w.image == loaded);
    }

private:
    void write(const char* name, const QByteArray& content) {
        QFile file(dir_.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    QTemporaryDir dir_;
};

QTEST_MAIN(FileDropTest)
#include "tst_file_drop.moc"
