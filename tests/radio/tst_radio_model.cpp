/*
 * Tests the simulated radio's serial behaviour through a Driver, which feeds bytes to a RadioModel
 * and collects everything the radio sends back: the echo of each byte, then any answer.
 * Data-driven slots pair a `_data` table with a slot of the same name, and QTest runs the slot
 * once per row. The rows cover command-mode messages, the 1032-byte flash packets (erase, program,
 * end), the 20-byte legacy row frames, fault options that change or hold back answers, and cable
 * events such as hanging up or taking the radio off. Many tests check model state as well as the
 * bytes, so a refused message can be shown to have done nothing.
 */
#include "radio_model.h"
#include "radio_test_util.h"

#include <QTemporaryDir>
#include <QTest>

using namespace rqv5::sim;
using namespace rqv5::sim::test;

// Needed so RadioOptions can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(rqv5::sim::RadioOptions)

namespace {

// Command-mode messages end in a carriage return. The commands rows show identify answered with
// framedOK and connectFlash with "CT\r\n".
const QByteArray identify = "QZ~RQ-V5\r";
const QByteArray connectFlash = "QZ~FLASH\r";
const QByteArray framedOK = QByteArray::fromHex("0d0a4f4b0d0a");
// Legacy-mode answers carry these 16 zero bytes after a four-byte status. That makes each legacy
// answer 20 bytes, the same length as a legacy frame.
const QByteArray legacyPad(16, '\0');

// What the radio sends for a run of messages: each one's echo, then its answer.
QByteArray exchange(const QByteArrayList& messages, const QByteArrayList& answers) {
    QByteArray out;
    for (qsizetype i = 0; i < messages.size(); ++i)
        out += messages[i] + answers.value(i);
    return out;
}

// Starts from default options and applies one change. This lets a `_data` row set a field that a
// designated initializer cannot reach, such as faultsFor(...).
RadioOptions with(const std::function<void(RadioOptions&)>& change) {
    RadioOptions options;
    change(options);
    return options;
}

bool allErased(const RadioModel& radio, std::uint32_t first, std::uint32_t last) {
    // Addresses are absolute, so FlashBase is subtracted to index the flash array, and the range
    // is inclusive of last. For example, 0xFE000..0xFEFFF is 4096 bytes starting at offset
    // 0x3E000.
    const QByteArray part = radio.flash().mid(first - RadioModel::FlashBase, last - first + 1);
    return part == QByteArray(part.size(), '\xFF');
}

bool untouched(const RadioModel& radio, std::uint32_t first, std::uint32_t last) {
    // Compares the same inclusive range against a fresh copy of the initial flash contents, so any
    // write or erase there is caught.
    const auto from = first - RadioModel::FlashBase;
    return radio.flash().mid(from, last - first + 1) ==
           RadioModel::initialFlash().mid(from, last - first + 1);
}

// An inclusive address range of one erase block.
struct BlockRange {
    std::uint32_t first;
    std::uint32_t last;
};
// The nine blocks cover 0xC0000..0xFFFFF with no gaps: three of 64 KB, one of 32 KB, four of 8 KB
// and two of 4 KB at the top. The erase test walks all of them.
const QList<BlockRange> blockRanges{{0xC0000, 0xCFFFF}, {0xD0000, 0xDFFFF}, {0xE0000, 0xEFFFF},
                                    {0xF0000, 0xF7FFF}, {0xF8000, 0xF9FFF}, {0xFA000, 0xFBFFF},
                                    {0xFC000, 0xFDFFF}, {0xFE000, 0xFEFFF}, {0xFF000, 0xFFFFF}};

} // namespace

// Each test slot builds its own Driver, so no flash, pin, mode or counter state passes between
// slots or rows.
class TestRadioModel : public QObject {
    Q_OBJECT

private slots:
    // Each row lists messages sent one after another, their expected answers in the same order,
    // and the mode the model must be left in.
    void commands_data() {
        QTest::addColumn<QByteArrayList>("messages");
        QTest::addColumn<QByteArrayList>("answers");
        QTest::addColumn<int>("mode");
        // Modes are stored as int so the column needs no metatype. The slot compares them after
        // casting the model's mode to int.
        const int command = int(RadioModel::Mode::Command);
        const QByteArray framed00 = QByteArray::fromHex("0d0a30300d0a");
        const QByteArray framed01 = QByteArray::fromHex("0d0a30310d0a");
        const QByteArray framed03 = QByteArray::fromHex("0d0a30330d0a");
        const QByteArray framedNG = QByteArray::fromHex("0d0a4e470d0a");

        QTest::newRow("identify") << QByteArrayList{identify} << QByteArrayList{framedOK} << command;
        QTest::newRow("connect flash") << QByteArrayList{connectFlash} << QByteArrayList{"CT\r\n"} << command;
        // Connecting in a legacy mode switches the model's mode; "identify in mode E" shows that
        // command-mode identify is still answered there.
        QTest::newRow("connect mode E") << QByteArrayList{"QZ~E\r"} << QByteArrayList{"CT\r\n" + legacyPad}
                                        << int(RadioModel::Mode::LegacyE);
        QTest::newRow("connect mode FL") << QByteArrayList{"FL\r"} << QByteArrayList{"CT\r\n" + legacyPad}
                                         << int(RadioModel::Mode::LegacyFL);
        QTest::newRow("identify in mode E")
            << QByteArrayList{"QZ~E\r", identify} << QByteArrayList{"CT\r\n" + legacyPad, framedOK}
            << int(RadioModel::Mode::LegacyE);
        // An unrecognised command is echoed but gets no answer.
        QTest::newRow("unknown command: echo only")
            << QByteArrayList{"QZ~HELLO\r"} << QByteArrayList{""} << command;
        // A stray byte ahead of a command is echoed and then ignored, and the command after it is
        // still recognised.
        QTest::newRow("line noise ahead of a command")
            << QByteArrayList{"\x05", identify} << QByteArrayList{"", framedOK} << command;

        // Pin commands are "QZ~P", a two-character pin, then an action digit. Actions 0, 1 and 2
        // drive low, drive high and return to input, each answered framedOK. Action 3 reads the
        // pin back.
        QTest::newRow("pin untouched reads as input, pulled high")
            << QByteArrayList{"QZ~P073\r"} << QByteArrayList{framed03} << command;
        // A read after driving reflects the driven level: framed00 for low, framed01 for high. An
        // input pulled high reads framed03.
        QTest::newRow("pin driven low")
            << QByteArrayList{"QZ~P070\r", "QZ~P073\r"} << QByteArrayList{framedOK, framed00} << command;
        QTest::newRow("pin driven high")
            << QByteArrayList{"QZ~P071\r", "QZ~P073\r"} << QByteArrayList{framedOK, framed01} << command;
        QTest::newRow("pin back to input") << QByteArrayList{"QZ~P071\r", "QZ~P072\r", "QZ~P073\r"}
                                           << QByteArrayList{framedOK, framedOK, framed03} << command;
        QTest::newRow("pins are separate")
            << QByteArrayList{"QZ~P070\r", "QZ~P083\r"} << QByteArrayList{framedOK, framed03} << command;
        // Only actions 0 to 3 are accepted. A fourth action digit, a pin that is not exactly two
        // digits, or a missing pin are all answered framedNG.
        QTest::newRow("pin action 4") << QByteArrayList{"QZ~P074\r"} << QByteArrayList{framedNG} << command;
        QTest::newRow("pin of one character")
            << QByteArrayList{"QZ~P73\r"} << QByteArrayList{framedNG} << command;
        QTest::newRow("pin of three characters")
            << QByteArrayList{"QZ~P0073\r"} << QByteArrayList{framedNG} << command;
        QTest::newRow("pin named by letters")
            << QByteArrayList{"QZ~PAB3\r"} << QByteArrayList{framedNG} << command;
        QTest::newRow("pin command without pin")
            << QByteArrayList{"QZ~P\r"} << QByteArrayList{framedNG} << command;
    }
    // Sends every message of the row in turn, then compares the whole output with echoes and
    // answers interleaved, so an answer placed before its echo fails.
    void commands() {
        QFETCH(QByteArrayList, messages);
        QFETCH(QByteArrayList, answers);
        QFETCH(int, mode);
        Driver radio;
        QByteArray out;
        for (const QByteArray& m : messages)
            out += radio.talk(m);
        QCOMPARE(out, exchange(messages, answers));
        // Only the mode after the last message is checked. For "identify in mode E" that proves
        // identify leaves mode E in place.
        QCOMPARE(int(radio.model.mode()), mode);
    }

    void inputPinReadingLow() {
        Driver radio;
        // setPinInput sets the level an input pin sees. A read of such a pin held low answers
        // framed02, and the model's pin record shows it low.
        radio.model.setPinInput("07", false);
        QCOMPARE(radio.talk("QZ~P073\r"), "QZ~P073\r" + QByteArray::fromHex("0d0a30320d0a"));
        QCOMPARE(radio.model.pin("07").high, false);
    }

    // The first 512 bytes of a 1032-byte packet are only echoed. The answer waits until the rest
    // arrives, and then it follows the echo of the final bytes.
    void echoComesAheadOfTheAnswer() {
        Driver radio;
        const QByteArray packet = endPacket();
        QCOMPARE(radio.talk(packet.first(512)), packet.first(512));
        QCOMPARE(radio.talk(packet.sliced(512)), packet.sliced(512) + "ED\r\n");

        QByteArray out;
        // Feeding identify one byte at a time still yields one answer, after the last echo, so
        // messages are assembled across separate writes.
        for (const char byte : identify)
            out += radio.talk(QByteArray(1, byte));
        QCOMPARE(out, identify + framedOK);
    }

    // Every packet here is RadioModel::PacketSize bytes, which checkByte asserts. ED is a
    // four-byte head, 1027 bytes and a check byte. BE is a 36-byte head (optionally a 4-byte boot
    // entry), then padding and a check byte. PG is an 8-byte head, 1023 bytes and a check byte.
    void checkByte_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray ff1027(1027, '\xFF');
        // Four bytes of head, then eight four-byte erase entries in the order of the erase test's
        // eight list.
        const QByteArray eraseHead =
            QByteArray::fromHex("fffe4245000feffe000fdffe000fbffe000f9ffe000f7ffe000efffe000dfffe000cfffe");
        QTest::newRow("ED ends 0x86")
            << QByteArray::fromHex("fffe4544") + ff1027 + '\x86' << QByteArray("ED\r\n");
        QTest::newRow("BE without boot entry 0xAE")
            << eraseHead + QByteArray(995, '\xFF') + '\xAE' << QByteArray("BE\r\n");
        QTest::newRow("BE with boot entry 0xBE")
            << eraseHead + QByteArray::fromHex("000ffffe") + QByteArray(991, '\xFF') + '\xBE'
            << QByteArray("BE\r\n");
        QTest::newRow("PG of row C000, one 00 byte, 0xA4")
            << QByteArray::fromHex("fffe50470c000000") + QByteArray(1023, '\xFF') + '\xA4'
            << QByteArray("PG\r\n");
        // The same packet as "ED ends 0x86" with the last byte changed by one must be refused.
        QTest::newRow("ED with check byte 0x87")
            << QByteArray::fromHex("fffe4544") + ff1027 + '\x87' << QByteArray("NG\r\n");
        // A check byte computed without the two letters is refused, so the letters are part of
        // what the check byte covers.
        QTest::newRow("BE whose check byte ignores the letters")
            << eraseHead + QByteArray(995, '\xFF') + '\x27' << QByteArray("NG\r\n");
    }
    void checkByte() {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, answer);
        // Guards the hand-built rows: a miscounted padding length would fail here rather than test
        // something else.
        QCOMPARE(packet.size(), RadioModel::PacketSize);
        Driver radio;
        QCOMPARE(radio.talk(packet), packet + answer);
        // A refused packet is counted in badCheckBytes, and flash must equal the initial contents,
        // so nothing in it was acted on.
        const bool bad = answer == "NG\r\n";
        QCOMPARE(radio.model.badCheckBytes(), bad ? 1 : 0);
        if (bad)
            QCOMPARE(radio.model.flash(), RadioModel::initialFlash());
    }

    // The packet builders in the test utilities must produce the same last byte as the
    // hand-written packets above, so tests built on them send valid check bytes.
    void packetBuilderMatchesTheWire() {
        QCOMPARE(endPacket().back(), '\x86');
        QCOMPARE(erasePacket(false).back(), '\xAE');
        QCOMPARE(erasePacket(true).back(), '\xBE');
        QCOMPARE(programPacket(0xC0000, QByteArray(1, '\0')).back(), '\xA4');
    }

    // Each erase entry is a four-byte address ending two bytes before a block's end, for example
    // 0xFEFFE for 0xFE000..0xFEFFF. erased lists the addresses the model records as erased.
    void erase_data() {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<quint32>>("erased");
        const QList<quint32> eight{0xFEFFE, 0xFDFFE, 0xFBFFE, 0xF9FFE, 0xF7FFE, 0xEFFFE, 0xDFFFE, 0xCFFFE};
        // Skips the four-byte head and takes the 32 bytes of the eight standard entries.
        const QByteArray list = erasePacket(false).mid(4, 32);
        QTest::newRow("eight blocks") << list << QByteArray("BE\r\n") << eight;
        QTest::newRow("with the boot block") << list + QByteArray::fromHex("000ffffe") << QByteArray("BE\r\n")
                                             << eight + QList<quint32>{0xFFFFE};
        // An empty entry list is accepted and erases nothing.
        QTest::newRow("empty list") << QByteArray() << QByteArray("BE\r\n") << QList<quint32>{};
        QTest::newRow("only the boot block")
            << QByteArray::fromHex("000ffffe") << QByteArray("BE\r\n") << QList<quint32>{0xFFFFE};
        // An entry must be exactly a block's end minus one. An odd address, a block start, or an
        // address below the flash is refused.
        QTest::newRow("odd address") << QByteArray::fromHex("000fefff") << QByteArray("NG\r\n")
                                     << QList<quint32>{};
        QTest::newRow("block start") << QByteArray::fromHex("000fe000") << QByteArray("NG\r\n")
                                     << QList<quint32>{};
        QTest::newRow("below the flash")
            << QByteArray::fromHex("000bfffe") << QByteArray("NG\r\n") << QList<quint32>{};
        // Entries are all checked before any erase: one bad entry after eight good ones leaves
        // every block untouched.
        QTest::newRow("good entries, then a bad one: nothing erased")
            << list + QByteArray::fromHex("00012345") << QByteArray("NG\r\n") << QList<quint32>{};
    }
    void erase() {
        QFETCH(QByteArray, entries);
        QFETCH(QByteArray, answer);
        QFETCH(QList<quint32>, erased);
        Driver radio;
        // flashPacket builds a full packet from letters and a payload, so the rows only supply the
        // entries.
        const QByteArray packet = flashPacket("BE", entries);
        QCOMPARE(radio.talk(packet), packet + answer);
        QCOMPARE(radio.model.erasedBlocks(), erased);
        // rejected counts refused erase packets, one per NG row.
        QCOMPARE(radio.model.rejected(), answer == "NG\r\n" ? 1 : 0);
        for (const BlockRange& b : blockRanges) {
            // A block counts as erased when its end-minus-one address is in the expected list.
            // Every other block must still hold its initial bytes, so an erase that spills into a
            // neighbour fails. The failure message names the block start in hex.
            if (erased.contains(b.last - 1))
                QVERIFY2(allErased(radio.model, b.first, b.last), qPrintable(QString::number(b.first, 16)));
            else
                QVERIFY2(untouched(radio.model, b.first, b.last), qPrintable(QString::number(b.first, 16)));
        }
    }

    void programAfterErase() {
        Driver radio;
        // Erasing with the boot entry clears the top block too, so the last chunk can be
        // programmed onto erased flash.
        radio.talk(erasePacket(true));
        QByteArray data(1024, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(i * 7);
        // 0xFFC00 plus 1024 bytes ends exactly at 0xFFFFF, the last chunk of the flash.
        const QByteArray packet = programPacket(0xFFC00, data);
        QCOMPARE(radio.talk(packet), packet + "PG\r\n");
        // mid with no length runs to the end of flash, which here is exactly the 1024 written
        // bytes.
        QCOMPARE(radio.model.flash().mid(0xFFC00 - RadioModel::FlashBase), data);
        QCOMPARE(radio.model.unerasedWrites(), 0);

        // The same chunk again, as after a lost answer: same contents, but every
        // byte other than 0xFF lands on programmed flash.
        radio.talk(packet);
        QCOMPARE(radio.model.flash().mid(0xFFC00 - RadioModel::FlashBase), data);
        // Since 7 is odd, i * 7 covers each byte value once per 256 values of i, so 0xFF appears 4
        // times in 1024 bytes. The rewrite therefore counts 1020 unerased writes.
        QCOMPARE(radio.model.unerasedWrites(), data.size() - data.count('\xFF'));
    }

    // Programming onto unerased flash can only clear bits: each resulting byte is the old byte
    // ANDed with the new one.
    void programWithoutEraseOnlyClearsBits() {
        Driver radio;
        const QByteArray data(1024, '\x0F');
        radio.talk(programPacket(0xC0400, data));
        // The initial flash holds no 0xFF byte (flashChecksum checks this), so all 1024 bytes land
        // on programmed flash.
        QCOMPARE(radio.model.unerasedWrites(), 1024);
        const QByteArray before = RadioModel::initialFlash().mid(0x400, 1024);
        // Samples every 97th byte rather than all 1024, against the initial contents masked with
        // 0x0F.
        for (int i = 0; i < 1024; i += 97)
            QCOMPARE(radio.model.flashAt(0xC0400 + i), std::uint8_t(before[i] & 0x0F));
    }

    void programAddress_data() {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("first chunk") << quint32{0xC0000} << QByteArray("PG\r\n");
        QTest::newRow("last chunk") << quint32{0xFFC00} << QByteArray("PG\r\n");
        // 0xBFC00 is below the flash. 0xFFC01 plus 1024 would end at 0x100000, one past the top.
        QTest::newRow("below the flash") << quint32{0xBFC00} << QByteArray("NG\r\n");
        QTest::newRow("runs past the top") << quint32{0xFFC01} << QByteArray("NG\r\n");
    }
    void programAddress() {
        QFETCH(quint32, address);
        QFETCH(QByteArray, answer);
        Driver radio;
        const QByteArray packet = programPacket(address, QByteArray(1024, '\0'));
        QCOMPARE(radio.talk(packet), packet + answer);
        // A refused program packet is still counted as a PG message.
        QCOMPARE(radio.model.count(Kind::PG), 1);
    }

    void unknownPacketLetters() {
        Driver radio;
        const QByteArray packet = flashPacket("XX");
        QCOMPARE(radio.talk(packet), packet + "NG\r\n");
        // Unknown letters are refused and counted under Kind::Unknown.
        QCOMPARE(radio.model.count(Kind::Unknown), 1);
    }

    // The same legacy frames are tested in both modes. In mode FL each frame is preceded by "CL~",
    // which is echoed with it.
    void legacyRowProtocol_data() {
        QTest::addColumn<QByteArray>("connect");
        QTest::addColumn<QByteArray>("leadIn");
        QTest::newRow("mode E") << QByteArray("QZ~E\r") << QByteArray();
        QTest::newRow("mode FL") << QByteArray("FL\r") << QByteArray("CL~");
    }
    void legacyRowProtocol() {
        QFETCH(QByteArray, connect);
        QFETCH(QByteArray, leadIn);
        // The connect code is set to "OK" so every answer in this test shares the same status
        // form.
        Driver radio({.legacyConnectCode = "OK"});
        const QByteArray ok = "OK\r\n" + legacyPad;
        // An erase frame is four bytes plus 16 zero bytes, 20 in all, like every legacy frame
        // here.
        const QByteArray eraseFrame = QByteArray::fromHex("01010d0a") + QByteArray(16, '\0');
        const QByteArray rowData = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        // A row frame is a two-byte address, 16 data bytes and 2 trailing bytes. Here 0x0120 puts
        // the data at 0xC0120..0xC012F.
        const QByteArray row = QByteArray::fromHex("0120") + rowData + QByteArray(2, '\0');
        // The program acknowledges a row by sending "OK\r\n" followed by the row's last 16 bytes,
        // and only then is the row written.
        const QByteArray ack = "OK\r\n" + row.sliced(4);
        // The end frame keeps the row's tail after its own four bytes.
        const QByteArray endFrame = QByteArray::fromHex("00000d0a") + row.sliced(4);

        QCOMPARE(radio.talk(connect), connect + ok);
        // The radio answers a row frame by returning the row itself. Every other frame gets ok.
        for (const auto& [frame, answer] : QList<std::pair<QByteArray, QByteArray>>{
                 {eraseFrame, ok}, {row, row}, {ack, ok}, {endFrame, ok}})
            QCOMPARE(radio.talk(leadIn + frame), leadIn + frame + answer);

        // The connect message is not a Legacy message, so the four frames give a count of 4.
        QCOMPARE(radio.model.count(Kind::Legacy), 4);
        // The end frame returns the model to command mode.
        QCOMPARE(radio.model.mode(), RadioModel::Mode::Command);
        QCOMPARE(radio.model.flash().mid(0x120, 16), rowData);
        QVERIFY(allErased(radio.model, 0xC0000, 0xC011F));
        // Legacy erase clears 0xC0000..0xFEFFF except the written row, and leaves the top 4 KB
        // block at its initial contents.
        QVERIFY(allErased(radio.model, 0xC0130, 0xFEFFF));
        QVERIFY(untouched(radio.model, 0xFF000, 0xFFFFF));
    }

    void legacyRejectedRowIsNotWritten() {
        Driver radio;
        radio.talk("QZ~E\r");
        radio.talk(QByteArray::fromHex("01010d0a") + QByteArray(16, '\0'));
        const QByteArray row = QByteArray::fromHex("0200") + QByteArray(18, '\x11');
        // The row is returned as in legacyRowProtocol, but the program then answers NG, and the
        // radio still answers OK to that.
        QCOMPARE(radio.talk(row), row + row);
        // After the NG, the row at 0xC0200 is not written.
        QCOMPARE(radio.talk("NG\r\n" + row.sliced(4)), "NG\r\n" + row.sliced(4) + "OK\r\n" + legacyPad);
        // An acknowledge with no row pending has nothing to write.
        QCOMPARE(radio.talk("OK\r\n" + row.sliced(4)), "OK\r\n" + row.sliced(4) + "NG\r\n" + legacyPad);
        // The 16 bytes where row 0x0200 would go are still erased, so neither acknowledgement
        // wrote anything.
        QVERIFY(allErased(radio.model, 0xC0200, 0xC020F));
    }

    // The erase and end codes are set to the same value per row. Only "OK" erases and returns the
    // model to command mode; any other code leaves flash and mode as they were.
    void legacyEraseAndEndCodes_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<QByteArray>("status"); // at the head of both answers
        QTest::addColumn<bool>("erased");
        QTest::addColumn<int>("modeAfterEnd");

        const int legacyE = int(RadioModel::Mode::LegacyE), command = int(RadioModel::Mode::Command);
        QTest::newRow("OK") << RadioOptions{} << QByteArray("OK") << true << command;
        QTest::newRow("BE") << with([](RadioOptions& o) { o.legacyEraseCode = o.legacyEndCode = "BE"; })
                            << QByteArray("BE") << false << legacyE;
        QTest::newRow("ED") << with([](RadioOptions& o) { o.legacyEraseCode = o.legacyEndCode = "ED"; })
                            << QByteArray("ED") << false << legacyE;
        QTest::newRow("NG") << with([](RadioOptions& o) { o.legacyEraseCode = o.legacyEndCode = "NG"; })
                            << QByteArray("NG") << false << legacyE;
    }
    void legacyEraseAndEndCodes() {
        QFETCH(RadioOptions, options);
        QFETCH(QByteArray, status);
        QFETCH(bool, erased);
        QFETCH(int, modeAfterEnd);

        Driver radio(options);
        radio.talk("QZ~E\r");
        const QByteArray erase = QByteArray::fromHex("01010d0a") + legacyPad;
        const QByteArray end = QByteArray::fromHex("00000d0a") + legacyPad;
        const QByteArray answer = status + "\r\n" + legacyPad;
        QCOMPARE(radio.talk(erase), erase + answer);
        // With a refusing erase code the erased region keeps its initial bytes, which contain no
        // 0xFF, so allErased is false.
        QCOMPARE(allErased(radio.model, 0xC0000, 0xFEFFF), erased);
        QVERIFY(untouched(radio.model, 0xFF000, 0xFFFFF));
        QCOMPARE(radio.talk(end), end + answer);
        QCOMPARE(int(radio.model.mode()), modeAfterEnd);
    }

    // Each row sets fault options and compares the whole output of all messages. The slot also
    // checks that every message was counted, answered or not.
    void faults_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<QByteArrayList>("messages");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray be = erasePacket(false);
        const QByteArray pg = programPacket(0xC0000, "data");
        QByteArray badPg = pg;
        // Index 1031 is the last byte of a 1032-byte packet, its check byte. Adding one makes it
        // wrong.
        badPg[1031] = static_cast<char>(badPg[1031] + 1);

        // silent suppresses even the echo, while echoOnly drops only the answer.
        QTest::newRow("silent") << with([](RadioOptions& o) { o.silent = true; }) << QByteArrayList{identify}
                                << QByteArray();
        QTest::newRow("echo only") << with([](RadioOptions& o) { o.echoOnly = true; })
                                   << QByteArrayList{identify} << identify;
        QTest::newRow("identify: region error")
            << with([](RadioOptions& o) { o.identifyCode = "RE"; }) << QByteArrayList{identify}
            << identify + QByteArray::fromHex("0d0a52450d0a");
        // faultsFor(kind).reply replaces the whole answer bytes, framing included. identifyCode
        // replaces only the code inside the normal framing.
        QTest::newRow("identify in status form")
            << with([](RadioOptions& o) { o.faultsFor(Kind::Identify).reply = "OK\r\n"; })
            << QByteArrayList{identify} << identify + "OK\r\n";
        QTest::newRow("identify in lower case") << with([](RadioOptions& o) { o.identifyCode = "ok"; })
                                                << QByteArrayList{identify} << identify + "\r\nok\r\n";
        QTest::newRow("identify framed LF CR")
            << with([](RadioOptions& o) { o.faultsFor(Kind::Identify).reply = "\r\nOK\n\r"; })
            << QByteArrayList{identify} << identify + "\r\nOK\n\r";
        QTest::newRow("connect answered OK") << with([](RadioOptions& o) { o.connectCode = "OK"; })
                                             << QByteArrayList{connectFlash} << connectFlash + "OK\r\n";
        QTest::newRow("legacy connect answered OK")
            << with([](RadioOptions& o) { o.legacyConnectCode = "OK"; }) << QByteArrayList{"FL\r"}
            << "FL\rOK\r\n" + legacyPad;
        // ngFirst counts from the first message of that kind: the first two erases are refused and
        // the third is answered normally.
        QTest::newRow("NG to the first two erases")
            << with([](RadioOptions& o) { o.faultsFor(Kind::BE).ngFirst = 2; }) << QByteArrayList{be, be, be}
            << be + "NG\r\n" + be + "NG\r\n" + be + "BE\r\n";
        QTest::newRow("NG to a row frame")
            << with([](RadioOptions& o) { o.faultsFor(Kind::Legacy).ngFirst = 1; })
            << QByteArrayList{"QZ~E\r", QByteArray(20, '\x22')}
            << "QZ~E\rCT\r\n" + legacyPad + QByteArray(20, '\x22') + "NG\r\n" + legacyPad;
        QTest::newRow("OK instead of PG")
            << with([](RadioOptions& o) { o.faultsFor(Kind::PG).okInstead = true; }) << QByteArrayList{pg}
            << pg + "OK\r\n";
        // okInstead changes only the answer to an accepted packet. A bad check byte is still
        // refused with NG.
        QTest::newRow("OK instead does not hide a bad check byte")
            << with([](RadioOptions& o) { o.faultsFor(Kind::PG).okInstead = true; }) << QByteArrayList{badPg}
            << badPg + "NG\r\n";
        QTest::newRow("end answered EE")
            << with([](RadioOptions& o) { o.faultsFor(Kind::ED).reply = "EE\r\n"; })
            << QByteArrayList{endPacket()} << endPacket() + "EE\r\n";
        QTest::newRow("garbage ahead of the first echo")
            << with([](RadioOptions& o) {
                   // The length is given because the garbage starts with a zero byte, which would
                   // otherwise end the literal.
                   o.garbage = QByteArray("\x00\x55", 2);
                   // garbageFirst limits the garbage to the first message. Without it, as in the
                   // next row, garbage precedes every echo.
                   o.garbageFirst = 1;
               })
            << QByteArrayList{identify, identify}
            << QByteArray("\x00\x55", 2) + identify + framedOK + identify + framedOK;
        QTest::newRow("garbage ahead of every echo")
            << with([](RadioOptions& o) { o.garbage = "zz"; }) << QByteArrayList{identify, connectFlash}
            << "zz" + identify + framedOK + "zz" + connectFlash + "CT\r\n";
    }
    void faults() {
        QFETCH(RadioOptions, options);
        QFETCH(QByteArrayList, messages);
        QFETCH(QByteArray, expected);
        Driver radio(options);
        QByteArray out;
        for (const QByteArray& m : messages)
            out += radio.talk(m);
        QCOMPARE(out, expected);
        // Messages are counted even when the radio is silent or only echoes.
        QCOMPARE(radio.model.messageCount(), messages.size());
    }

    // A radio that answers NG, or does not answer at all, has not done the work.
    void refusedMessagesAreNotActedOn_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<int>("erasesDone");
        // With the first erase refused, only the second acts, so 8 blocks are recorded instead of
        // 16.
        QTest::newRow("NG first") << with([](RadioOptions& o) { o.faultsFor(Kind::BE).ngFirst = 1; }) << 1;
        QTest::newRow("silent") << with([](RadioOptions& o) { o.silent = true; }) << 0;
        QTest::newRow("echo only") << with([](RadioOptions& o) { o.echoOnly = true; }) << 0;
    }
    void refusedMessagesAreNotActedOn() {
        QFETCH(RadioOptions, options);
        QFETCH(int, erasesDone);
        Driver radio(options);
        radio.talk(erasePacket(false));
        radio.talk(erasePacket(false));
        QCOMPARE(radio.model.count(Kind::BE), 2);
        // The eight standard entries are recorded once per erase that was acted on.
        QCOMPARE(radio.model.erasedBlocks().size(), 8 * erasesDone);
    }

    void lateAnswers_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<QList<qint64>>("delays");
        // Delays are in microseconds; millis(6000) matches the 6'000'000 in the list. lateFirst =
        // 1 applies the delay to the first identify only.
        QTest::newRow("late every time")
            << with([](RadioOptions& o) { o.faultsFor(Kind::Identify).late = millis(6000); })
            << QList<qint64>{6'000'000, 6'000'000};
        QTest::newRow("late the first time") << with([](RadioOptions& o) {
            o.faultsFor(Kind::Identify).late = millis(6000);
            o.faultsFor(Kind::Identify).lateFirst = 1;
        }) << QList<qint64>{6'000'000, 0};
        QTest::newRow("processing time")
            << with([](RadioOptions& o) { o.faultsFor(Kind::Identify).processing = 2500; })
            << QList<qint64>{2500, 2500};
        // A processing time of 2500 us plus a late delay of 100 ms gives 102500 us on the first
        // identify. The second has processing alone.
        QTest::newRow("processing and late add up") << with([](RadioOptions& o) {
            o.faultsFor(Kind::Identify).processing = 2500;
            o.faultsFor(Kind::Identify).late = millis(100);
            o.faultsFor(Kind::Identify).lateFirst = 1;
        }) << QList<qint64>{102'500, 2500};
        // Faults set for one kind do not delay another: identify is answered at once.
        QTest::newRow("other kinds are on time")
            << with([](RadioOptions& o) { o.faultsFor(Kind::PG).late = millis(6000); })
            << QList<qint64>{0, 0};
    }
    void lateAnswers() {
        QFETCH(RadioOptions, options);
        QFETCH(QList<qint64>, delays);
        Driver radio(options);
        for (const qint64 delay : delays) {
            // Each delay is measured from the clock at the moment identify is written.
            const Micros start = radio.now;
            if (delay == 0) {
                QCOMPARE(radio.talk(identify), identify + framedOK);
                continue;
            }
            QCOMPARE(radio.talk(identify), identify); // the echo is never late
            // Running to one microsecond before the due time yields nothing, and running to
            // exactly that time yields the answer, which pins the delay to the microsecond.
            QCOMPARE(radio.runUntil(start + delay - 1), QByteArray());
            QCOMPARE(radio.runUntil(start + delay), framedOK);
        }
    }

    void hangUp_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<int>("answered");
        // hangUpKind restricts the hang-up count to PG messages. After the second PG, identify and
        // two PGs have been answered, 3 in all.
        QTest::newRow("after the second PG") << with([](RadioOptions& o) {
            o.hangUpAfter = 2;
            o.hangUpKind = Kind::PG;
        }) << 3;
        QTest::newRow("after the first message") << with([](RadioOptions& o) { o.hangUpAfter = 1; }) << 1;
        QTest::newRow("after three messages") << with([](RadioOptions& o) { o.hangUpAfter = 3; }) << 3;
    }
    void hangUp() {
        QFETCH(RadioOptions, options);
        QFETCH(int, answered);
        // Pacing makes answers take time to go out, so the test can check that the hang-up waits
        // until the answer has been sent.
        options.pacing = {57600, 10, 0};
        Driver radio(options);
        const QByteArrayList messages{identify, programPacket(0xC0000, "a"), programPacket(0xC0400, "b"),
                                      programPacket(0xC0800, "c")};
        QByteArray out;
        for (const QByteArray& m : messages) {
            const bool connected = !radio.model.hungUp();
            // receive is called directly, with the current clock, so the hang-up state can be
            // checked between receipt and sending.
            radio.model.receive(m, radio.now);
            if (connected)
                QVERIFY(!radio.model.hungUp()); // the cable goes only once the answer is out
            // One second is ample at 57600 baud for a 1032-byte echo plus its answer (about 0.18
            // s).
            out += radio.runUntil(radio.now + millis(1000));
        }
        QVERIFY(radio.model.hungUp());
        QCOMPARE(radio.model.messageCount(), answered);
        // Once hung up nothing further is scheduled.
        QVERIFY(!radio.model.nextEventTime());
        const QByteArrayList answers{framedOK, "PG\r\n", "PG\r\n", "PG\r\n"};
        QCOMPARE(out, exchange(messages.first(answered), answers.first(answered)));
        // Bytes arriving after the hang-up are neither echoed nor acted on. They are counted in
        // bytesIgnored, which equals the total length of the unanswered messages.
        QCOMPARE(radio.model.bytesIgnored(), exchange(messages.sliced(answered), {}).size());
    }

    void bytesAtAnotherRateAreLost_data() {
        QTest::addColumn<int>("senderBaud");
        QTest::addColumn<bool>("heard");
        QTest::newRow("same rate") << 57600 << true;
        // A sender rate of 0 means the rate is unknown, and such bytes are accepted.
        QTest::newRow("rate unknown") << 0 << true;
        QTest::newRow("38400") << 38400 << false;
    }
    void bytesAtAnotherRateAreLost() {
        QFETCH(int, senderBaud);
        QFETCH(bool, heard);
        // onlyBaud makes the model drop bytes sent at any other known rate.
        Driver radio({.onlyBaud = 57600});
        radio.model.receive(identify, 0, senderBaud);
        QCOMPARE(radio.runUntil(0), heard ? identify + framedOK : QByteArray());
        // Lost bytes are counted whole: all 9 bytes of identify.
        QCOMPARE(radio.model.bytesIgnored(), heard ? 0 : identify.size());
    }

    // Idle time runs from "everything sent has been handed over" to the
    // program's next byte.
    void idleTime_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<qint64>("nextWrite");
        QTest::addColumn<qint64>("idle");
        QTest::newRow("unpaced") << RadioOptions{} << qint64{250'000} << qint64{250'000};
        // 15 bytes at 57600 baud are out at 2605 us.
        QTest::newRow("57600") << RadioOptions{.pacing = {57600, 10, 0}} << qint64{10'000} << qint64{7395};
        // With 1 ms frames the 2605 us of output is rounded up to the 3000 us frame boundary,
        // leaving 7000 us before the write at 10000 us.
        QTest::newRow("57600 in 1 ms frames")
            << RadioOptions{.pacing = {57600, 10, 1000}} << qint64{10'000} << qint64{7000};
        // A write before the answer has finished going out leaves no idle time.
        QTest::newRow("written before the answer was out")
            << RadioOptions{.pacing = {57600, 10, 0}} << qint64{1000} << qint64{0};
        // A silent radio sends nothing, so idle time runs from the last byte received at 0 to the
        // next write at 5 s.
        QTest::newRow("silent: from the last byte received")
            << with([](RadioOptions& o) { o.silent = true; }) << qint64{5'000'000} << qint64{5'000'000};
    }
    void idleTime() {
        QFETCH(RadioOptions, options);
        QFETCH(qint64, nextWrite);
        QFETCH(qint64, idle);
        Driver radio(options);
        // The second argument of talk moves the clock on, so the next message arrives at
        // nextWrite.
        radio.talk(identify, nextWrite);
        // Idle time is measured when the next message arrives, so it is still 0 after the first.
        QCOMPARE(radio.model.idleTime(), 0);
        radio.talk(connectFlash);
        QCOMPARE(radio.model.idleTime(), idle);
    }

    void messagesRecordedInOrder() {
        Driver radio;
        // messages[1].at shows that the clock reaches the given time before the following message,
        // so connectFlash is stamped at 40 ms.
        radio.talk(identify, millis(40));
        radio.talk(connectFlash, millis(90));
        radio.talk(endPacket());
        const auto& messages = radio.model.messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0].kind, Kind::Identify);
        QCOMPARE(messages[1].kind, Kind::Connect);
        QCOMPARE(messages[1].at, millis(40));
        QCOMPARE(messages[2].kind, Kind::ED);
        QCOMPARE(messages[2].bytes, endPacket());
        QCOMPARE(messages[2].at, millis(90));
        // 9 bytes of identify, 9 of connectFlash and a 1032-byte end packet.
        QCOMPARE(radio.model.bytesReceived(), identify.size() + connectFlash.size() + 1032);
        // Everything received is echoed. The answers add 6 bytes for framedOK and 4 each for
        // "CT\r\n" and "ED\r\n".
        QCOMPARE(radio.model.bytesSent(), radio.model.bytesReceived() + 6 + 4 + 4);
    }

    void flashChecksum() {
        Driver radio;
        // The initial flash holds no 0xFF, so any erase or program shows up in a comparison with
        // it.
        QVERIFY(!RadioModel::initialFlash().contains('\xFF'));
        QCOMPARE(radio.model.flashCrc32(), 0xCA86EE3Bu);
        radio.talk(erasePacket(true));
        // The boot-entry erase clears all nine blocks, which is the whole 0x40000 bytes.
        QCOMPARE(radio.model.flashCrc32(), 0xB7094978u); // 256 KB of 0xFF
    }

    void dumpFlash() {
        QTemporaryDir dir;
        Driver radio;
        radio.talk(programPacket(0xC0000, "written"));
        const QString path = dir.filePath("flash.bin");
        // dumpFlash writes the raw flash bytes and returns whether it succeeded.
        QVERIFY(radio.model.dumpFlash(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), radio.model.flash());
        // A path in a missing directory fails, and dumpFlash reports false rather than creating
        // the directory.
        QVERIFY(!radio.model.dumpFlash(dir.filePath("missing/flash.bin")));
    }

    // Without a radio the cable still echoes, whatever the radio that was taken
    // off did; nothing answers and nothing is acted on.
    void takenOffOnlyEchoes_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::newRow("healthy") << RadioOptions{};
        QTest::newRow("silent") << with([](RadioOptions& o) { o.silent = true; });
        QTest::newRow("garbage") << with([](RadioOptions& o) { o.garbage = "zz"; });
    }
    void takenOffOnlyEchoes() {
        QFETCH(RadioOptions, options);
        Driver radio(options);
        // takeOff removes the radio from the cable at the current time.
        radio.model.takeOff(radio.now);
        QVERIFY(!radio.model.radioOn());
        const QByteArray be = erasePacket(true);
        QCOMPARE(radio.talk(identify), identify);
        QCOMPARE(radio.talk(be), be);
        // Messages are still counted by kind while the radio is off, though none is answered or
        // acted on.
        QCOMPARE(radio.model.count(Kind::Identify), 1);
        QCOMPARE(radio.model.count(Kind::BE), 1);
        QVERIFY(radio.model.erasedBlocks().isEmpty());
        QCOMPARE(radio.model.flash(), RadioModel::initialFlash());
    }

    // With 300 ms of processing, the answer to identify is still pending when the radio is taken
    // off at 100 ms.
    void takenOffBeforeItAnswers() {
        Driver radio(with([](RadioOptions& o) { o.faultsFor(Kind::Identify).processing = millis(300); }));
        QCOMPARE(radio.talk(identify, millis(100)), identify);
        radio.model.takeOff(radio.now);
        QCOMPARE(radio.runUntil(millis(1000)), QByteArray());
        // Taking the radio off drops its pending answer, and nothing is left scheduled.
        QVERIFY(!radio.model.nextEventTime());
    }

    // The hang-up still comes when the answer it followed is withdrawn: the
    // cable is pulled all the same.
    void hangUpOutlivesTheRadio() {
        // The hang-up is set to follow the first answer, which is still being processed when the
        // radio is taken off.
        Driver radio(with([](RadioOptions& o) {
            o.faultsFor(Kind::Identify).processing = millis(300);
            o.hangUpAfter = 1;
        }));
        radio.talk(identify, millis(100));
        radio.model.takeOff(radio.now);
        QCOMPARE(radio.runUntil(millis(1000)), QByteArray());
        // The hang-up happens even though its answer was dropped.
        QVERIFY(radio.model.hungUp());
    }

    // A radio put on has its own flash, as new, and its own faults, counted
    // from its own first message.
    void putOnANewRadio() {
        Driver radio(with([](RadioOptions& o) { o.faultsFor(Kind::BE).ngFirst = 1; }));
        const QByteArray be = erasePacket(false);
        const QByteArray pg = programPacket(0xC0000, QByteArray::fromHex("0011223344"));
        // The first erase is refused and the second acts. The program packet then writes five
        // bytes at the start of flash.
        QCOMPARE(radio.talk(be), be + "NG\r\n");
        QCOMPARE(radio.talk(be), be + "BE\r\n");
        QCOMPARE(radio.talk(pg), pg + "PG\r\n");
        QCOMPARE(radio.model.flash().first(5), QByteArray::fromHex("0011223344"));

        radio.model.takeOff(radio.now);
        RadioOptions second;
        second.faultsFor(Kind::BE).ngFirst = 1;
        second.identifyCode = "RE";
        // The new radio starts with initial flash, no erased blocks and no unerased writes, and
        // its own options take effect.
        radio.model.putOn(second);
        QVERIFY(radio.model.radioOn());
        QCOMPARE(radio.model.flash(), RadioModel::initialFlash());
        QVERIFY(radio.model.erasedBlocks().isEmpty());
        QCOMPARE(radio.model.unerasedWrites(), 0);
        QCOMPARE(radio.talk(identify), identify + QByteArray::fromHex("0d0a52450d0a"));
        // The new radio's ngFirst counts from its own first erase, so it refuses again even though
        // the line has already carried two erases.
        QCOMPARE(radio.talk(be), be + "NG\r\n");
        QCOMPARE(radio.model.count(Kind::BE), 3); // the line's count runs on
    }

    // A radio put on takes the cable's pacing, not its own.
    void putOnKeepsTheCablesPacing() {
        RadioOptions cable;
        cable.pacing = {57600, 10, 0};
        Driver radio(cable);
        radio.model.putOn(RadioOptions{});
        // putOn keeps the pacing set when the Driver was built, although the new options carry the
        // defaults.
        QCOMPARE(radio.model.options().pacing.baud, 57600);
        // At 10 bits per byte, 1000 us / 173.6 us ≈ 5.76, so only 5 whole bytes of the echo are
        // out by 1 ms.
        QCOMPARE(radio.talk(identify, millis(1)), identify.first(5)); // 173.6 us a byte
    }

    // After it has ended loading the radio restarts: it answers nothing for a
    // while, the cable echoes, then it answers again.
    void silentAfterEnd_data() {
        QTest::addColumn<RadioOptions>("options");
        QTest::addColumn<qint64>("silentUs");
        // The silence runs from the moment the end answer goes out.
        QTest::newRow("2 s") << with([](RadioOptions& o) { o.silentAfterEnd = millis(2000); })
                             << qint64(2'000'000);
        // The ED answer is 500 ms late, so the 2 s of silence ends at 2.5 s.
        QTest::newRow("counted from a late answer") << with([](RadioOptions& o) {
            o.silentAfterEnd = millis(2000);
            o.faultsFor(Kind::ED).late = millis(500);
        }) << qint64(2'500'000);
        // A refused end does not restart the radio, so identify is answered straight away.
        QTest::newRow("not after an NG") << with([](RadioOptions& o) {
            o.silentAfterEnd = millis(2000);
            o.faultsFor(Kind::ED).ngFirst = 1;
        }) << qint64(0);
    }
    void silentAfterEnd() {
        QFETCH(RadioOptions, options);
        QFETCH(qint64, silentUs);
        Driver radio(options);
        // The clock is moved to 600 ms, past the 500 ms late answer, so the late row's answer is
        // already in the output.
        QCOMPARE(radio.talk(endPacket(), millis(600)), endPacket() + (silentUs > 0 ? "ED\r\n" : "NG\r\n"));
        if (silentUs > 0) {
            // Just before the silence ends, identify gets only its echo, though it is still
            // counted as a message.
            radio.runUntil(silentUs - 1);
            QCOMPARE(radio.talk(identify), identify);
            QCOMPARE(radio.model.count(Kind::Identify), 1);
        }
        // std::max keeps the clock from going back when silentUs is 0 or already passed.
        radio.runUntil(std::max<Micros>(radio.now, silentUs));
        QCOMPARE(radio.talk(identify), identify + framedOK);
    }

    void kindNames() {
        // Every kind below KindCount must map back to itself through its name.
        for (int i = 0; i < KindCount; ++i)
            QCOMPARE(kindFromName(kindName(Kind(i))), std::optional<Kind>(Kind(i)));
        QCOMPARE(kindFromName("BE"), std::optional<Kind>(Kind::BE));
        // An unknown name yields nullopt rather than a default kind.
        QCOMPARE(kindFromName("frame"), std::nullopt);
    }
};

// Runs the tests without a GUI application. The moc include is needed because this .cpp file
// declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestRadioModel)
#include "tst_radio_model.moc"
