/*
 * Tests whole-file loading. LoadImageFile picks the S-record or Intel HEX parser from the path's
 * ending, reads the file line by line and returns a FileLoadOutcome with a kind, a code, a line
 * number and an explanation, while CheckHexLine checks one HEX line against a running base. Most
 * tests start from previousImage, so a successful load must replace the image outright and a
 * refused one must leave it equal to the starting copy. writeFile puts files into the test
 * object's temporary directory, and ScriptedDevice feeds LoadImageStream small chunks, a read
 * failure or a stream without end. Files made by objcopy and srec_cat must load to exactly the
 * embedded firmware image.
 */
#include "embedded_text.h"
#include "hex_record.h"
#include "image/embedded_image.h"
#include "image/image_file.h"
#include "image/intel_hex_file.h"
#include "image/srecord.h"
#include "skip_outside_ci.h"
#include "srecord_writer.h"
#include "unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>

using namespace rqv5;
using rqv5::test::s2Record;

using Kind = FileLoadOutcome::Kind;
// Flash address -> byte expected there.
using ByteMap = QMap<int, int>;

using rqv5::test::hexRecord;

namespace {

// Builds a type-02 record whose two data bytes are the segment, high byte first: 0xC000 becomes
// the bytes C0 00, and a short value is padded to four digits, so 0x000F becomes 00 0F. The tests
// expect the segment times 16 as the base, so 0xC000 gives 0xC0000.
QByteArray segmentBase(quint16 segment) {
    return hexRecord(0x02, 0, QByteArray::fromHex(QByteArray::number(segment, 16).rightJustified(4, '0')));
}

// Builds a type-04 record the same way; the tests expect the upper value shifted left 16 bits as
// the base, so 0x000F gives 0xF0000.
QByteArray linearBase(quint16 upper) {
    return hexRecord(0x04, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

// Any S-record type with a correct count and checksum, with the address width
// its type has (S0, S1, S5 and S9: 2 bytes; S2, S6, S8: 3; S3, S7: 4).
QByteArray sRecordOf(int type, quint32 address, const QByteArray& data = {}) {
    // Indexed by the type digit, so type must be 0 to 9; S4 is given no address bytes.
    static constexpr int addressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return rqv5::test::sRecord(char('0' + type), addressBytes[type], address, data);
}

// `n` data bytes 0x00, 0x01, ... (n up to 255, so none is 0xFF).
QByteArray run(int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(i));
    return bytes;
}

// The end record most tools write after S2 data.
const QByteArray sEnd = "S804000000FB\n";
// The Intel HEX end record, with its line end, appended to complete a file.
const QByteArray hexEnd = ":00000001FF\n";

// Counts the flagged rows. When a load over previousImage leaves only the rows its file writes,
// the old flags were cleared.
int flaggedRows(const MemoryImage& image) {
    int n = 0;
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row)
        n += image.RowHasData(row) == MemoryImage::True;
    return n;
}

// The image the program holds before a load: the firmware it carries, plus marks
// that no load of a test file produces, so "unchanged" never looks like "cleared".
MemoryImage previousImage() {
    MemoryImage image;
    // LoadEmbeddedImage fills the image from the firmware the program carries and needs a line
    // table with it; its code is not checked here.
    auto table = std::make_unique<ImageLineTable>();
    std::int16_t loadError = 0;
    LoadEmbeddedImage(image, *table, loadError);
    // After a successful load the tests expect 0xFF at 0xC8003, where 0x42 is put here. The extra
    // flags on rows 0xC800 and 0xE000 would show up in flaggedRows if a load merged instead of
    // replacing.
    image.ImageData(0xC800, 3) = 0x42;
    image.RowHasData(0xC800) = MemoryImage::True;
    image.RowHasData(0xE000) = MemoryImage::True;
    return image;
}

// A device that hands out its bytes at most `chunk` at a time, fails with a read
// error once `failAt` bytes are read (never when negative), and in endless mode
// repeats its bytes forever.
class ScriptedDevice : public QIODevice {
public:
    ScriptedDevice(QByteArray data, qint64 failAt, qint64 chunk, bool endless = false)
        : data_(std::move(data)), failAt_(failAt), chunk_(chunk), endless_(endless) {
        // Unbuffered, so each read the loader makes reaches readData and the chunk size really
        // limits every read.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Reports itself as sequential, as a pipe would.
    bool isSequential() const override { return true; }
    // Counts each readData call that does not fail, including one that returns 0 at the end.
    int reads = 0;

protected:
    qint64 readData(char* out, qint64 max) override {
        // Checked before any byte is handed out, so once pos_ reaches failAt_ this call and every
        // later one fails.
        if (failAt_ >= 0 && pos_ >= failAt_) {
            setErrorString(QStringLiteral("simulated read failure"));
            return -1;
        }
        ++reads;
        // Endless mode walks data_ by position modulo its size and never returns 0, so the stream
        // never ends; it needs data_ to be non-empty.
        if (endless_) {
            const qint64 n = std::min(max, chunk_);
            for (qint64 i = 0; i < n; ++i)
                out[i] = data_[(pos_ + i) % data_.size()];
            pos_ += n;
            return n;
        }
        // Returns 0 once data_ is used up, which marks the end of the stream.
        qint64 n = std::min({max, chunk_, data_.size() - pos_});
        // Stops a chunk short at failAt_, so every byte before it arrives and the following call
        // is the one that fails.
        if (failAt_ >= 0)
            n = std::min(n, failAt_ - pos_);
        std::memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    // Read-only: every write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 failAt_;
    qint64 chunk_;
    bool endless_;
    qint64 pos_ = 0;
};

QString fixture(const char* name) {
    // RQV5_SOURCE_DIR is a string literal joined to the rest of the path at compile time.
    return QStringLiteral(RQV5_SOURCE_DIR "/tests/image_file/fixtures/") + QLatin1String(name);
}

} // namespace

// One temporary directory serves all tests of the object. Rows that reuse a file name overwrite
// the earlier file, since writeFile truncates.
class TestImageFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Returns the path of a file that holds exactly content. The QFile is closed when the call
    // ends, so the bytes are written before the path is used. A file that cannot be opened ends
    // the whole run through qFatal.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(content);
        return path;
    }

private slots:
    // The directory is made together with the test object, so its validity is checked before any
    // test writes to it.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void parserFollowsThePathEnding_data();
    void parserFollowsThePathEnding();
    void sRecordFiles_data();
    void sRecordFiles();
    void sRecordFileStoresAcrossRows();
    void hexLineCodes_data();
    void hexLineCodes();
    void hexBasesPlaceData_data();
    void hexBasesPlaceData();
    void fileChecks_data();
    void fileChecks();
    void objcopyFirmwareFiles_data();
    void objcopyFirmwareFiles();
    void objcopyHexFixtureMatchesItsSRecords();
    void embeddedFirmwareAsHexMatchesSRecords();
    void lineEnds_data();
    void lineEnds();
    void longAndBinaryLines_data();
    void longAndBinaryLines();
    void failureLeavesImageUnchanged_data();
    void failureLeavesImageUnchanged();
    void explanations_data();
    void explanations();
    void srecCatHexFiles_data();
    void srecCatHexFiles();
};

// The same one-line file, ":00000001FF", loads with the HEX check and is refused by
// the S-record parser, so the outcome tells which parser ran.
void TestImageFile::parserFollowsThePathEnding_data() {
    // A path chooses Intel HEX when it ends in "hex" in any case, with or without a dot in front.
    // Every other ending, including ".hex.txt" and ".he", chooses S-records.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hex");
    QTest::newRow(".mot") << "a.mot" << false;
    QTest::newRow(".s19") << "a.s19" << false;
    QTest::newRow(".txt") << "a.txt" << false;
    QTest::newRow("no extension") << "firmware" << false;
    QTest::newRow(".hex.txt") << "a.hex.txt" << false;
    QTest::newRow(".he") << "a.he" << false;
    QTest::newRow(".hex") << "b.hex" << true;
    QTest::newRow(".HEX") << "B.HEX" << true;
    QTest::newRow(".Hex") << "c.Hex" << true;
    QTest::newRow("ends in hex without a dot") << "firmwarehex" << true;
    QTest::newRow("named just hex") << "hex" << true;
}

void TestImageFile::parserFollowsThePathEnding() {
    QFETCH(QString, name);
    QFETCH(bool, hex);
    const QString path = writeFile(name, ":00000001FF\n");
    QCOMPARE(imageFileFormatForPath(path), hex ? ImageFileFormat::IntelHex : ImageFileFormat::SRecord);
    MemoryImage image;
    std::int16_t loadError = -1;
    const auto outcome = LoadImageFile(path, image, loadError);
    if (hex) {
        // The HEX parser accepts the end record; the file is then refused as empty.
        QCOMPARE(outcome.kind, Kind::LineRejected);
        QCOMPARE(outcome.code, LoadCode::NoData);
        QCOMPARE(outcome.lineNumber, 1);
    } else {
        QCOMPARE(outcome.kind, Kind::LineRejected);
        QCOMPARE(outcome.code, LoadCode::NotARecord);
        QCOMPARE(outcome.lineNumber, 1);
    }
}

// Rows give the outcome's kind, its code, the line it names and, for a successful load, how many
// rows end flagged. A line that is no record (code 9) is refused at its line number. Bytes outside
// the image end as a file error with code 0 at the line that held them: a type-1 address, an S3
// address below 0xC0000 or a run past 0xFFFFF. The end record does not stop parsing, so lines
// after it are still checked.
void TestImageFile::sRecordFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("flagged");

    // Two bytes at 0xC0000 flag only row 0xC000, so each loaded row expects one flagged row; the
    // 0xFF bytes at 0xC0010 add none.
    const QByteArray data = s2Record(0xC0000, QByteArray::fromHex("0102")) + '\n';
    QTest::newRow("header, data, end") << "S0030000FC\n" + data + "S804000000FB\n"
                                       << Kind::Loaded << 0 << 3 << 1;
    QTest::newRow("S3 data, S7 end") << sRecordOf(3, 0xC0000, QByteArray::fromHex("0102")) + "\n" +
                                            sRecordOf(7, 0) + "\n"
                                     << Kind::Loaded << 0 << 2 << 1;
    QTest::newRow("S9 end, S5 count") << data + sRecordOf(5, 1) + "\n" + sRecordOf(9, 0) + "\n"
                                      << Kind::Loaded << 0 << 3 << 1;
    QTest::newRow("0xFF bytes beside data flag nothing")
        << data + s2Record(0xC0010, QByteArray::fromHex("FFFF")) + '\n' + sEnd << Kind::Loaded << 0 << 3 << 1;
    QTest::newRow("blank line") << data + "\n" + data << Kind::LineRejected << 9 << 2 << 0;
    QTest::newRow("lower-case s") << data + data + "s804000000FB\n" << Kind::LineRejected << 9 << 3 << 0;
    QTest::newRow("leading blank") << " " + data << Kind::LineRejected << 9 << 1 << 0;
    QTest::newRow("lines after the end record are parsed") << "S804000000FB\n" + data + "garbage\n"
                                                           << Kind::LineRejected << 9 << 3 << 0;
    QTest::newRow("type-1 data record")
        << sRecordOf(1, 0x1234, "\xAA") + "\n" + sEnd << Kind::FileError << 0 << 1 << 0;
    QTest::newRow("type-1 after good lines") << "S0030000FC\n" + data + sRecordOf(1, 0, "\xAA") + "\n"
                                             << Kind::FileError << 0 << 3 << 0;
    QTest::newRow("S3 below the image")
        << sRecordOf(3, 0xBFFFF, "\x01") + "\n" + sEnd << Kind::FileError << 0 << 1 << 0;
    QTest::newRow("runs past 0xFFFFF") << s2Record(0xFFFFF, QByteArray::fromHex("0102")) + '\n'
                                       << Kind::FileError << 0 << 1 << 0;
}

void TestImageFile::sRecordFiles() {
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(int, line);
    QFETCH(int, flagged);
    const MemoryImage before = previousImage();
    // A copy, so before keeps the starting state to compare with after a refused load.
    MemoryImage image = before;
    std::int16_t loadError = -1;
    const auto outcome = LoadImageFile(writeFile("s.mot", content), image, loadError);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(outcome.lineNumber, line);
    // The loadError out-parameter must carry the same code as the outcome.
    QCOMPARE(loadError, code);
    // One flagged row after loading over previousImage means the firmware's flags and the marks
    // are gone.
    if (kind == Kind::Loaded)
        QCOMPARE(flaggedRows(image), flagged);
    else
        QVERIFY(image == before);
}

// A record may start anywhere and run on into the next row.
void TestImageFile::sRecordFileStoresAcrossRows() {
    // Starts from previousImage, so the two-row count below also shows the earlier contents were
    // cleared; the record ends with CR LF, which is accepted.
    MemoryImage image = previousImage();
    std::int16_t loadError = -1;
    const auto path =
        writeFile("rows.s19", s2Record(0xC000F, QByteArray::fromHex("01020304")) + "\r\n" + sEnd);
    QCOMPARE(LoadImageFile(path, image, loadError).kind, Kind::Loaded);
    // 0xC000F is column 15 of row 0xC000, and the next three bytes open row 0xC001; the cells on
    // either side stay 0xFF.
    QCOMPARE(image.ImageData(0xC000, 15), 0x01);
    QCOMPARE(image.ImageData(0xC001, 0), 0x02);
    QCOMPARE(image.ImageData(0xC001, 2), 0x04);
    QCOMPARE(image.ImageData(0xC001, 3), 0xFF);
    QCOMPARE(image.ImageData(0xC000, 14), 0xFF);
    QCOMPARE(flaggedRows(image), 2);
    QCOMPARE(image.RowHasData(0xC000), MemoryImage::True);
    QCOMPARE(image.RowHasData(0xC001), MemoryImage::True);
}

// One line at a time against a given base. Codes 5..8 need a data record that got
// that far; code 6 cannot happen, since the column is a single hexadecimal digit.
void TestImageFile::hexLineCodes_data() {
    // Each row gives a line, the base before it, the code CheckHexLine must set, the base after
    // it, and whether any byte lands in a fresh image. Code 0 is accepted. Code 1 is a colon
    // alone, an end record with a trailing blank, or a data record with no bytes. Code 3 is a
    // length that disagrees with the count. Code 4 covers types 0x10 and 0xF0, and code 5 an
    // address outside the image. Code 8 is a failed checksum and code 9 a missing colon. Code 10
    // covers the listed types 06 to 0F, code 11 a base record of the wrong length, and code 16 a
    // run past offset 0xFFFF under the base given here.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<quint32>("baseBefore");
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("baseAfter");
    QTest::addColumn<bool>("stores");

    // c0 is the base 0xC0000, under which offset 0 is the image's first address.
    const quint32 c0 = 0xC0000;
    const QByteArray good = hexRecord(0x00, 0x0000, QByteArray::fromHex("0102"));

    QTest::newRow("end record") << QByteArray(":00000001FF") << 0u << 0 << 0u << false;
    QTest::newRow("9: empty line") << QByteArray() << c0 << 9 << c0 << false;
    QTest::newRow("9: S-record") << QByteArray("S0030000FC") << c0 << 9 << c0 << false;
    QTest::newRow("9: leading blank") << " " + good << c0 << 9 << c0 << false;
    QTest::newRow("1: colon only") << QByteArray(":") << c0 << 1 << c0 << false;
    QTest::newRow("0: end record in lower case") << QByteArray(":00000001ff") << c0 << 0 << c0 << false;
    QTest::newRow("1: end record and a blank") << QByteArray(":00000001FF ") << c0 << 1 << c0 << false;
    QTest::newRow("1: empty data record") << hexRecord(0x00, 0, {}) << c0 << 1 << c0 << false;
    // A data record holds as many bytes as its two count digits say, 1 to 255.
    QTest::newRow("0: 1 byte") << hexRecord(0x00, 0x0000, QByteArray::fromHex("01")) << c0 << 0 << c0 << true;
    QTest::newRow("0: 17 bytes") << hexRecord(0x00, 0x0000, run(17)) << c0 << 0 << c0 << true;
    QTest::newRow("0: 32 bytes") << hexRecord(0x00, 0x0000, run(32)) << c0 << 0 << c0 << true;
    QTest::newRow("0: 255 bytes") << hexRecord(0x00, 0x0000, run(255)) << c0 << 0 << c0 << true;
    // Offset 0xFF01 plus 254 reaches exactly 0xFFFF. Starting one higher, the last byte would sit
    // at offset 0x10000, and the whole record is refused with 16.
    QTest::newRow("0: 255 bytes, the last at offset 0xFFFF")
        << hexRecord(0x00, 0xFF01, run(255)) << c0 << 0 << c0 << true;
    QTest::newRow("16: 255 bytes, the last one past offset 0xFFFF")
        << hexRecord(0x00, 0xFF02, run(255)) << c0 << 16 << c0 << false;
    // Base 0xFFF00 plus offset 2 plus 254 puts the last byte at 0x100000, one past the image, so
    // the code is 5 and nothing is stored.
    QTest::newRow("5: 255 bytes, the last one past 0xFFFFF")
        << hexRecord(0x00, 0x0002, run(255)) << 0xFFF00u << 5 << 0xFFF00u << false;
    QByteArray badLongSum = hexRecord(0x00, 0x0000, run(255));
    // Data starts after the colon and eight header digits, so byte k's first digit is at index 9 +
    // 2k; this flips the high digit of byte 200.
    badLongSum[9 + 2 * 200] = badLongSum[9 + 2 * 200] == '0' ? '1' : '0';
    QTest::newRow("8: 255 bytes, one data digit flipped") << badLongSum << c0 << 8 << c0 << false;
    // The count claims 255 bytes while the line holds two, and the mismatch is reported as 3.
    QTest::newRow("3: count 0xFF, two bytes") << ":FF" + good.mid(3) << c0 << 3 << c0 << false;
    QTest::newRow("3: count 0x11, 16 bytes")
        << ":11" + hexRecord(0x00, 0, run(16)).mid(3) << c0 << 3 << c0 << false;
    QTest::newRow("3: one short") << good.chopped(1) << c0 << 3 << c0 << false;
    QTest::newRow("3: one long") << good + "0" << c0 << 3 << c0 << false;
    // CheckHexLine gets the line as it is, so a carriage return handed to it counts as one
    // character too many.
    QTest::newRow("3: carriage return kept") << good + "\r" << c0 << 3 << c0 << false;
    QTest::newRow("4: type 10") << hexRecord(0x10, 0, QByteArray::fromHex("0102")) << c0 << 4 << c0 << false;
    QTest::newRow("4: type F0") << hexRecord(0xF0, 0, QByteArray::fromHex("0102")) << c0 << 4 << c0 << false;
    // Types 06 to 0F are refused with 10, while 0x10 and 0xF0 give 4; lower-case digits name the
    // same type.
    for (int type : {0x06, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0F})
        QTest::addRow("10: type %02X", type)
            << hexRecord(type, 0, QByteArray::fromHex("0102")) << c0 << 10 << c0 << false;
    QTest::newRow("10: type 0a") << hexRecord(0x0A, 0, QByteArray::fromHex("0102")).toLower() << c0 << 10
                                 << c0 << false;
    // Type 01 with a data byte and types 03 and 05 are accepted but store nothing and keep the
    // base. Their checksums are still checked, as the code-8 rows below show.
    QTest::newRow("0: type 01 with data")
        << hexRecord(0x01, 0, QByteArray::fromHex("00")) << c0 << 0 << c0 << false;
    QTest::newRow("0: type 03") << hexRecord(0x03, 0, QByteArray::fromHex("C0000000")) << c0 << 0 << c0
                                << false;
    QTest::newRow("0: type 05") << hexRecord(0x05, 0, QByteArray::fromHex("000C0000")) << c0 << 0 << c0
                                << false;
    QByteArray badStart = hexRecord(0x05, 0, QByteArray::fromHex("000C0000"));
    badStart.back() = '0';
    QTest::newRow("8: type 05 checksum") << badStart << c0 << 8 << c0 << false;
    QByteArray badEnd = hexRecord(0x01, 0, QByteArray::fromHex("00"));
    badEnd.back() = '0';
    QTest::newRow("8: type 01 with data, checksum") << badEnd << c0 << 8 << c0 << false;
    // Type 02 sets the base to the segment times 16, so 0xC000 gives 0xC0000 and 0xFFFF gives
    // 0xFFFF0. Type 04 sets it to the upper value times 65536, so 0x000F gives 0xF0000 and 0x0000
    // gives 0.
    QTest::newRow("0: type 02 segment C000") << segmentBase(0xC000) << 0u << 0 << c0 << false;
    QTest::newRow("0: type 02 segment FFFF") << segmentBase(0xFFFF) << 0u << 0 << 0xFFFF0u << false;
    QTest::newRow("0: type 04 upper 000F") << linearBase(0x000F) << c0 << 0 << 0xF0000u << false;
    QTest::newRow("0: type 04 upper 0000") << linearBase(0x0000) << c0 << 0 << 0u << false;
    // A type-02 or type-04 record must carry exactly two data bytes; one or four gives 11 and
    // leaves the base alone.
    QTest::newRow("11: type 02 with one byte")
        << hexRecord(0x02, 0, QByteArray::fromHex("C0")) << 0u << 11 << 0u << false;
    QTest::newRow("11: type 04 with four bytes")
        << hexRecord(0x04, 0, QByteArray::fromHex("000C0000")) << 0u << 11 << 0u << false;
    // A refused base record leaves the previous base in place.
    QByteArray badBase = segmentBase(0xC000);
    badBase.back() = 'D';
    QTest::newRow("8: type 02 checksum") << badBase << 0u << 8 << 0u << false;
    // "0G" reads 0 leniently, so only the strict checksum tells these from good records.
    QByteArray strayBase = linearBase(0x0000);
    // Index 12 is the low digit of the second data byte, turning its "00" into "0G".
    strayBase[12] = 'G';
    QTest::newRow("8: type 04 with a stray character") << strayBase << c0 << 8 << c0 << false;
    // Base plus offset must fall within 0xC0000 to 0xFFFFF. 0 + 0xC000 = 0x0C000 and 0xB0000 +
    // 0xFFF0 = 0xBFFF0 lie below it, and 0x100000 + 0 and 0xFFFF0 + 0x10 reach one past it.
    // 0xFFFF0000 is not folded back into it.
    QTest::newRow("5: base 0") << hexRecord(0x00, 0xC000, QByteArray::fromHex("01")) << 0u << 5 << 0u
                               << false;
    QTest::newRow("5: row 0xBFFF") << hexRecord(0x00, 0xFFF0, QByteArray::fromHex("01")) << 0xB0000u << 5
                                   << 0xB0000u << false;
    QTest::newRow("5: 1 MB via linear base")
        << hexRecord(0x00, 0x0000, QByteArray::fromHex("01")) << 0x100000u << 5 << 0x100000u << false;
    QTest::newRow("5: 1 MB via segment base")
        << hexRecord(0x00, 0x0010, QByteArray::fromHex("01")) << 0xFFFF0u << 5 << 0xFFFF0u << false;
    QTest::newRow("5: far above") << hexRecord(0x00, 0x0000, QByteArray::fromHex("01")) << 0xFFFF0000u << 5
                                  << 0xFFFF0000u << false;
    // Crossing a row boundary is allowed; only the 16-bit offset and the ends of the image limit a
    // record.
    QTest::newRow("0: column 1, 16 bytes run into the next row")
        << hexRecord(0x00, 0x0001, QByteArray(16, 0x11)) << c0 << 0 << c0 << true;
    QTest::newRow("0: column 15, 2 bytes run into the next row")
        << hexRecord(0x00, 0x000F, QByteArray::fromHex("0102")) << c0 << 0 << c0 << true;
    // 0xFFF8 + 15 = 0x10007 passes offset 0xFFFF and gives 16, while 0xFFFE + 1 = 0xFFFF stays
    // inside. Under base 0xFFFF0, offset 0x0008 + 15 is far below 0xFFFF, but the address 0xFFFF0
    // + 0x17 = 0x100007 lies past the image, so that row gives 5.
    QTest::newRow("16: runs past offset 0xFFFF")
        << hexRecord(0x00, 0xFFF8, QByteArray(16, 0x11)) << c0 << 16 << c0 << false;
    QTest::newRow("16: last byte one past 0xFFFF")
        << hexRecord(0x00, 0xFFFF, QByteArray::fromHex("0102")) << c0 << 16 << c0 << false;
    QTest::newRow("0: last byte at offset 0xFFFF")
        << hexRecord(0x00, 0xFFFE, QByteArray::fromHex("0102")) << c0 << 0 << c0 << true;
    QTest::newRow("5: runs past 0xFFFFF")
        << hexRecord(0x00, 0x0008, QByteArray(16, 0x11)) << 0xFFFF0u << 5 << 0xFFFF0u << false;
    QByteArray badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    QTest::newRow("8: data checksum") << badSum << c0 << 8 << c0 << false;
    QByteArray strayData = hexRecord(0x00, 0x0000, QByteArray::fromHex("0002"));
    // Index 10 is the low digit of the first data byte, making its "00" read "0G".
    strayData[10] = 'G';
    QTest::newRow("8: data with a stray character") << strayData << c0 << 8 << c0 << false;
    QTest::newRow("0: data at 0xC0000") << good << c0 << 0 << c0 << true;
    QTest::newRow("0: data in lower case") << good.toLower() << c0 << 0 << c0 << true;
    QTest::newRow("0: column 15, 1 byte")
        << hexRecord(0x00, 0x000F, QByteArray::fromHex("01")) << c0 << 0 << c0 << true;
    // 0xF0000 + 0xFFF0 fills the last row, 0xFFFF0 to 0xFFFFF.
    QTest::newRow("0: full last row")
        << hexRecord(0x00, 0xFFF0, QByteArray(16, 0x22)) << 0xF0000u << 0 << 0xF0000u << true;
}

void TestImageFile::hexLineCodes() {
    QFETCH(QByteArray, line);
    QFETCH(quint32, baseBefore);
    QFETCH(int, code);
    QFETCH(quint32, baseAfter);
    QFETCH(bool, stores);
    MemoryImage image;
    // HexBase is given only its address here.
    HexBase base{baseBefore};
    std::int16_t loadError = -1;
    // The line is passed with its length, so trailing characters, or none at all, reach the
    // checker unchanged.
    CheckHexLine(image, base, std::string_view(line.constData(), size_t(line.size())), loadError);
    QCOMPARE(loadError, code);
    QCOMPARE(base.address, baseAfter);
    // The image changes only for rows that store, so every refused line is checked in full before
    // any byte is written.
    QCOMPARE(image == MemoryImage(), !stores);
}

// Whole HEX files: where data records land under 02 and 04 bases, and which rows
// they flag. `bytes` maps flash addresses to the values expected there; every row
// flagged is listed in `rows`.
void TestImageFile::hexBasesPlaceData_data() {
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<ByteMap>("bytes");
    QTest::addColumn<QList<int>>("rows");

    // 0xC000 * 16 + 0x1234 = 0xC1234; the bytes on either side stay 0xFF.
    QTest::newRow("segment base")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x1234, QByteArray::fromHex("AABB")),
                          ":00000001FF"}
        << ByteMap{{0xC1233, 0xFF}, {0xC1234, 0xAA}, {0xC1235, 0xBB}, {0xC1236, 0xFF}} << QList<int>{0xC123};
    // A segment need not be a multiple of 0x1000: 0xC123 * 16 + 4 = 0xC1234.
    QTest::newRow("segment base not on 64 KB")
        << QByteArrayList{segmentBase(0xC123), hexRecord(0x00, 0x0004, QByteArray::fromHex("77"))}
        << ByteMap{{0xC1234, 0x77}} << QList<int>{0xC123};
    // 0xF0000 + 0xFFF0 = 0xFFFF0. The last data byte, itself 0xFF, fills 0xFFFFF, and the other
    // bytes flag the row.
    QTest::newRow("linear base")
        << QByteArrayList{linearBase(0x000F),
                          hexRecord(0x00, 0xFFF0, QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"))}
        << ByteMap{{0xFFFF0, 0x00}, {0xFFFF7, 0x77}, {0xFFFFF, 0xFF}} << QList<int>{0xFFFF};
    // Each base applies only to the records after it, giving 0xC0000, 0xD0010 and 0xEFFFF. 0xC0010
    // is never written and stays 0xFF.
    QTest::newRow("base changes between records")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x0000, QByteArray::fromHex("01")),
                          linearBase(0x000D),  hexRecord(0x00, 0x0010, QByteArray::fromHex("02")),
                          segmentBase(0xE000), hexRecord(0x00, 0xFFFF, QByteArray::fromHex("03"))}
        << ByteMap{{0xC0000, 0x01}, {0xD0010, 0x02}, {0xEFFFF, 0x03}, {0xC0010, 0xFF}}
        << QList<int>{0xC000, 0xD001, 0xEFFF};
    // An end record in mid-file and a type-05 record leave the linear base 0xC0000 in force.
    QTest::newRow("base survives end and start records")
        << QByteArrayList{linearBase(0x000C), ":00000001FF",
                          hexRecord(0x05, 0, QByteArray::fromHex("000C0000")),
                          hexRecord(0x00, 0x0020, QByteArray::fromHex("5A"))}
        << ByteMap{{0xC0020, 0x5A}} << QList<int>{0xC002};
    // A row of sixteen 0xFF bytes at 0xC0010 is not flagged.
    QTest::newRow("only 0xFF flags nothing")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x0010, QByteArray(16, char(0xFF))),
                          hexRecord(0x00, 0x0020, QByteArray::fromHex("01"))}
        << ByteMap{{0xC0010, 0xFF}, {0xC0020, 0x01}} << QList<int>{0xC002};
    // 0xCFFF8 to 0xCFFFF fills the end of row 0xCFFF; the new segment then places 09 0A at
    // 0xD0000.
    QTest::newRow("a record across a row and a segment change")
        << QByteArrayList{segmentBase(0xC000),
                          hexRecord(0x00, 0xFFF8, QByteArray::fromHex("0102030405060708")),
                          segmentBase(0xD000), hexRecord(0x00, 0x0000, QByteArray::fromHex("090A"))}
        << ByteMap{{0xCFFF8, 0x01}, {0xCFFFF, 0x08}, {0xD0000, 0x09}, {0xD0001, 0x0A}}
        << QList<int>{0xCFFF, 0xD000};
    // 17 bytes from 0xC0000 end at 0xC0010, one byte into row 0xC001.
    QTest::newRow("17 bytes, the last in the next row")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x0000, run(17))}
        << ByteMap{{0xC0000, 0x00}, {0xC000F, 0x0F}, {0xC0010, 0x10}, {0xC0011, 0xFF}}
        << QList<int>{0xC000, 0xC001};
    // From 0xC0008, 32 bytes run to 0xC0027, over rows 0xC000 to 0xC002.
    QTest::newRow("32 bytes from column 8 over three rows")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x0008, run(32))}
        << ByteMap{{0xC0007, 0xFF}, {0xC0008, 0x00}, {0xC0018, 0x10}, {0xC0027, 0x1F}, {0xC0028, 0xFF}}
        << QList<int>{0xC000, 0xC001, 0xC002};
    // 0xF0000 + 0xFF01 starts 255 bytes at 0xFFF01. The last, with value 0xFE, lands on 0xFFFFF,
    // so the record touches the sixteen rows 0xFFF0 to 0xFFFF.
    QTest::newRow("255 bytes up to the last address")
        << QByteArrayList{linearBase(0x000F), hexRecord(0x00, 0xFF01, run(255))}
        << ByteMap{{0xFFF00, 0xFF}, {0xFFF01, 0x00}, {0xFFF10, 0x0F}, {0xFFFFE, 0xFD}, {0xFFFFF, 0xFE}}
        << QList<int>{0xFFF0, 0xFFF1, 0xFFF2, 0xFFF3, 0xFFF4, 0xFFF5, 0xFFF6, 0xFFF7,
                      0xFFF8, 0xFFF9, 0xFFFA, 0xFFFB, 0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF};
    QList<int> rowsCFFFToD00F{0xCFFF};
    for (int row = 0xD000; row <= 0xD00F; ++row)
        rowsCFFFToD00F.append(row);
    // Under a linear base the offset runs on instead of wrapping. From 0xCFFFD, byte 3 lands on
    // 0xD0000 and the last byte, 0xFE, on 0xD00FB. 0xC00FB, where a wrap to offset 0 would have
    // put that byte, stays 0xFF.
    QTest::newRow("255 bytes under a linear base run on past offset 0xFFFF")
        << QByteArrayList{linearBase(0x000C), hexRecord(0x00, 0xFFFD, run(255))}
        << ByteMap{{0xCFFFC, 0xFF}, {0xCFFFD, 0x00}, {0xCFFFF, 0x02}, {0xD0000, 0x03},
                   {0xD00FB, 0xFE}, {0xD00FC, 0xFF}, {0xC00FB, 0xFF}}
        << rowsCFFFToD00F;
    // Writing 0xFF over a stored byte restores the cell but keeps the row's flag.
    QTest::newRow("0xFF over a flagged row keeps the flag")
        << QByteArrayList{segmentBase(0xC000), hexRecord(0x00, 0x0010, QByteArray::fromHex("01")),
                          hexRecord(0x00, 0x0010, QByteArray::fromHex("FF"))}
        << ByteMap{{0xC0010, 0xFF}} << QList<int>{0xC001};
}

void TestImageFile::hexBasesPlaceData() {
    QFETCH(QByteArrayList, lines);
    QFETCH(ByteMap, bytes);
    QFETCH(QList<int>, rows);
    MemoryImage image = previousImage();
    std::int16_t loadError = -1;
    const auto outcome =
        LoadImageFile(writeFile("place.hex", lines.join('\n') + '\n' + hexEnd), image, loadError);
    QCOMPARE(outcome.kind, Kind::Loaded);
    // The outcome names the appended end record, the line after the given ones.
    QCOMPARE(outcome.lineNumber, lines.size() + 1);
    for (auto it = bytes.cbegin(); it != bytes.cend(); ++it)
        QCOMPARE(int(image.at(it.key())), it.value());
    // Matching the count as well as each listed row shows that no other row stays flagged,
    // including the previous image's.
    QCOMPARE(flaggedRows(image), rows.size());
    for (int row : rows)
        QCOMPARE(image.RowHasData(row), MemoryImage::True);
}

// What a file as a whole must be: checked records, an end record, and data. Each
// refusal names a line and leaves the image as it was; a byte-order mark and
// blanks at the ends of lines are no reason to refuse a file.
void TestImageFile::fileChecks_data() {
    // Codes seen here: 14 for an empty file or one that does not end with an end record, named at
    // the line after the last. 13 is an S-record whose count disagrees with its length. 12 covers
    // an S-record checksum, a non-hexadecimal character or the reserved type S4. 15 means no data
    // byte other than 0xFF, 9 a line without its format's leading character, and 8 a HEX checksum.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");

    // s1 puts 01 02 at 0xC0000, as the checks for loaded rows expect, and h1 puts the same bytes
    // there through a segment base.
    const QByteArray s1 = s2Record(0xC0000, QByteArray::fromHex("0102")) + "\n";
    const QByteArray s2 = s2Record(0xC0100, QByteArray::fromHex("A1A2A3")) + "\n";
    const QByteArray h1 =
        segmentBase(0xC000) + "\n" + hexRecord(0x00, 0x0000, QByteArray::fromHex("0102")) + "\n";
    const QByteArray h2 = hexRecord(0x00, 0x0100, QByteArray::fromHex("A1A2A3")) + "\n";
    QByteArray flipped = s2;
    flipped[10] = flipped[10] == '0' ? '1' : '0'; // a data digit
    QByteArray flippedHex = h2;
    // Index 12 of h2 is the low digit of its second data byte.
    flippedHex[12] = flippedHex[12] == '0' ? '1' : '0';

    QTest::newRow("S: good") << "a.mot" << s1 + s2 + sEnd << Kind::Loaded << 0 << 3;
    QTest::newRow("S: empty file") << "a.mot" << QByteArray() << Kind::LineRejected << 14 << 1;
    QTest::newRow("S: cut after a line") << "a.mot" << s1 + s2 << Kind::LineRejected << 14 << 3;
    // The second line is cut to its first 12 characters, fewer than its count asks for.
    QTest::newRow("S: cut in a line") << "a.mot" << s1 + s2.left(12) << Kind::LineRejected << 13 << 2;
    QTest::newRow("S: one digit flipped") << "a.mot" << s1 + flipped + sEnd << Kind::LineRejected << 12 << 2;
    QTest::newRow("S: checksum digit flipped")
        << "a.mot" << QByteArray("S2060C00000102EB\n") + sEnd << Kind::LineRejected << 12 << 1;
    QTest::newRow("S: a stray letter")
        << "a.mot" << s1 + QByteArray(s2).replace(10, 1, "G") + sEnd << Kind::LineRejected << 12 << 2;
    // LoadSRecordLine alone accepts a count longer than the line. The file load refuses it with
    // 13, and also a count of 2, which is less than the three address bytes.
    QTest::newRow("S: count one too large")
        << "a.mot" << QByteArray("S2070C00000102ED\n") + sEnd << Kind::LineRejected << 13 << 1;
    QTest::newRow("S: count below the address")
        << "a.mot" << QByteArray("S2020C\n") + sEnd << Kind::LineRejected << 13 << 1;
    QTest::newRow("S: reserved type S4")
        << "a.mot" << s1 + "S4030000FC\n" + sEnd << Kind::LineRejected << 12 << 2;
    QTest::newRow("S: header with a bad checksum")
        << "a.mot"
        << "S0030000FD\n" + s1 + sEnd << Kind::LineRejected << 12 << 1;
    // Eight 0xFF bytes store nothing the cleared image does not already hold, so the file counts
    // as holding no data; code 15 names the last line.
    QTest::newRow("S: only 0xFF bytes")
        << "a.mot" << s2Record(0xC0000, QByteArray(8, char(0xFF))) + "\n" + sEnd << Kind::LineRejected << 15
        << 2;
    QTest::newRow("S: only a header and an end") << "a.mot"
                                                 << "S0030000FC\n" + sEnd << Kind::LineRejected << 15 << 2;
    // A UTF-8 byte-order mark is skipped only at the very start of the file; on a later line it
    // makes that line no record.
    QTest::newRow("S: byte-order mark") << "a.mot"
                                        << "\xEF\xBB\xBF" + s1 + sEnd << Kind::Loaded << 0 << 2;
    QTest::newRow("S: byte-order mark on line 2")
        << "a.mot" << s1 + "\xEF\xBB\xBF" + s2 + sEnd << Kind::LineRejected << 9 << 2;
    // Blanks, tabs and a CR before the line end are dropped, even on a last line that has no line
    // end.
    QTest::newRow("S: trailing blanks and tabs")
        << "a.mot" << s1.chopped(1) + " \t \r\n" + sEnd.chopped(1) + "  " << Kind::Loaded << 0 << 2;
    QTest::newRow("H: good") << "a.hex" << h1 + h2 + hexEnd << Kind::Loaded << 0 << 4;
    QTest::newRow("H: empty file") << "a.hex" << QByteArray() << Kind::LineRejected << 14 << 1;
    QTest::newRow("H: only the end record") << "a.hex" << hexEnd << Kind::LineRejected << 15 << 1;
    QTest::newRow("H: cut after a line") << "a.hex" << h1 + h2 << Kind::LineRejected << 14 << 4;
    // An end record in mid-file does not end the file: the data after it is read, and the file
    // then lacks an end record at its close.
    QTest::newRow("H: data after the end record")
        << "a.hex" << h1 + hexEnd + h2 << Kind::LineRejected << 14 << 5;
    QTest::newRow("H: one digit flipped")
        << "a.hex" << h1 + flippedHex + hexEnd << Kind::LineRejected << 8 << 3;
    // The end record's digits may be lower case.
    QTest::newRow("H: end record in lower case") << "a.hex" << h1 + ":00000001ff\n" << Kind::Loaded << 0 << 3;
    QTest::newRow("H: byte-order mark and blanks")
        << "a.hex"
        << "\xEF\xBB\xBF" + h1.chopped(1) + "\t\n" + hexEnd << Kind::Loaded << 0 << 3;
}

void TestImageFile::fileChecks() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(int, line);
    const MemoryImage before = previousImage();
    MemoryImage image = before;
    std::int16_t loadError = -1;
    const auto outcome = LoadImageFile(writeFile(name, content), image, loadError);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(outcome.lineNumber, line);
    QCOMPARE(loadError, code);
    // Every loaded row puts 01 02 at 0xC0000.
    if (kind == Kind::Loaded) {
        QCOMPARE(image.at(0xC0000), 0x01);
        QCOMPARE(image.at(0xC0001), 0x02);
        QCOMPARE(image.at(0xC8003), 0xFF); // the previous image is gone
    } else {
        QVERIFY(image == before);
        // A refusal's explanation begins with the line it names.
        QVERIFY(outcome.explanation().startsWith(QStringLiteral("line %1: ").arg(line)));
    }
}

// The built-in firmware written out by objcopy in the forms technicians get files
// in loads to exactly the built-in image.
void TestImageFile::objcopyFirmwareFiles_data() {
    // objcopy reads the firmware as S-records and writes Intel HEX, S-records of 32 bytes, or
    // S-records forced to type 3.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("Intel HEX") << "fw.hex" << QStringList{"-O", "ihex"};
    QTest::newRow("S-records of 32 bytes") << "fw.mot" << QStringList{"-O", "srec", "--srec-len=32"};
    QTest::newRow("S3 records") << "fw.s19" << QStringList{"-O", "srec", "--srec-forceS3"};
}

void TestImageFile::objcopyFirmwareFiles() {
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    MemoryImage expected;
    auto table = std::make_unique<ImageLineTable>();
    std::int16_t loadError = -1;
    LoadEmbeddedImage(expected, *table, loadError);

    // The firmware's own S-record text is written to disk as objcopy's input.
    const QString source = writeFile("fw-in.mot", test::embeddedImageFile());
    const QString path = dir_.filePath(name);
    QProcess objcopy;
    objcopy.start(QStringLiteral("objcopy"), QStringList{"-I", "srec"} + options + QStringList{source, path});
    // Waits up to 30 seconds; if objcopy does not run, the test fails rather than being skipped.
    QVERIFY2(objcopy.waitForFinished(30000), "objcopy (binutils) did not run");
    QCOMPARE(objcopy.exitCode(), 0);

    MemoryImage image = previousImage();
    const auto outcome = LoadImageFile(path, image, loadError);
    // On failure the outcome's explanation becomes the message.
    QVERIFY2(outcome.loaded(), qPrintable(outcome.explanation()));
    // Loaded over previousImage yet equal to the image loaded alone, so the old marks and flags
    // must be gone.
    QVERIFY(image == expected);
}

// fixtures/small.hex was made from fixtures/small.mot by objcopy (-I srec -O ihex):
// extended segment records, 16-byte records from row-aligned starts, a segment
// change in the middle of a record that crosses 0xF0000, a row of only 0xFF.
void TestImageFile::objcopyHexFixtureMatchesItsSRecords() {
    MemoryImage fromSRecords = previousImage();
    MemoryImage fromHex = previousImage();
    std::int16_t loadError = -1;
    QCOMPARE(LoadImageFile(fixture("small.mot"), fromSRecords, loadError).kind, Kind::Loaded);
    QCOMPARE(LoadImageFile(fixture("small.hex"), fromHex, loadError).kind, Kind::Loaded);
    QVERIFY(fromHex == fromSRecords);

    QCOMPARE(fromHex.at(0xC0000), 0x01);
    QCOMPARE(fromHex.at(0xC0025), 0x26);
    QCOMPARE(fromHex.at(0xC0039), 0xFF);
    QCOMPARE(fromHex.at(0xEFFFF), 0x8F);
    QCOMPARE(fromHex.at(0xF0000), 0x90);
    QCOMPARE(fromHex.at(0xFFFF1), 0x5A);
    QCOMPARE(fromHex.at(0xFFFFF), 0xA5);
    QCOMPARE(fromHex.at(0xC8003), 0xFF); // the mark of the previous image is gone
    QCOMPARE(fromHex.RowHasData(0xD000), MemoryImage::False);
    QCOMPARE(flaggedRows(fromHex), 4 + 2 + 1);
}

// The firmware the program carries, written out as an Intel HEX file of row-aligned
// 16-byte records with extended linear address records and CR LF line ends, loads
// to exactly the image that its S-records give.
void TestImageFile::embeddedFirmwareAsHexMatchesSRecords() {
    MemoryImage expected;
    auto table = std::make_unique<ImageLineTable>();
    std::int16_t loadError = -1;
    LoadEmbeddedImage(expected, *table, loadError);
    QVERIFY2(flaggedRows(expected) > 0,
             "the embedded firmware holds no data: this would compare empty images");

    QByteArray hex;
    // -1 matches no row's upper part, so the first flagged row is always preceded by a type-04
    // record.
    int upper = -1;
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row) {
        // Only flagged rows are written to the file.
        if (expected.RowHasData(row) != MemoryImage::True)
            continue;
        // row >> 12 is the address's bits above 16. Row 0xC123 holds 0xC1230, so its upper part is
        // 0xC and its offset, row << 4 cut to 16 bits, is 0x1230.
        if (row >> 12 != upper) {
            upper = row >> 12;
            hex += linearBase(quint16(upper)) + "\r\n";
        }
        QByteArray data;
        for (int column = 0; column < MemoryImage::Columns; ++column)
            data.append(char(expected.ImageData(row, column)));
        hex += hexRecord(0x00, quint16(row << 4), data) + "\r\n";
    }
    hex += ":00000001FF\r\n";

    const QString motPath = writeFile("rqv5.mot", test::embeddedImageFile());
    MemoryImage fromSRecords = previousImage();
    const auto motOutcome = LoadImageFile(motPath, fromSRecords, loadError);
    QCOMPARE(motOutcome.kind, Kind::Loaded);
    // A loaded file is named by its last line, so the embedded text must run exactly
    // ImageLineCount lines.
    QCOMPARE(motOutcome.lineNumber, table->ImageLineCount);
    QVERIFY(fromSRecords == expected);

    MemoryImage fromHex = previousImage();
    QCOMPARE(LoadImageFile(writeFile("rqv5.hex", hex), fromHex, loadError).kind, Kind::Loaded);
    QVERIFY(fromHex == expected);
}

// Lines end at LF, CR LF or a lone CR. The device hands out one byte per read, so
// every CR LF pair is split across reads.
void TestImageFile::lineEnds_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");

    const QByteArray a = segmentBase(0xC000);
    const QByteArray b = hexRecord(0x00, 0x0010, QByteArray::fromHex("0102030405"));
    const QByteArray c = ":00000001FF";
    QTest::newRow("LF") << a + "\n" + b + "\n" + c + "\n" << Kind::Loaded << 0 << 3;
    QTest::newRow("CR LF") << a + "\r\n" + b + "\r\n" + c + "\r\n" << Kind::Loaded << 0 << 3;
    QTest::newRow("CR") << a + "\r" + b + "\r" + c + "\r" << Kind::Loaded << 0 << 3;
    QTest::newRow("mixed") << a + "\r\n" + b + "\n" + c + "\r" << Kind::Loaded << 0 << 3;
    QTest::newRow("no final line end") << a + "\r\n" + b + "\r\n" + c << Kind::Loaded << 0 << 3;
    QTest::newRow("blank line, LF") << a + "\n\n" + b + "\n" << Kind::LineRejected << 9 << 2;
    QTest::newRow("blank line, CR LF") << a + "\r\n" + b + "\r\n\r\n" + c << Kind::LineRejected << 9 << 3;
    QTest::newRow("CR CR LF is two line ends") << a + "\r\r\n" + b << Kind::LineRejected << 9 << 2;
    QTest::newRow("LF CR is two line ends") << a + "\n\r" + b << Kind::LineRejected << 9 << 2;
}

void TestImageFile::lineEnds() {
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(int, line);
    // No failure, one byte per read.
    ScriptedDevice device(content, -1, 1);
    MemoryImage image;
    std::int16_t loadError = -1;
    // LoadImageStream takes the format as an argument, since a device has no path to choose it
    // from.
    const auto outcome = LoadImageStream(device, ImageFileFormat::IntelHex, image, loadError);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(outcome.lineNumber, line);
    if (kind == Kind::Loaded) {
        // At one byte per read, reading the whole content takes at least as many reads as it has
        // bytes.
        QVERIFY(device.reads >= content.size());
        QCOMPARE(image.at(0xC0010), 0x01);
        QCOMPARE(image.at(0xC0014), 0x05);
        QCOMPARE(flaggedRows(image), 1);
    }
}

// Lines far longer than any record, and bytes that are no text, are read through
// without trouble: an S-record parser never looks past its record, a HEX line of
// the wrong length is refused by its length.
void TestImageFile::longAndBinaryLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("flagged");

    const QByteArray record = s2Record(0xC0000, QByteArray::fromHex("0102"));
    const QByteArray junk(1'000'000, 'x');
    QTest::newRow("S-record with a megabyte after it") << "a.mot" << record + junk + "\n" + record + "\n"
                                                       << Kind::LineRejected << 13 << 1 << 0;
    QTest::newRow("one megabyte line, no line end")
        << "a.mot"
        << "S0030000FC" + junk << Kind::LineRejected << 13 << 1 << 0;
    // A HEX line of the wrong length gives 3.
    QTest::newRow("HEX line of a megabyte") << "a.hex"
                                            << ":10" + junk + "\n"
                                            << Kind::LineRejected << 3 << 1 << 0;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7) & 0xFF));
    QTest::newRow("binary as S-records") << "a.bin" << binary << Kind::LineRejected << 9 << 1 << 0;
    QTest::newRow("binary as HEX") << "a.hex" << binary << Kind::LineRejected << 9 << 1 << 0;
    // The explicit length keeps the two NULs, which a plain C string would cut off.
    QTest::newRow("NUL inside an S-record line")
        << "a.mot" << QByteArray("S0030000FC\0\0\n", 13) + record << Kind::LineRejected << 13 << 1 << 0;
}

void TestImageFile::longAndBinaryLines() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(int, line);
    QFETCH(int, flagged);
    MemoryImage image;
    std::int16_t loadError = -1;
    const auto outcome = LoadImageFile(writeFile(name, content), image, loadError);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(outcome.lineNumber, line);
    // Nothing is flagged: a refused load stores nothing into the image.
    QCOMPARE(flaggedRows(image), flagged);
}

namespace {
// Where failureLeavesImageUnchanged takes its input from.
enum class Source { File, Missing, Directory, Unreadable, Oversized, FailingDevice, EndlessDevice };
}

// Every way a load can fail leaves the program's image exactly as it was, however
// much of the file was accepted before the failure.
void TestImageFile::failureLeavesImageUnchanged_data() {
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("line");

    // srec is three lines, a header and then 32 bytes at 0xC0000 and 32 at 0xF0000, with no end
    // record. hex is four lines, two base records each followed by 16 bytes.
    const QByteArray srec = "S0030000FC\n" + s2Record(0xC0000, QByteArray(32, 0x11)) + "\n" +
                            s2Record(0xF0000, QByteArray(32, 0x22)) + "\n";
    const QByteArray hex = segmentBase(0xC000) + "\n" + hexRecord(0x00, 0x0000, QByteArray(16, 0x33)) + "\n" +
                           linearBase(0x000F) + "\n" + hexRecord(0x00, 0x0000, QByteArray(16, 0x44)) + "\n";

    QTest::newRow("no such file") << Source::Missing << "missing.mot" << QByteArray() << Kind::FileError << 0
                                  << 0;
    QTest::newRow("a directory") << Source::Directory << "dir.hex" << QByteArray() << Kind::FileError << 0
                                 << 0;
    QTest::newRow("unreadable file") << Source::Unreadable << "locked.mot" << srec << Kind::FileError << 0
                                     << 0;
    // The content is small; the file is grown past the limit afterwards.
    QTest::newRow("larger than the limit")
        << Source::Oversized << "huge.mot" << srec << Kind::FileError << 0 << 0;
    // Each File row adds a bad line after good ones, so earlier data has been parsed before the
    // refusal.
    QTest::newRow("S-record: blank line") << Source::File << "f.mot" << srec + "\n"
                                          << Kind::LineRejected << 9 << 4;
    QTest::newRow("S-record: lower-case s") << Source::File << "f.mot" << srec + "s804000000FB\n"
                                            << Kind::LineRejected << 9 << 4;
    QTest::newRow("S-record: type-1 data record")
        << Source::File << "f.mot" << srec + sRecordOf(1, 0x1000, "\xAA") + "\n" + sEnd << Kind::FileError
        << 0 << 4;
    QTest::newRow("S-record: runs past 0xFFFFF")
        << Source::File << "f.mot" << srec + s2Record(0xFFFFF, QByteArray::fromHex("0102")) + "\n"
        << Kind::FileError << 0 << 4;
    QTest::newRow("S-record: read error")
        << Source::FailingDevice << "f.mot" << srec + srec << Kind::FileError << 0 << 3;
    // The header line repeats for ever, so the stream never ends and the load must give up with a
    // file error by itself.
    QTest::newRow("S-record: endless stream")
        << Source::EndlessDevice << "f.mot" << QByteArray("S0030000FC\n") << Kind::FileError << 0 << 0;
    QTest::newRow("HEX: code 9") << Source::File << "f.hex" << hex + "\n" << Kind::LineRejected << 9 << 5;
    QTest::newRow("HEX: code 1") << Source::File << "f.hex" << hex + ":0000\n"
                                 << Kind::LineRejected << 1 << 5;
    QTest::newRow("HEX: a 255-byte record, no end record")
        << Source::File << "f.hex" << hex + hexRecord(0, 0, run(255)) + "\n"
        << Kind::LineRejected << 14 << 6;
    // A digit after the record makes the line one character too long.
    QTest::newRow("HEX: code 3") << Source::File << "f.hex" << hex + hexRecord(0, 0, QByteArray(2, 1)) + "0\n"
                                 << Kind::LineRejected << 3 << 5;
    QTest::newRow("HEX: code 4") << Source::File << "f.hex"
                                 << hex + hexRecord(0x10, 0, QByteArray(2, 1)) + "\n"
                                 << Kind::LineRejected << 4 << 5;
    // A linear base of 0x0010 puts offset 0 at 0x100000.
    QTest::newRow("HEX: code 5") << Source::File << "f.hex"
                                 << hex + linearBase(0x0010) + "\n" + hexRecord(0, 0, QByteArray(2, 1)) + "\n"
                                 << Kind::LineRejected << 5 << 6;
    // After hex, a segment base of 0xC000 applies, so offset 0xFFF8 plus 8 reaches offset 0x10000
    // and gives 16. The same record left under hex's linear base 0xF0000, in the next row, reaches
    // the address 0x100000 instead and gives 5.
    QTest::newRow("HEX: code 16, a segment base after a linear one")
        << Source::File << "f.hex"
        << hex + segmentBase(0xC000) + "\n" + hexRecord(0, 0xFFF8, QByteArray(9, 1)) + "\n" + hexEnd
        << Kind::LineRejected << 16 << 6;
    QTest::newRow("HEX: code 5, a linear record past 0xFFFFF")
        << Source::File << "f.hex" << hex + hexRecord(0, 0xFFF8, QByteArray(9, 1)) + "\n" + hexEnd
        << Kind::LineRejected << 5 << 5;
    QByteArray badSum = hexRecord(0, 0x0020, QByteArray(4, 1));
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    QTest::newRow("HEX: code 8") << Source::File << "f.hex" << hex + badSum + "\n"
                                 << Kind::LineRejected << 8 << 5;
    QTest::newRow("HEX: code 10") << Source::File << "f.hex"
                                  << hex + hexRecord(0x0A, 0, QByteArray(2, 1)) + "\n"
                                  << Kind::LineRejected << 10 << 5;
    QTest::newRow("HEX: code 11") << Source::File << "f.hex"
                                  << hex + hexRecord(0x04, 0, QByteArray(1, 1)) + "\n"
                                  << Kind::LineRejected << 11 << 5;
    QTest::newRow("HEX: read error") << Source::FailingDevice << "f.hex" << hex + hex << Kind::FileError << 0
                                     << 4;
}

void TestImageFile::failureLeavesImageUnchanged() {
    QFETCH(Source, source);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Kind, kind);
    QFETCH(int, code);
    QFETCH(int, line);

    const MemoryImage before = previousImage();
    MemoryImage image = before;
    std::int16_t loadError = -1;
    FileLoadOutcome outcome;
    // Device sources get the format their name would choose.
    const auto format = imageFileFormatForPath(name);
    switch (source) {
    case Source::File:
        outcome = LoadImageFile(writeFile(name, content), image, loadError);
        break;
    case Source::Missing:
        outcome = LoadImageFile(dir_.filePath(name), image, loadError);
        break;
    case Source::Directory:
        // A directory is made under the name, so the path exists but is no file.
        QVERIFY(QDir(dir_.path()).mkpath(name));
        outcome = LoadImageFile(dir_.filePath(name), image, loadError);
        break;
    case Source::Unreadable: {
        const QString path = writeFile(name, content);
        // The file loses every permission bit.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions{}));
        // Root reads any file, so the load runs as an unprivileged user, who
        // may pass through the test's directory but not read the file.
        QVERIFY(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                       QFileDevice::ExeOther));
        rqv5::test::Unprivileged user;
        QVERIFY(user.ok());
        // The file itself must be what refuses the load, not the way to it.
        QVERIFY2(QFileInfo::exists(path), "the unprivileged user cannot reach the test's directory");
        // Only a file system that ignores permissions, or a user that may read
        // anything (root's capabilities), gets past this.
        if (QFile probe(path); probe.open(QIODevice::ReadOnly))
            RQV5_SKIP_OUTSIDE_CI("this user reads files without read permission");
        outcome = LoadImageFile(path, image, loadError);
        break;
    }
    case Source::Oversized: {
        const QString path = writeFile(name, content);
        QVERIFY(QFile::resize(path, MaxImageFileSize + 1)); // sparse: costs no disk space
        outcome = LoadImageFile(path, image, loadError);
        break;
    }
    case Source::FailingDevice: {
        // Fails in the middle of the first line of the second copy.
        ScriptedDevice device(content, content.size() / 2 + 3, 7);
        outcome = LoadImageStream(device, format, image, loadError);
        break;
    }
    case Source::EndlessDevice: {
        // Hands out 64 KB per read of the repeated header line.
        ScriptedDevice device(content, -1, 64 * 1024, true);
        outcome = LoadImageStream(device, format, image, loadError);
        break;
    }
    }
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(int(outcome.code), code);
    QCOMPARE(loadError, code);
    // An endless stream's line number is not compared.
    if (source != Source::EndlessDevice)
        QCOMPARE(outcome.lineNumber, line);
    QVERIFY(!outcome.loaded());
    // However far the load got, the image must equal the starting copy.
    QVERIFY(image == before);
}

// What the command line prints for a refused file: the line, the reason and the
// code, with what the file turned out to hold where that says more.
void TestImageFile::explanations_data() {
    // Each explanation reads "line N: reason (code C)". Where the file turns out to hold the other
    // format, a hint naming the right ending follows after "; ". A file without a single byte is
    // empty with code 14. One holding only line ends, blanks or a byte-order mark is empty with
    // code 9. A blank line before records is not called empty.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("explanation");

    const QByteArray s1 = s2Record(0xC0000, QByteArray::fromHex("0102")) + "\n";
    const QByteArray h1 =
        segmentBase(0xC000) + "\n" + hexRecord(0x00, 0x0000, QByteArray::fromHex("0102")) + "\n";
    const QString notS = "line 1: the line does not begin with 'S' (code 9)";
    const QString notColon = "line 1: the line does not begin with ':' (code 9)";

    QTest::newRow("S: no byte at all") << "a.mot" << QByteArray() << "line 1: the file is empty (code 14)";
    QTest::newRow("H: no byte at all") << "a.hex" << QByteArray() << "line 1: the file is empty (code 14)";
    QTest::newRow("S: one line end") << "a.mot" << QByteArray("\n") << "line 1: the file is empty (code 9)";
    QTest::newRow("H: blank lines") << "a.hex" << QByteArray(" \r\n\t\n\n  ")
                                    << "line 1: the file is empty (code 9)";
    QTest::newRow("S: only a byte-order mark")
        << "a.mot" << QByteArray("\xEF\xBB\xBF") << "line 1: the file is empty (code 9)";
    QTest::newRow("H: a byte-order mark and blank lines")
        << "a.hex" << QByteArray("\xEF\xBB\xBF\r\n\r\n") << "line 1: the file is empty (code 9)";
    QTest::newRow("S: a blank line before records") << "a.mot"
                                                    << "\n" + s1 + sEnd << notS;
    QTest::newRow("H: a blank line before records") << "a.hex"
                                                    << "\n" + h1 + hexEnd << notColon;
    QTest::newRow("S: a second byte-order mark is no blank line")
        << "a.mot" << QByteArray("\xEF\xBB\xBF\n\xEF\xBB\xBF\n") << notS;
    QTest::newRow("S-records named .hex")
        << "fw.hex"
        << "S0030000FC\n" + s1 + sEnd << notColon + "; the file holds S-records: name it without .hex";
    QTest::newRow("S-records named .HEX, a byte-order mark first")
        << "FW.HEX"
        << "\xEF\xBB\xBF" + s1 + sEnd << notColon + "; the file holds S-records: name it without .hex";
    QTest::newRow("Intel HEX named .mot")
        << "fw.mot" << h1 + hexEnd << notS + "; the file holds Intel HEX: name it with .hex";
    QTest::newRow("Intel HEX without a name ending")
        << "firmware" << h1 + hexEnd << notS + "; the file holds Intel HEX: name it with .hex";
    // A line of the other format after good records gets no hint.
    QTest::newRow("H: an S-record after HEX records")
        << "a.hex" << h1 + s1 + hexEnd << "line 3: the line does not begin with ':' (code 9)";
    QTest::newRow("S: a HEX record after S-records")
        << "a.mot" << s1 + h1 + sEnd << "line 2: the line does not begin with 'S' (code 9)";
    QTest::newRow("S: text") << "a.mot" << QByteArray("firmware\n") << notS;
    QTest::newRow("S: checksum")
        << "a.mot" << QByteArray("S2060C00000102EB\n") + sEnd
        << "line 1: the checksum does not match, or a character is not hexadecimal (code 12)";
    QTest::newRow("H: length") << "a.hex"
                               << ":11" + hexRecord(0x00, 0, run(16)).mid(3) + "\n" + hexEnd
                               << "line 1: the line's length does not match its byte count (code 3)";
    QTest::newRow("H: only the end record")
        << "a.hex" << hexEnd << "line 1: the file holds no data byte other than 0xFF (code 15)";
    // A missing end record is named at the line after the last one.
    QTest::newRow("H: cut short")
        << "a.hex" << h1 << "line 3: the file does not end with an end record (cut short?) (code 14)";
}

void TestImageFile::explanations() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, explanation);
    MemoryImage image;
    std::int16_t loadError = -1;
    const auto outcome = LoadImageFile(writeFile(name, content), image, loadError);
    QCOMPARE(outcome.kind, Kind::LineRejected);
    QCOMPARE(outcome.explanation(), explanation);
}

// The built-in firmware written by srec_cat (Debian's srecord) as Intel HEX with
// long records loads to exactly the built-in image.
void TestImageFile::srecCatHexFiles_data() {
    QTest::addColumn<int>("recordBytes");
    QTest::newRow("32-byte records") << 32;
    QTest::newRow("64-byte records") << 64;
    QTest::newRow("255-byte records") << 255;
}

void TestImageFile::srecCatHexFiles() {
    QFETCH(int, recordBytes);
    if (QStandardPaths::findExecutable(QStringLiteral("srec_cat")).isEmpty())
        RQV5_SKIP_OUTSIDE_CI("srec_cat is not installed; scripts/setup installs Debian's srecord");
    MemoryImage expected;
    auto table = std::make_unique<ImageLineTable>();
    std::int16_t loadError = -1;
    LoadEmbeddedImage(expected, *table, loadError);

    const QString source = writeFile("fw-in.mot", test::embeddedImageFile());
    const QString path = dir_.filePath(QStringLiteral("fw-%1.hex").arg(recordBytes));
    QProcess srecCat;
    // -Output_Block_Size sets how many data bytes each record carries.
    srecCat.start(QStringLiteral("srec_cat"), {source, "-Motorola", "-o", path, "-Intel",
                                               "-Output_Block_Size", QString::number(recordBytes)});
    QVERIFY2(srecCat.waitForFinished(30000), "srec_cat did not run");
    QVERIFY2(srecCat.exitCode() == 0, srecCat.readAllStandardError().constData());

    // The file really holds data records of that length.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The count as two upper-case digits: 32 gives ":20", 64 gives ":40" and 255 gives ":FF".
    const QByteArray prefix = ':' + QByteArray::number(recordBytes, 16).rightJustified(2, '0').toUpper();
    // A line end must come first, so a match on the file's first line does not count.
    QVERIFY(file.readAll().contains('\n' + prefix));

    MemoryImage image = previousImage();
    const auto outcome = LoadImageFile(path, image, loadError);
    QVERIFY2(outcome.loaded(), qPrintable(outcome.explanation()));
    // Loaded over previousImage yet equal to the embedded image, so nothing of the earlier
    // contents may remain.
    QVERIFY(image == expected);
}

QTEST_GUILESS_MAIN(TestImageFile)
#include "tst_image_file.moc"
