// The command line's front and `rqv5flash info`, run as a user runs them: the
// program itself, without a display, its output, diagnostics and exit status.
#include "cli_program.h"
#include "skip_outside_ci.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using rqv5::test::runProgram;
using Run = rqv5::test::ProgramRun;

namespace {

// Reads the built-in firmware's S-record text from the source tree. An empty array stands for
// "could not open", and initTestCase turns that into a failure before any slot uses it.
QByteArray firmwareText() {
    QFile file(QStringLiteral(RQV5_SOURCE_DIR "/image/firmware/rqv5.mot"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zlib's CRC-32, bit by bit, as an independent reading of the figure.
quint32 plainCrc32(const QByteArray& bytes) {
    // Reflected CRC-32. The register starts at all ones, and each byte is XORed into its low bits.
    // Eight shifts follow, XORing 0xEDB88320 whenever the bit shifted out is 1. For the bytes
    // "123456789" the result is cbf43926.
    quint32 crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    // The final complement is part of the standard figure; without it the value would not match
    // the program's crc32.
    return ~crc;
}

} // namespace

// Every slot runs the real program as a separate process. dir_ lives for the whole test case, so a
// file written under a fixed name such as in.mot or fw.mot is overwritten by each later row that
// writes the same name.
class CliInfoTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Returns the full path, or an empty string when the file cannot be opened or fewer bytes than
    // given were written. Callers check for the empty string with QVERIFY.
    QString write(const QString& name, const QByteArray& content) {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return file.fileName();
    }

    // Rewrites in.mot from the built-in firmware on every call, then converts it with objcopy
    // reading S-records. The target path comes back only if objcopy started, finished within 30
    // seconds and exited with 0; otherwise the result is an empty string, which is also what a
    // missing objcopy gives.
    QString objcopy(const QString& name, const QStringList& options) {
        const QString source = write(QStringLiteral("in.mot"), firmwareText());
        const QString target = dir_.filePath(name);
        QProcess p;
        // The input format comes first, then the row's output options, then the input and output
        // files.
        p.start(QStringLiteral("objcopy"), QStringList{"-I", "srec"} + options + QStringList{source, target});
        return p.waitForFinished(30000) && p.exitCode() == 0 ? target : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Every other slot reads this firmware, so an unreadable source fails here once instead of
        // in each row.
        QVERIFY(!firmwareText().isEmpty());
    }

    // out and err are substrings. An empty QByteArray is contained in any output, so an empty
    // column leaves that stream to the emptiness check in front.
    void front_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out"); // a part of standard output
        QTest::addColumn<QByteArray>("err"); // a part of standard error
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("rqv5flash 5.0.0\n")
                                   << QByteArray();
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("info") << QByteArray();
        QTest::newRow("info --help") << QStringList{"info", "--help"} << 0
                                     << QByteArray("Usage: rqv5flash info [--image FILE] [--json]")
                                     << QByteArray();
        QTest::newRow("help info") << QStringList{"help", "info"} << 0 << QByteArray("--image")
                                   << QByteArray();
        // Usage errors exit with status 2, and so does a missing image file in the last row.
        QTest::newRow("unknown command")
            << QStringList{"flash"} << 2 << QByteArray() << QByteArray("unknown command 'flash'");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QByteArray()
                                        << QByteArray("unknown option '--frobnicate'");
        // Inside info the message differs from the top-level one: it has a capital U and names the
        // option without its dashes.
        QTest::newRow("unknown option of info")
            << QStringList{"info", "--all"} << 2 << QByteArray() << QByteArray("Unknown option 'all'");
        QTest::newRow("info takes no argument")
            << QStringList{"info", "extra"} << 2 << QByteArray() << QByteArray("info takes no arguments");
        QTest::newRow("--image without a file") << QStringList{"info", "--image"} << 2 << QByteArray()
                                                << QByteArray("Missing value after '--image'");
        QTest::newRow("missing image file")
            << QStringList{"info", "--image", "/nonexistent/fw.mot"} << 2 << QByteArray()
            << QByteArray("/nonexistent/fw.mot: no such file");
    }

    void front() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const Run run = runProgram(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.contains(out), run.out.constData());
        QVERIFY2(run.err.contains(err), run.err.constData());
        // One stream must stay empty: on failure nothing reaches standard output, and on success
        // nothing reaches standard error.
        if (status != 0)
            QVERIFY(run.out.isEmpty()); // a failure prints no result
        else
            QVERIFY(run.err.isEmpty());
    }

    // The built-in firmware and the files objcopy makes of it describe the same
    // image; the CRC-32 is that of the flash as objcopy lays it out.
    void sameFigures_data() {
        QTest::addColumn<QStringList>("options");
        // No options means the row checks the built-in image, run without --image.
        QTest::newRow("built-in") << QStringList();
        QTest::newRow("objcopy Intel HEX") << QStringList{"-O", "ihex"};
        QTest::newRow("objcopy S-records of 32 bytes") << QStringList{"-O", "srec", "--srec-len=32"};
        QTest::newRow("objcopy S3 records") << QStringList{"-O", "srec", "--srec-forceS3"};
    }

    void sameFigures() {
        QFETCH(QStringList, options);
        QStringList arguments{"info", "--json"};
        if (!options.isEmpty()) {
            // The name follows the format because the program checks the extension against the
            // content; refusedFiles shows S-records named .hex being refused.
            const QString file = objcopy(
                options.contains("ihex") ? QStringLiteral("fw.hex") : QStringLiteral("fw.mot"), options);
            QVERIFY(!file.isEmpty());
            arguments << "--image" << file;
        }
        const Run run = runProgram(arguments);
        QCOMPARE(run.status, 0);
        const QJsonObject info = QJsonDocument::fromJson(run.out).object();

        // The reference flash. objcopy lays the S-records out as raw bytes from the lowest address
        // and fills the gaps between records with 0xFF. Unwritten areas therefore count as erased
        // flash in both the CRC and the sum.
        const QString binary = objcopy(QStringLiteral("fw.bin"), {"-O", "binary", "--gap-fill=0xff"});
        QFile bin(binary);
        QVERIFY(bin.open(QIODevice::ReadOnly));
        QByteArray flash = bin.readAll();
        // 0x100000 - 0xC0000 = 0x40000 bytes, or 262144. A shorter file would mean the image does
        // not reach the top address.
        QCOMPARE(flash.size(), 0x40000); // the firmware spans 0xC0000..0xFFFFF
        // The program prints the CRC as eight lowercase hex digits. QString::number drops leading
        // zeros, so rightJustified restores them; for example 0x1234 becomes "00001234".
        QCOMPARE(info.value("crc32").toString(),
                 QString::number(plainCrc32(flash), 16).rightJustified(8, QLatin1Char('0')));
        // textSummary gives 16384 rows over 0x40000 bytes, so a row is 16 bytes. Likewise 253 of
        // 256 chunks makes a chunk 1024 bytes.
        QCOMPARE(info.value("rows_with_data").toInt(), 15921);
        QCOMPARE(info.value("chunks_with_data").toInt(), 253);
        // Summed as qint64 over every byte, the 0xFF fill included. The program gives this sum as
        // uppercase hex without padding.
        qint64 sum = 0;
        for (const char c : flash)
            sum += quint8(c);
        QCOMPARE(info.value("check_sum").toString(), QString::number(sum, 16).toUpper());
        // For a file, the source is the path given after --image, which is the last argument.
        QCOMPARE(info.value("source").toString(),
                 options.isEmpty() ? QStringLiteral("built-in") : arguments.last());
    }

    // The built-in firmware written by srec_cat (Debian's srecord) as Intel HEX with
    // records longer than a row has the built-in firmware's figures.
    void srecCatFigures_data() {
        QTest::addColumn<int>("recordBytes");
        QTest::newRow("32-byte records") << 32;
        QTest::newRow("64-byte records") << 64;
        QTest::newRow("255-byte records") << 255;
    }

    void srecCatFigures() {
        QFETCH(int, recordBytes);
        // srec_cat is looked up on PATH, and the macro is given the reason to report when it is
        // absent.
        if (QStandardPaths::findExecutable(QStringLiteral("srec_cat")).isEmpty())
            RQV5_SKIP_OUTSIDE_CI("srec_cat is not installed; scripts/setup installs Debian's srecord");
        const QString source = write(QStringLiteral("in.mot"), firmwareText());
        const QString file = dir_.filePath(QStringLiteral("srec-cat-%1.hex").arg(recordBytes));
        QProcess srecCat;
        // srec_cat reads the source as Motorola S-records and writes Intel HEX with recordBytes
        // data bytes per record. Every size here exceeds the 16-byte row, so records cross row
        // boundaries.
        srecCat.start(QStringLiteral("srec_cat"), {source, "-Motorola", "-o", file, "-Intel",
                                                   "-Output_Block_Size", QString::number(recordBytes)});
        QVERIFY2(srecCat.waitForFinished(30000), "srec_cat did not run");
        QVERIFY2(srecCat.exitCode() == 0, srecCat.readAllStandardError().constData());

        // The built-in run is the reference, so the file must match whatever the program says of
        // its own image. The fixed CRC checked below pins that figure too.
        const Run builtIn = runProgram({"info", "--json"});
        const Run fromFile = runProgram({"info", "--json", "--image", file});
        QCOMPARE(builtIn.status, 0);
        QVERIFY2(fromFile.status == 0, fromFile.err.constData());
        const QJsonObject expected = QJsonDocument::fromJson(builtIn.out).object();
        const QJsonObject info = QJsonDocument::fromJson(fromFile.out).object();
        QCOMPARE(info.value("crc32").toString(), expected.value("crc32").toString());
        QCOMPARE(info.value("crc32").toString(), QStringLiteral("a78b0327"));
        QCOMPARE(info.value("check_sum").toString(), expected.value("check_sum").toString());
        QCOMPARE(info.value("rows_with_data").toInt(), expected.value("rows_with_data").toInt());
        // The source of a file is its path exactly as passed.
        QCOMPARE(info.value("source").toString(), file);
    }

    void textSummary() {
        const Run run = runProgram({"info"});
        QCOMPARE(run.status, 0);
        // 253 of 256 chunks with data leaves three, which are exactly the three addresses listed
        // as skipped. Each is a multiple of 0x400, the 1024-byte chunk.
        for (const char* line : {"source:           built-in firmware (8023 S-record lines)\n",
                                 "rows with data:   15921 of 16384\n", "chunks with data: 253 of 256",
                                 "skipped chunks:   0xFE400 0xFE800 0xFF800\n", "  0xC0000..0xF7C4F\n",
                                 "crc32:            a78b0327"})
            QVERIFY2(run.out.contains(line), line);
    }

    // Files that must never reach a radio: refused with the line on standard
    // error, exit status 2, nothing on standard output.
    void refusedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("err");
        const QByteArray firmware = firmwareText();
        QByteArray flipped = firmware;
        // The search starts at byte 5000, and 20 bytes after the newline is past "S2", the two
        // count digits and the six address digits of an S2 record.
        const int at = flipped.indexOf("\nS2", 5000) + 20; // a data digit of some line
        // Swapping between '0' and '1' keeps a valid hex digit, so only the record's checksum can
        // reveal the change.
        flipped[at] = flipped[at] == '0' ? '1' : '0';
        // The 1-based line number of the changed digit is the count of newlines before it plus
        // one; the message must name that line.
        const int line = firmware.left(at).count('\n') + 1;
        QTest::newRow("empty file") << "empty.mot" << QByteArray()
                                    << QByteArray("line 1: the file is empty (code 14)\n");
        QTest::newRow("only blank lines and a byte-order mark")
            << "blank.hex" << QByteArray("\xEF\xBB\xBF\r\n  \r\n")
            << QByteArray("line 1: the file is empty (code 9)\n");
        QTest::newRow("S-records named .hex")
            << "fw.hex" << firmware
            << QByteArray("line 1: the line does not begin with ':' (code 9); the file holds S-records: "
                          "name it without .hex\n");
        QTest::newRow("Intel HEX named .mot")
            << "fw.mot" << QByteArray(":02000004000CEE\n:0100000001FE\n:00000001FF\n")
            << QByteArray("line 1: the line does not begin with 'S' (code 9); the file holds Intel HEX: "
                          "name it with .hex\n");
        QTest::newRow("HEX of only the end record")
            << "end.hex" << QByteArray(":00000001FF\n") << QByteArray("line 1: the file holds no data");
        QTest::newRow("one corrupted digit")
            << "flip.mot" << flipped << QByteArray("line ") + QByteArray::number(line) + ": the checksum";
        // Keeps everything up to and including the newline before an S2 record past offset 200000.
        // The rest is dropped, and the end record with it.
        QTest::newRow("last lines cut") << "cut.mot" << firmware.left(firmware.indexOf("\nS2", 200000) + 1)
                                        << QByteArray("does not end with an end record");
    }

    // Each row writes under its own name, because the message is checked against the extension.
    // The message must also contain the path.
    void refusedFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, err);
        const QString path = write(name, content);
        QVERIFY(!path.isEmpty());
        const Run run = runProgram({"info", "--image", path});
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(err), run.err.constData());
        QVERIFY(run.err.contains(path.toUtf8()));
    }
};

// Builds a main with no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(CliInfoTest)
#include "tst_cli_info.moc"
