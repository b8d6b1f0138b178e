// The flash packets "BE", "PG" and "ED": their bytes, the attempts and answers
// each procedure accepts, the chunk walk with its progress outputs, the boot
// block behind the access code, and a whole erase-write-end into the radio.
#include "firmware.h"
#include "image/embedded_image.h"
#include "link_rig.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace rqv5;
using namespace rqv5::test;
using sim::Kind;

Q_DECLARE_METATYPE(rqv5::sim::RadioOptions)

namespace {

// The erase entries that the BE packets below carry: eight 4-byte entries, 32 bytes in all, placed
// right after the 4-byte header. With the access code, a ninth entry follows them at offset 36.
const QByteArray eraseEntries = QByteArray::fromHex("000feffe000fdffe000fbffe000f9ffe"
                                                    "000f7ffe000efffe000dfffe000cfffe");

QByteArray ff(int n) {
    return QByteArray(n, '\xFF');
}

// Copies the link's whole transmit buffer, Link::PacketSize bytes, so it can be compared in hex.
QByteArray txPacket(const Link& link) {
    return QByteArray(reinterpret_cast<const char*>(link.TxPacket.data()), Link::PacketSize);
}

// Flags `row` and stores `bytes` in it.
void putRow(MemoryImage& image, int row, const QByteArray& bytes) {
    // Byte c goes into column c of the row. Columns past bytes.size() keep what they held.
    for (int c = 0; c < bytes.size(); ++c)
        image.ImageData(row, c) = static_cast<std::uint8_t>(bytes[c]);
    image.RowHasData(row) = MemoryImage::True;
}

// Two chunks with data, the first and the last below the boot block.
void twoChunks(MemoryImage& image) {
    // A chunk is 64 rows, so 0xC000 starts the first chunk and 0xFEFF ends the chunk starting at
    // 0xFEC0. No chunk between them has a flagged row.
    putRow(image, 0xC000, QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    putRow(image, 0xFEFF, QByteArray::fromHex("0123456789abcdef0123456789abcdef"));
}

// Rows 64 apart, from 0xC000 up to and including lastChunk. chunkStarts(0xFEC0) gives 252 rows,
// and chunkStarts(0xFFC0) gives 256.
QList<int> chunkStarts(int lastChunk) {
    QList<int> rows;
    for (int row = 0xC000; row <= lastChunk; row += 64)
        rows << row;
    return rows;
}

// The progress texts expected for those rows, for example "C0000" for row 0xC000 and "FEC00" for
// row 0xFEC0.
QStringList addressTexts(const QList<int>& rows) {
    QStringList texts;
    for (int row : rows)
        texts << rowAddressText(row);
    return texts;
}

// The flash address of every "PG" packet the radio received, in order.
QList<int> programmedAddresses(const sim::RadioModel& radio) {
    // Bytes 4 to 6 of a PG packet hold a 24-bit flash address, high byte first; row 0xFEC0 shows
    // up as 0xFEC00, its row times 16.
    QList<int> addresses;
    for (const auto& m : radio.messages())
        if (m.kind == Kind::PG)
            addresses << (std::uint8_t(m.bytes[4]) << 16 | std::uint8_t(m.bytes[5]) << 8 |
                          std::uint8_t(m.bytes[6]));
    return addresses;
}

// The rqv5.link debug lines containing `word` that `action` logs.
QStringList traceOf(const QString& word, const std::function<void()>& action) {
    // A message handler must be a plain function pointer, so the lambda captures nothing and
    // reaches the list and the word through these statics. Each call points them at its own
    // values.
    static QStringList* lines = nullptr;
    static QString filter;
    QStringList captured;
    lines = &captured;
    filter = word;
    // Turns on rqv5.link debug output just for the action; the rules are cleared again afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("rqv5.link.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (QLatin1String(context.category) == QLatin1String("rqv5.link") && text.contains(filter))
                lines->append(text);
        });
    action();
    // Restores the earlier handler and the filter rules before returning, so later tests log as
    // before.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    lines = nullptr;
    return captured;
}

// Runs one of the three flash procedures by the name the data rows use; any other name aborts the
// test.
std::int16_t run(LinkRig& r, const QString& procedure) {
    if (procedure == "erase")
        return r.link.FlashErase();
    if (procedure == "write")
        return r.link.FlashWriteImage();
    if (procedure == "end")
        return r.link.FlashEnd();
    qFatal("no procedure %s", qPrintable(procedure));
}

Kind packetKind(const QString& procedure) {
    // Any name other than "erase" or "write" maps to ED, the packet that "end" sends.
    return procedure == "erase" ? Kind::BE : procedure == "write" ? Kind::PG : Kind::ED;
}

} // namespace

class FlashTest : public QObject {
    Q_OBJECT

private slots:
    // --- Packet bytes --------------------------------------------------------------

    void packets_data() {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QByteArray>("expected");

        // Each packet is 1032 bytes: a 4-byte header, a body padded with 0xFF, and one final check
        // byte. For ED that is 4 + 1027 + 1.
        QTest::newRow("ED") << "ED" << QByteArray::fromHex("fffe4544") + ff(1027) + QByteArray::fromHex("86");
        // BE: the header, the 32 entry bytes, 995 bytes of 0xFF and the check byte, which is 4 +
        // 32 + 995 + 1 = 1032.
        QTest::newRow("BE") << "BE" << QByteArray::fromHex("fffe4245") + eraseEntries + ff(995) + "\xAE";
        // The boot block adds one more 4-byte entry and takes four bytes off the padding, leaving
        // 991.
        QTest::newRow("BE with the boot block") << "BE boot"
                                                << QByteArray::fromHex("fffe4245") + eraseEntries +
                                                       QByteArray::fromHex("000ffffe") + ff(991) + "\xBE";
        // PG: the header, 3 address bytes, then the chunk's 1024 data bytes (64 rows of 16). The
        // one cell that packets sets to 0x00 is the only data byte that is not 0xFF.
        QTest::newRow("PG at C000, first byte 00")
            << "PG C000" << QByteArray::fromHex("fffe50470c000000") + ff(1023) + "\xA4";
        // Row 0xFEC0 gives the address bytes 0F EC 00, and the untouched chunk is all 0xFF.
        QTest::newRow("PG at FEC0, erased")
            << "PG FEC0" << QByteArray::fromHex("fffe50470fec00") + ff(1024) + "\x92";
        // Rows without data go out as 0xFF; the flagged last row ends the data.
        QTest::newRow("PG, only the last row")
            << "PG last row"
            << QByteArray::fromHex("fffe50470c0000") + ff(1008) +
                   QByteArray::fromHex("000102030405060708090a0b0c0d0e0f") + "\x2B";
    }

    void packets() {
        QFETCH(QString, packet);
        QFETCH(QByteArray, expected);

        LinkRig r;
        // Filling with 0x55 first makes any byte a build leaves untouched show up in the
        // comparison.
        r.link.TxPacket.fill(0x55); // every build sets all 1032 bytes
        if (packet == "ED") {
            r.link.BuildEndPacket();
        } else if (packet.startsWith("BE")) {
            r.link.BuildErasePacket(packet == "BE boot");
        } else if (packet == "PG C000") {
            r.image.ImageData(0xC000, 0) = 0x00;
            r.link.BuildProgramPacket(0xC000);
        } else if (packet == "PG FEC0") {
            r.link.BuildProgramPacket(0xFEC0);
        } else {
            putRow(r.image, 0xC03F, QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
            r.link.BuildProgramPacket(0xC000);
        }
        // Comparing the hex forms makes a mismatch print readably.
        QCOMPARE(txPacket(r.link).toHex(), expected.toHex());
    }

    void eachProcedureSendsItsPacket_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("erase") << "erase"
                               << QByteArray::fromHex("fffe4245") + eraseEntries + ff(995) + "\xAE";
        QTest::newRow("end") << "end" << QByteArray::fromHex("fffe4544") + ff(1027) + "\x86";
        // With the same single 00 cell, the write's packet equals the "PG C000" row above.
        QTest::newRow("write") << "write" << QByteArray::fromHex("fffe50470c000000") + ff(1023) + "\xA4";
    }

    void eachProcedureSendsItsPacket() {
        QFETCH(QString, procedure);
        QFETCH(QByteArray, packet);

        LinkRig r;
        r.image.ImageData(0xC000, 0) = 0x00;
        r.image.RowHasData(0xC000) = MemoryImage::True;
        run(r, procedure);
        // Each procedure sends its packet as two port writes, and together they make the whole
        // packet; the radio must find no wrong check byte.
        const auto writes = r.port->writes();
        QCOMPARE(writes.size(), 2);
        QCOMPARE(writes[0].bytes + writes[1].bytes, packet);
        QCOMPARE(r.radio().badCheckBytes(), 0);
    }

    // --- Answers and attempts ----------------------------------------------------

    void answers_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<sim::RadioOptions>("options");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("packets");

        const auto ngFirst = [](Kind kind, int n) {
            return radioWith([=](auto& o) { o.faultsFor(kind).ngFirst = n; });
        };
        const auto okInstead = [](Kind kind) {
            return radioWith([=](auto& o) { o.faultsFor(kind).okInstead = true; });
        };
        const auto answer = [](Kind kind, const char* reply) {
            return radioWith([=](auto& o) { o.faultsFor(kind).reply = QByteArray(reply); });
        };

        // A default radio makes erase return 4 and end return 2, the values ReplyBE and ReplyED
        // take in the other tests. An OK gives 0, as does a write with every chunk done, and 1
        // means the attempts ran out.
        QTest::newRow("erase BE") << "erase" << sim::RadioOptions{} << 4 << 1;
        QTest::newRow("erase OK") << "erase" << okInstead(Kind::BE) << 0 << 1;
        // Erase gets three attempts: two NG answers then BE succeed on the third packet, three NG
        // answers exhaust them, and an unexpected answer such as ED is repeated the same way.
        QTest::newRow("erase NG twice") << "erase" << ngFirst(Kind::BE, 2) << 4 << 3;
        QTest::newRow("erase NG three times") << "erase" << ngFirst(Kind::BE, 3) << 1 << 3;
        QTest::newRow("erase answered ED") << "erase" << answer(Kind::BE, "ED\r\n") << 1 << 3;
        QTest::newRow("end ED") << "end" << sim::RadioOptions{} << 2 << 1;
        QTest::newRow("end OK") << "end" << okInstead(Kind::ED) << 0 << 1;
        // End, like each chunk of a write, gets ten attempts.
        QTest::newRow("end NG nine times") << "end" << ngFirst(Kind::ED, 9) << 2 << 10;
        QTest::newRow("end NG ten times") << "end" << ngFirst(Kind::ED, 10) << 1 << 10;
        QTest::newRow("end answered BE") << "end" << answer(Kind::ED, "BE\r\n") << 1 << 10;
        // The write below has one chunk with data.
        QTest::newRow("write PG") << "write" << sim::RadioOptions{} << 0 << 1;
        QTest::newRow("write OK") << "write" << okInstead(Kind::PG) << 0 << 1;
        QTest::newRow("write answered ED") << "write" << answer(Kind::PG, "ED\r\n") << 1 << 10;
    }

    void answers() {
        QFETCH(QString, procedure);
        QFETCH(sim::RadioOptions, options);
        QFETCH(int, result);
        QFETCH(int, packets);

        LinkRig r(options);
        // Row 0xD000 starts a chunk (0xD000 − 0xC000 = 4096, a multiple of 64), so the write sends
        // exactly one packet.
        r.image.RowHasData(0xD000) = MemoryImage::True;
        QCOMPARE(int(run(r, procedure)), result);
        QCOMPARE(r.radio().count(packetKind(procedure)), packets);
        // No other message reaches the radio, and every attempt reuses a single opening of the
        // port.
        QCOMPARE(r.radio().messageCount(), packets);
        // One open for all attempts.
        QCOMPARE(r.port->openCount(), 1);
        QVERIFY(r.idle());
    }

    void silentRadio_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("attempts");
        QTest::newRow("erase") << "erase" << 3;
        QTest::newRow("write") << "write" << 10;
        QTest::newRow("end") << "end" << 10;
    }

    void silentRadio() {
        QFETCH(QString, procedure);
        QFETCH(int, attempts);

        // Each attempt writes both halves and waits out its 5-second deadline.
        LinkRig r(radioWith([](auto& o) { o.silent = true; }));
        // Two chunks, so a write that fails on the first leaves the second unsent.
        twoChunks(r.image);
        QCOMPARE(run(r, procedure), std::int16_t(1));
        // With three attempts the writes fall at 0, 5000, 5000, 10000, 10000 and 15000 ms. Each
        // attempt's second half goes out at its 5-second mark, and the next attempt starts at that
        // same instant.
        QCOMPARE(r.clock().nowMs(), std::int64_t(5000) * attempts);
        const auto writes = r.port->writes();
        QCOMPARE(writes.size(), 2 * attempts);
        for (int i = 0; i < writes.size(); ++i)
            QCOMPARE(writes[i].at, sim::millis(5000) * (i / 2 + i % 2));
        // A silent radio never lets the first chunk through, so the progress text never moves past
        // it.
        if (procedure == "write")
            QCOMPARE(r.host.text1, QStringList{"C0000"});
        QVERIFY(r.idle());
    }

    void lateAnswerSpoilsTheNextAttempt() {
        // The first "ED" is answered after its deadline. Its second half's echo,
        // then that answer, are read at the head of the next attempt, which fails
        // on them; the third attempt goes through.
        LinkRig r(radioWith([](auto& o) {
            o.faultsFor(Kind::ED).late = sim::millis(5500);
            o.faultsFor(Kind::ED).lateFirst = 1;
        }));
        // 2 is the end procedure's accepted result, as in the "end ED" row.
        QCOMPARE(r.link.FlashEnd(), std::int16_t(2));
        QCOMPARE(r.radio().count(Kind::ED), 3);
        QVERIFY(r.idle());
    }

    void unreadEchoSpoilsTheNextAttempt() {
        // The first "BE" is answered long after the port has closed: that attempt
        // reads only the first half's echo. The second attempt finds the other
        // 520 echoed bytes at its head and fails as well; the third goes through.
        LinkRig r(radioWith([](auto& o) {
            o.faultsFor(Kind::BE).late = sim::millis(60000);
            o.faultsFor(Kind::BE).lateFirst = 1;
        }));
        // Only the first attempt waits out its deadline. The two later ones take no virtual time,
        // so the clock stands at 5000 ms.
        QCOMPARE(r.link.FlashErase(), std::int16_t(ReplyBE));
        QCOMPARE(r.radio().count(Kind::BE), 3);
        QCOMPARE(r.clock().nowMs(), std::int64_t(5000));
        QVERIFY(r.idle());
    }

    // --- The chunk walk -------------------------------------------------------------

    void retriesOfAChunk_data() {
        QTest::addColumn<int>("ngFirst");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QStringList>("texts");

        // Ten packets go to 0x0C0000. Nine NG answers then PG use all ten attempts, and the walk
        // moves on to 0xFEC00; ten NG answers stop it at the first chunk with result 1.
        const QList<int> first(10, 0xC0000);
        QTest::newRow("NG nine times, then PG")
            << 9 << 0 << first + QList<int>{0xFEC00} << addressTexts(chunkStarts(0xFEC0));
        QTest::newRow("NG ten times") << 10 << 1 << first << QStringList{"C0000"};
    }

    void retriesOfAChunk() {
        QFETCH(int, ngFirst);
        QFETCH(int, result);
        QFETCH(QList<int>, addresses);
        QFETCH(QStringList, texts);

        LinkRig r(radioWith([&](auto& o) { o.faultsFor(Kind::PG).ngFirst = ngFirst; }));
        twoChunks(r.image);
        QCOMPARE(int(r.link.FlashWriteImage()), result);
        QCOMPARE(programmedAddresses(r.radio()), addresses);
        // A repeat moves neither the bar nor the text.
        QCOMPARE(r.host.text1, texts);
        // One bar value per progress text, and repeats add neither.
        QCOMPARE(r.host.barValues.size(), texts.size());
        QCOMPARE(r.radio().badCheckBytes(), 0);
        QVERIFY(r.idle());
    }

    // Every repeat is in the trace: what was repeated, the attempt, why, and
    // how many attempts are left.
    void attemptsAreTraced_data() {
        QTest::addColumn<sim::RadioOptions>("options");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        // Each repeat logs one line naming the attempt, its answer and what is left, so ngFirst 2
        // gives two lines.
        QTest::newRow("NG twice to one chunk")
            << radioWith([](auto& o) { o.faultsFor(Kind::PG).ngFirst = 2; }) << "write" << 2
            << "PG chunk C0000: attempt 1 of 10 answered NG; 9 left, repeating"
            << "PG chunk C0000: attempt 2 of 10 answered NG; 8 left, repeating";
        // The first echo is counted short of its second half's threshold; each
        // later attempt finds the previous half's echo waiting as well.
        QTest::newRow("no answer to the erase")
            << radioWith([](auto& o) { o.echoOnly = true; }) << "erase" << 3
            << "BE packet: attempt 1 of 3 the cable echoed, the radio did not answer (512 of 1036 bytes); 2 "
               "left, "
               "repeating"
            << "BE packet: attempt 3 of 3 the cable echoed, the radio did not answer (1032 of 1036 bytes); "
               "none "
               "left, giving up";
        // All ten attempts get an answer that is neither accepted nor NG, so there are ten lines,
        // and the last one gives up.
        QTest::newRow("a stray answer to the end")
            << radioWith([](auto& o) { o.faultsFor(Kind::ED).reply = QByteArray("XY\r\n"); }) << "end" << 10
            << "ED packet: attempt 1 of 10 answered XY; 9 left, repeating"
            << "ED packet: attempt 10 of 10 answered XY; none left, giving up";
        // An attempt accepted at once logs no line with "attempt", so the trace is empty.
        QTest::newRow("accepted at once") << radioWith({}) << "write" << 0 << QString() << QString();
    }

    void attemptsAreTraced() {
        QFETCH(sim::RadioOptions, options);
        QFETCH(QString, procedure);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);

        LinkRig r(options);
        twoChunks(r.image);
        // Only lines containing "attempt" are collected, so other debug output of the run does not
        // change the count.
        const QStringList trace = traceOf(QStringLiteral("attempt"), [&] { run(r, procedure); });
        QCOMPARE(trace.size(), count);
        if (count > 0) {
            QCOMPARE(trace.first(), first);
            QCOMPARE(trace.last(), last);
        }
    }

    // A stop asked for during the write (a station stopping, Ctrl-C, the window
    // closing) abandons it at its next wait: nothing more is sent, the port closes.
    void stopAbandonsTheWrite() {
        // The stop is scheduled at 100 ms of virtual time, inside the first chunk's exchange.
        LinkRig r(pacedRadio());
        twoChunks(r.image);
        // At 57600 baud a packet and its answer take about 180 ms.
        r.clock().at(100, [&] { r.clock().requestStop(StopReason::StationStopping); });
        // -1 marks an abandoned procedure, as it also does for the port failure in
        // hangUpDuringTheWrite.
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(-1));
        QVERIFY(r.idle());
        const int writes = int(r.port->writes().size());
        // Only the first chunk reached the radio; the second was never sent.
        QCOMPARE(programmedAddresses(r.radio()), QList<int>{0xC0000});
        // The stop stays in force: a later FlashEnd returns -1 at once and writes nothing.
        QCOMPARE(r.link.FlashEnd(), std::int16_t(-1));
        QCOMPARE(int(r.port->writes().size()), writes);
    }

    void progressIsShownBeforeEachChunk() {
        LinkRig r(radioWith([](auto& o) { o.faultsFor(Kind::PG).ngFirst = 2; }));
        twoChunks(r.image);
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(0));

        const QList<int> starts = chunkStarts(0xFEC0);
        // Bar values are each chunk's first row, one per chunk, in order.
        QCOMPARE(r.host.barValues, starts);
        QCOMPARE(r.host.text1, addressTexts(starts));
        // Three tries of the first chunk, one of the last; each packet is two writes.
        const auto writes = r.port->writes();
        QCOMPARE(writes.size(), 8);
        // Writes 0 to 5 are the three tries of the first chunk. Its text was shown before the
        // first try and was not touched by the repeats.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(r.host.text1AtWrite(i), QStringLiteral("C0000"));
        for (int i = 6; i < 8; ++i)
            QCOMPARE(r.host.text1AtWrite(i), QStringLiteral("FEC00"));
        // Write 6 is the first half of the FEC0 packet, starting with the header and the address
        // 0F EC 00.
        QCOMPARE(writes[6].bytes.first(7), QByteArray::fromHex("fffe50470fec00"));
    }

    void imageWithoutData_data() {
        QTest::addColumn<int>("flag");
        QTest::newRow("no flag") << 0;
        // Only -1 counts as a flag.
        QTest::newRow("flag 1") << 1;
    }

    void imageWithoutData() {
        QFETCH(int, flag);

        LinkRig r;
        r.image.ImageData(0xC000, 0) = 0x00;
        // Row 0xC000 holds a 00 byte, but its flag is 0 or 1, so no chunk counts as having data.
        r.image.RowHasData(0xC000) = std::int16_t(flag);
        // With nothing to send, the walk still shows every chunk start through FEC0 and returns 0
        // without writing.
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(0));
        QVERIFY(r.port->writes().isEmpty());
        QCOMPARE(r.host.barValues, chunkStarts(0xFEC0));
        QCOMPARE(r.host.text1, addressTexts(chunkStarts(0xFEC0)));
        QCOMPARE(r.host.text1.last(), QStringLiteral("FEC00"));
        QVERIFY(r.idle());
    }

    void cellThatDoesNotFitAByte() {
        LinkRig r;
        putRow(r.image, 0xC000, QByteArray(16, '\0'));
        // ImageData holds values wider than a byte. A 256 in row 0xC001, inside the first chunk,
        // must be refused before any packet goes out.
        r.image.ImageData(0xC001, 3) = 256;
        // ignoreMessage also fails the test if this warning is never logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exchange failed: overflow"));
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(-1));
        QVERIFY(r.port->writes().isEmpty());
        QVERIFY(r.idle());
    }

    void hangUpDuringTheWrite() {
        LinkRig r(radioWith([](auto& o) {
            // The port fails once five PG packets have reached the radio.
            o.hangUpAfter = 5;
            o.hangUpKind = Kind::PG;
        }));
        // The embedded image fills enough chunks for the write to reach a fifth packet.
        r.image = embeddedImage();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exchange failed: .*cable was pulled"));
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(-1));
        QCOMPARE(r.radio().count(Kind::PG), 5);
        // All five packets went through one opening of the port, and the port is closed after the
        // failure.
        QCOMPARE(r.port->openCount(), 1);
        QVERIFY(r.idle());
    }

    // --- The embedded image and the boot block ---------------------------------------

    void accessCode_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("bootBlock");
        QTest::newRow("none") << "" << false;
        // Only this exact text enables the boot block. Lower case, a space on either side or an
        // extra letter each leave it out.
        QTest::newRow("access code") << "TORVANE" << true;
        QTest::newRow("lower case") << "torvane" << false;
        QTest::newRow("trailing space") << "TORVANE " << false;
        QTest::newRow("leading space") << " TORVANE" << false;
        QTest::newRow("longer") << "TORVANES" << false;
    }

    void accessCode() {
        QFETCH(QString, pin);
        QFETCH(bool, bootBlock);

        LinkRig r;
        r.image = embeddedImage();
        r.host.pinNumber = pin;
        QCOMPARE(r.link.FlashErase(), std::int16_t(ReplyBE));
        // Offset 36 lies just past the 4-byte header and the eight 4-byte entries. It holds the
        // ninth entry, or four 0xFF padding bytes without it.
        QCOMPARE(r.port->writes()[0].bytes.sliced(36, 4).toHex(),
                 bootBlock ? QByteArray("000ffffe") : QByteArray("ffffffff"));
        // The radio erases one block per entry, so nine with the boot block.
        QCOMPARE(r.radio().erasedBlocks().size(), bootBlock ? 9 : 8);

        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(0));
        // The walk ends at chunk 0xFFC0 with the boot block and at 0xFEC0 without it.
        const int lastChunk = bootBlock ? 0xFFC0 : 0xFEC0;
        QCOMPARE(r.host.barValues, chunkStarts(lastChunk));
        QCOMPARE(r.host.text1.last(), rowAddressText(lastChunk));

        // Every chunk but the two (three) that hold no data.
        QList<int> expected;
        // Chunks 0xFE40, 0xFE80 and 0xFF80 hold no data in the embedded image. That leaves 256 − 3
        // = 253 chunks with the boot block, and 252 − 2 = 250 without it, since 0xFF80 lies past
        // 0xFEC0.
        for (int row : chunkStarts(lastChunk))
            if (row != 0xFE40 && row != 0xFE80 && row != 0xFF80)
                expected << row * 16;
        QCOMPARE(programmedAddresses(r.radio()), expected);
        QCOMPARE(expected.size(), bootBlock ? 253 : 250);
        QCOMPARE(r.radio().badCheckBytes(), 0);
        QVERIFY(r.idle());
    }

    void accessCodeIsReadOnceAtTheStart_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("during");
        QTest::addColumn<int>("lastAddress");
        QTest::newRow("typed during the write") << ""
                                                << "TORVANE" << 0xFEC00;
        QTest::newRow("cleared during the write") << "TORVANE"
                                                  << "" << 0xFFC00;
    }

    void accessCodeIsReadOnceAtTheStart() {
        QFETCH(QString, before);
        QFETCH(QString, during);
        QFETCH(int, lastAddress);

        // Each chunk takes the radio a millisecond, so the change lands mid-write.
        LinkRig r(radioWith([](auto& o) { o.faultsFor(Kind::PG).processing = sim::millis(1); }));
        r.image = embeddedImage();
        r.host.pinNumber = before;
        // -1 means the scheduled change has not run yet.
        int chunksBeforeChange = -1;
        // At 20 ms some chunks have gone out and some remain, as the two checks after the write
        // confirm.
        r.clock().at(20, [&] {
            chunksBeforeChange = r.radio().count(Kind::PG);
            r.host.pinNumber = during;
        });
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(0));
        QVERIFY(chunksBeforeChange > 0);
        QVERIFY(chunksBeforeChange < r.radio().count(Kind::PG));
        // The last chunk follows the code in force when the write began. Typed later, the walk
        // still stops at 0xFEC00; cleared later, it still reaches 0xFFC00.
        QCOMPARE(programmedAddresses(r.radio()).last(), lastAddress);
    }

    void wholeUpdateLeavesTheImageInTheFlash_data() {
        QTest::addColumn<QString>("pin");
        QTest::newRow("without the boot block") << "";
        QTest::newRow("with the boot block") << "TORVANE";
    }

    void wholeUpdateLeavesTheImageInTheFlash() {
        QFETCH(QString, pin);

        LinkRig r;
        r.image = embeddedImage();
        r.host.pinNumber = pin;
        // The full sequence, identify, connect in flash mode, erase, write and end, each meeting
        // the answer that accepts it.
        QCOMPARE(r.link.IdentifyDevice(), ReplyOK);
        QCOMPARE(r.link.ConnectDevice(ModeFlash), ReplyCT);
        QCOMPARE(r.link.FlashErase(), std::int16_t(ReplyBE));
        QCOMPARE(r.link.FlashWriteImage(), std::int16_t(0));
        QCOMPARE(r.link.FlashEnd(), std::int16_t(ReplyED));

        // Without the access code the boot block keeps what it held.
        const QByteArray before = sim::RadioModel::initialFlash();
        QByteArray expected;
        // The radio's flash from 0xC0000 to 0xFFFFF must equal the image. Without the access code,
        // the 4096 bytes from 0xFF000 keep the radio's initial contents instead.
        for (std::uint32_t a = 0xC0000; a <= 0xFFFFF; ++a)
            expected += a >= 0xFF000 && pin.isEmpty() ? before[int(a - 0xC0000)] : char(r.image.at(a));
        QVERIFY(r.radio().flash() == expected);
        // The radio counts no write to unerased flash and no rejected packet.
        QCOMPARE(r.radio().unerasedWrites(), 0);
        QCOMPARE(r.radio().rejected(), 0);
        QVERIFY(r.idle());
    }
};

QTEST_GUILESS_MAIN(FlashTest)
#include "tst_flash.moc"
