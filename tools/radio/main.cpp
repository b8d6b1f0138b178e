// rqv5-radio-sim: the simulated RQ-V5 radio on a pseudo-terminal.
//
// Prints the device to open on its first line, serves until SIGTERM, SIGINT or
// SIGHUP (or a hang-up fault, or --exit-after), then prints a summary, one
// key=value per line. Meanwhile commands on standard input put radios on the
// cable and take them off (see Cable). Exit code 0, 1 when the terminal failed
// or a dump could not be written, 2 for bad options.

#include "pty_radio.h"
#include "radio_model.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

using namespace rqv5::sim;

namespace {

// Raised for any bad option or command. main turns it into exit code 2, and Cable's put-on turns
// it into a "refused:" reply.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing lets every parsing helper abort from any depth, caught by a single handler.
[[noreturn]] void bad(const QString& message) {
    throw UsageError(message.toStdString());
}

// Rejects text that is not an int or is below min. For example, toInt("0", "ng", 1) fails and
// toInt("3", "ng", 1) gives 3; with the default min of 0, negatives still fail.
int toInt(const QString& text, const QString& option, int min = 0) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min)
        bad(QStringLiteral("--%1: \"%2\" is not a whole number of at least %3").arg(option, text).arg(min));
    return value;
}

// Accepts fractional milliseconds from 0 to 1e9 and rounds to whole microseconds: "2.5" gives
// 2500. The isfinite test is what rejects NaN, which passes both comparisons.
Micros toMicrosFromMs(const QString& text, const QString& option) {
    bool ok = false;
    const double ms = text.toDouble(&ok);
    if (!ok || ms < 0 || !std::isfinite(ms) || ms > 1e9)
        bad(QStringLiteral("--%1: \"%2\" is not a time in milliseconds").arg(option, text));
    return std::llround(ms * 1000);
}

QByteArray toCode(const QString& text, const QString& option) {
    // Allows 1 to 8 characters whose Latin-1 and UTF-8 encodings agree, which holds only for
    // ASCII. "RE" passes; "é" encodes as one byte in Latin-1 and two in UTF-8, so it fails.
    if (text.isEmpty() || text.size() > 8 || text.toLatin1() != text.toUtf8())
        bad(QStringLiteral("--%1: \"%2\" is not a reply code").arg(option, text));
    return text.toLatin1();
}

QByteArray toHex(const QString& text, const QString& option) {
    // Requires an even number of hex digits in either case. An empty argument matches and yields
    // no bytes.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(text).hasMatch())
        bad(QStringLiteral("--%1: \"%2\" is not hexadecimal bytes").arg(option, text));
    return QByteArray::fromHex(text.toLatin1());
}

// The kinds a KIND:... argument names; "any" names every kind.
QList<Kind> toKinds(const QString& text, const QString& option) {
    // Any casing of "any" expands to all KindCount kinds in enum order, so a setting given for any
    // is written into each kind's faults.
    if (text.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0) {
        QList<Kind> all;
        for (int i = 0; i < KindCount; ++i)
            all.append(static_cast<Kind>(i));
        return all;
    }
    // Kind names are looked up by their Latin-1 bytes. A name that is not a kind is a usage error
    // listing the accepted names.
    const auto kind = kindFromName(text.toLatin1());
    if (!kind)
        bad(QStringLiteral(
                "--%1: unknown kind \"%2\" (identify, connect, pin, be, pg, ed, legacy, unknown, any)")
                .arg(option, text));
    return {*kind};
}

QStringList split(const QString& value, const QString& option, int minParts, int maxParts) {
    // Splits at every colon, so no part can itself contain one. For example, "pg:3" gives [pg, 3];
    // with 2 to 3 parts allowed, "pg:5" and "pg:5:2" both pass, but "pg" alone fails.
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() < minParts || parts.size() > maxParts)
        bad(QStringLiteral("--%1: \"%2\" does not have the form the option needs (see --help)")
                .arg(option, value));
    return parts;
}

// The options of the cable and its USB adapter: they stay the same whichever
// radio is on the cable.
QList<QCommandLineOption> lineOptions() {
    using O = QCommandLineOption;
    // Defaults are strings that parseArguments converts exactly as it converts user input.
    return {
        O("baud", "Pace everything sent at this line rate (0: no pacing).", "rate", "0"),
        O("bits-per-byte", "Bits per byte on the line.", "n", "10"),
        O("frame-us", "Hand bytes over in frames of this many microseconds, as a USB adapter does.", "us",
          "0"),
        O("latency-ms",
          "Model a USB serial adapter (FTDI): bytes to the program leave in packets of up to 62 bytes, "
          "each when full or when the adapter's latency timer expires; 16 is the usual default, 1 the "
          "driver's low-latency mode (0: no such adapter).",
          "ms", "0"),
        O("only-baud", "Ignore bytes the program writes at any other rate.", "rate", "0"),
    };
}

// The options of one radio: the command line's radio, and every radio put on
// with a "put-on" line.
QList<QCommandLineOption> radioOptions() {
    using O = QCommandLineOption;
    // Parses both the command line and each put-on line, and lets --cable-only find radio options
    // given on the command line.
    return {
        O("silent", "No echo, no answer."),
        O("echo-only", "Echo, but answer nothing."),
        O("identify-code", "Framed answer to identify, e.g. RE.", "code", "OK"),
        O("connect-code", "Status answer to QZ~FLASH.", "code", "CT"),
        O("legacy-connect-code", "Status at the head of the answer to QZ~E and FL.", "code", "CT"),
        O("legacy-erase-code", "Status at the head of the answer to a legacy erase frame.", "code", "OK"),
        O("legacy-end-code", "Status at the head of the answer to a legacy end frame.", "code", "OK"),
        O("reply", "Send exactly these bytes in place of every answer to KIND.", "kind:hex"),
        O("ng", "Answer NG to the first n messages of KIND.", "kind:n"),
        O("answer-first", "Answer only the first n messages of KIND, then nothing (the cable still echoes).",
          "kind:n"),
        O("ok-instead", "Answer OK where the radio would give KIND's own code.", "kind"),
        O("late", "Answer KIND this much later; only the first n times if given.", "kind:ms[:n]"),
        O("processing", "Time spent on each message of KIND before answering.", "kind:ms"),
        O("hang-up-after", "Pull the cable after answering the n-th message (of KIND).", "[kind:]n"),
        O("garbage", "Send these bytes ahead of the echo of the first n messages (all if n is left out).",
          "hex[:n]"),
        O("silent-after-end",
          "After answering the end packet ED, answer nothing for this long, as a radio that restarts "
          "(the cable still echoes).",
          "ms", "0"),
    };
}

QList<QCommandLineOption> programOptions() {
    using O = QCommandLineOption;
    // Together with lineOptions, these options are refused on a put-on line.
    return {
        O("cable-only", "Start with no radio on the cable: it echoes every byte, nothing answers."),
        O("dump",
          "Write the flash (0xC0000..0xFFFFF, 256 KB) of the radio on the cable to this file on exit.",
          "file"),
        O("dump-dir",
          "Write each radio's flash to DIR/radio-N.bin (N = 1, 2, ... as they were put on) when it is "
          "taken off and, for the radio on the cable, on exit.",
          "dir"),
        O("exit-after", "Exit once the n-th message of KIND has been answered.", "kind:n"),
        O("on-first-byte-copy",
          "Copy FILE to DEST as the first bytes from the program arrive, before the radio takes them "
          "(what a log held when the update began).",
          "file:dest"),
    };
}

// Each option may repeat and is applied in order. A later value for the same kind overwrites an
// earlier one, so "--ng any:2 --ng pg:5" leaves pg at 5 and every other kind at 2.
void readFaults(const QCommandLineParser& parser, RadioOptions& r) {
    for (const QString& v : parser.values("reply")) {
        const QStringList p = split(v, "reply", 2, 2);
        for (const Kind k : toKinds(p[0], "reply"))
            r.faultsFor(k).reply = toHex(p[1], "reply");
    }
    for (const QString& v : parser.values("ng")) {
        const QStringList p = split(v, "ng", 2, 2);
        for (const Kind k : toKinds(p[0], "ng"))
            r.faultsFor(k).ngFirst = toInt(p[1], "ng", 1);
    }
    for (const QString& v : parser.values("answer-first")) {
        const QStringList p = split(v, "answer-first", 2, 2);
        for (const Kind k : toKinds(p[0], "answer-first"))
            r.faultsFor(k).answerFirst = toInt(p[1], "answer-first", 1);
    }
    for (const QString& v : parser.values("ok-instead")) {
        for (const Kind k : toKinds(v, "ok-instead"))
            r.faultsFor(k).okInstead = true;
    }
    for (const QString& v : parser.values("late")) {
        const QStringList p = split(v, "late", 2, 3);
        for (const Kind k : toKinds(p[0], "late")) {
            r.faultsFor(k).late = toMicrosFromMs(p[1], "late");
            // Without a third part lateFirst is 0. Otherwise toInt demands at least 1, so 0 can
            // only mean that n was left out.
            r.faultsFor(k).lateFirst = p.size() == 3 ? toInt(p[2], "late", 1) : 0;
        }
    }
    for (const QString& v : parser.values("processing")) {
        const QStringList p = split(v, "processing", 2, 2);
        for (const Kind k : toKinds(p[0], "processing"))
            r.faultsFor(k).processing = toMicrosFromMs(p[1], "processing");
    }
}

// A radio as the options of radioOptions() describe it.
RadioOptions readRadio(const QCommandLineParser& parser) {
    RadioOptions r;
    r.silent = parser.isSet("silent");
    r.echoOnly = parser.isSet("echo-only");
    // The option defaults ("OK", "CT") go through the same validation as values the user gives.
    r.identifyCode = toCode(parser.value("identify-code"), "identify-code");
    r.connectCode = toCode(parser.value("connect-code"), "connect-code");
    r.legacyConnectCode = toCode(parser.value("legacy-connect-code"), "legacy-connect-code");
    r.legacyEraseCode = toCode(parser.value("legacy-erase-code"), "legacy-erase-code");
    r.legacyEndCode = toCode(parser.value("legacy-end-code"), "legacy-end-code");
    readFaults(parser, r);
    // A single part is n for any kind. With two parts, "any" also leaves hangUpKind at its
    // default; any other name sets it.
    if (parser.isSet("hang-up-after")) {
        const QStringList p = split(parser.value("hang-up-after"), "hang-up-after", 1, 2);
        if (p.size() == 2 && p[0].compare(QLatin1String("any"), Qt::CaseInsensitive) != 0)
            r.hangUpKind = toKinds(p[0], "hang-up-after").constFirst();
        r.hangUpAfter = toInt(p.constLast(), "hang-up-after", 1);
    }
    if (parser.isSet("garbage")) {
        const QStringList p = split(parser.value("garbage"), "garbage", 1, 2);
        r.garbage = toHex(p[0], "garbage");
        // Without n, garbageFirst is 0. n itself must be at least 1.
        r.garbageFirst = p.size() == 2 ? toInt(p[1], "garbage", 1) : 0;
    }
    // Always read; without the option, the default "0" gives 0 µs.
    r.silentAfterEnd = toMicrosFromMs(parser.value("silent-after-end"), "silent-after-end");
    return r;
}

// Everything main needs from the command line, the first radio's options included.
struct Settings {
    RadioOptions radio;
    bool cableOnly = false;
    QString dumpPath;
    QString dumpDir;
    // Empty when exit-after named "any": the check then counts messages of every kind.
    std::optional<Kind> exitKind;
    int exitAfter = 0;
    QString copyFrom; // --on-first-byte-copy
    QString copyTo;
};

// The caller owns the parser, so main can check --help and print its text after a successful
// parse.
Settings parseArguments(const QStringList& arguments, QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "The simulated RQ-V5 radio on a pseudo-terminal. Prints the device to open, serves until "
        "SIGTERM/SIGINT, then prints a key=value summary.\nKIND is one of identify, connect, pin, be, "
        "pg, ed, legacy, unknown, or any. Times are in milliseconds.\nCommands on standard input, one a "
        "line: \"put-on [RADIO OPTION...]\" puts a new radio on the cable (its own fresh flash; the "
        "radio options as above, none for a healthy radio) and prints \"radio N on\"; \"take-off\" takes "
        "it off and prints \"radio N off\"; \"count KIND\" prints \"KIND N\", the messages of that kind the "
        "cable has carried so far; the cable echoes with or without a radio."));
    parser.addOptions(lineOptions());
    parser.addOptions(radioOptions());
    parser.addOptions(programOptions());
    parser.addHelpOption();
    // parse() reports errors without exiting, so they surface as UsageError. --help is handled in
    // main only after the parse has succeeded.
    if (!parser.parse(arguments))
        bad(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        bad(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));

    Settings s;
    s.radio = readRadio(parser);
    RadioOptions& r = s.radio;
    // Baud, frame and only-baud take any whole number from 0 up; bits per byte must be at least 1.
    r.pacing.baud = toInt(parser.value("baud"), "baud");
    r.pacing.bitsPerByte = toInt(parser.value("bits-per-byte"), "bits-per-byte", 1);
    r.pacing.frame = toInt(parser.value("frame-us"), "frame-us");
    r.pacing.latency = toMicrosFromMs(parser.value("latency-ms"), "latency-ms");
    r.onlyBaud = toInt(parser.value("only-baud"), "only-baud");
    s.cableOnly = parser.isSet("cable-only");
    // With --cable-only no radio starts on the cable, so any radio option on the command line is
    // refused rather than silently ignored.
    if (s.cableOnly) {
        for (const QCommandLineOption& o : radioOptions()) {
            if (parser.isSet(o.names().constFirst()))
                bad(QStringLiteral("--%1: with --cable-only, a radio's options go on its put-on line")
                        .arg(o.names().constFirst()));
        }
    }
    s.dumpPath = parser.value("dump");
    s.dumpDir = parser.value("dump-dir");
    if (parser.isSet("on-first-byte-copy")) {
        const QStringList p = split(parser.value("on-first-byte-copy"), "on-first-byte-copy", 2, 2);
        s.copyFrom = p[0];
        s.copyTo = p[1];
    }
    // With "any", toKinds returns several kinds, and exitKind stays empty.
    if (parser.isSet("exit-after")) {
        const QStringList p = split(parser.value("exit-after"), "exit-after", 2, 2);
        const QList<Kind> kinds = toKinds(p[0], "exit-after");
        if (kinds.size() == 1)
            s.exitKind = kinds.constFirst();
        s.exitAfter = toInt(p[1], "exit-after", 1);
    }
    return s;
}

// The cable and the radios put on it and taken off, by commands on standard
// input, one a line:
//   put-on [RADIO OPTION...]   a new radio with a fresh flash; prints "radio N on"
//   take-off                   prints "radio N off"
//   count KIND                 prints "KIND N": the messages of that kind the
//                              cable carried so far, with a radio on it or not
//                              (so a test can wait for the station's probes)
// A put-on while a radio is on takes that one off first. Every command is
// answered with one line on standard output, so whoever drives the simulator
// can wait for it; a command that cannot be carried out is answered
// "refused: " and the reason.
class Cable {
public:
    // The command line's radio counts as radio 1 when it starts on the cable, so the next put-on
    // reports radio 2.
    Cable(RadioModel& model, PtyRadio& pty, QString dumpDir, bool radioOn)
        : model_(model), pty_(pty), dumpDir_(std::move(dumpDir)), radios_(radioOn ? 1 : 0) {}

    // Reads what standard input has; false once it has ended.
    bool readCommands() {
        // One read of at most 4096 bytes per call; whatever is left arrives on later calls.
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        // EINTR and EAGAIN keep the watch going. Any other read error returns false, as at end of
        // input.
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        input_.append(buffer.data(), n);
        if (n == 0 && !input_.isEmpty() && !input_.endsWith('\n'))
            input_.append('\n'); // the last command, at the end of the input
        // Runs each complete line and keeps a partial one for the next read. For example, "count
        // pg\ntake" runs count pg and leaves "take" buffered.
        for (qsizetype eol = input_.indexOf('\n'); eol >= 0; eol = input_.indexOf('\n')) {
            const QByteArray line = input_.first(eol).trimmed();
            input_.remove(0, eol + 1);
            if (!line.isEmpty())
                command(QString::fromLocal8Bit(line));
        }
        // A read of 0 bytes means end of input.
        return n > 0;
    }

    // How many radios were put on, the command line's first one included.
    int radios() const { return radios_; }
    // False when a radio's flash could not be written to its file.
    bool dumpsWritten() const { return dumpsWritten_; }

    // On exit: the radio on the cable keeps its flash in the dump directory too.
    void dumpRadioOnCable() {
        // The file is numbered by radios_, which is the number of the radio still on.
        if (model_.radioOn())
            dumpToDir();
    }

private:
    void command(const QString& line) {
        // splitCommand honours quoting, so an option value containing spaces can be quoted.
        QStringList words = QProcess::splitCommand(line);
        const QString verb = words.isEmpty() ? QString() : words.takeFirst();
        // take-off with arguments is not matched here and gets the refused reply.
        if (verb == QLatin1String("take-off") && words.isEmpty()) {
            if (model_.radioOn())
                takeOff();
            else
                reply("no radio on the cable");
        } else if (verb == QLatin1String("put-on")) {
            putOn(words);
        } else if (verb == QLatin1String("count") && words.size() == 1) {
            count(words.first());
        } else {
            reply(QStringLiteral(
                      "refused: \"%1\" is no command (put-on [RADIO OPTION...], take-off, count KIND)")
                      .arg(line));
        }
    }

    // The put-on line is checked completely before the current radio comes off, so a refused
    // put-on leaves the cable as it was.
    void putOn(const QStringList& options) {
        RadioOptions radio;
        try {
            // Rejects cable and program options in both the "--name value" and "--name=value"
            // forms.
            for (const QCommandLineOption& o : lineOptions() + programOptions()) {
                const QString name = QStringLiteral("--") + o.names().constFirst();
                if (options.contains(name) || !options.filter(QRegularExpression('^' + name + '=')).isEmpty())
                    bad(QStringLiteral("%1 goes on the command line, not on a radio's put-on line")
                            .arg(name));
            }
            QCommandLineParser parser;
            parser.addOptions(radioOptions());
            // parse() treats the first element as the program name, so "put-on" fills that place
            // and all the words are read as options.
            if (!parser.parse(QStringList{QStringLiteral("put-on")} + options))
                bad(parser.errorText());
            if (!parser.positionalArguments().isEmpty())
                bad(QStringLiteral("unexpected argument \"%1\"")
                        .arg(parser.positionalArguments().constFirst()));
            radio = readRadio(parser);
        } catch (const UsageError& e) {
            reply(QStringLiteral("refused: %1").arg(QString::fromStdString(e.what())));
            return;
        }
        // Taking the radio off first dumps it and prints its own "radio N off" line ahead of
        // "radio N+1 on".
        if (model_.radioOn())
            takeOff();
        model_.putOn(std::move(radio));
        // The counter rises only after a successful put-on, so refused lines never use up a
        // number.
        ++radios_;
        reply(QStringLiteral("radio %1 on").arg(radios_));
    }

    void takeOff() {
        // The take-off is stamped with the terminal's current time.
        model_.takeOff(pty_.now());
        // Dumped before the counter moves, so the file carries this radio's number.
        dumpToDir();
        reply(QStringLiteral("radio %1 off").arg(radios_));
    }

    void dumpToDir() {
        if (dumpDir_.isEmpty())
            return;
        // For example, a dump directory "out" and the third radio give out/radio-3.bin.
        const QString path = QDir(dumpDir_).filePath(QStringLiteral("radio-%1.bin").arg(radios_));
        // mkpath creates missing directories. A failure is reported and later makes the exit
        // status 1, but serving goes on.
        if (!QDir().mkpath(dumpDir_) || !model_.dumpFlash(path)) {
            std::fprintf(stderr, "rqv5-radio-sim: cannot write the flash to %s\n", qPrintable(path));
            dumpsWritten_ = false;
        }
    }

    void count(const QString& name) {
        const QByteArray kindText = name.toLatin1();
        // "any" in any casing reports messageCount(), the total over all kinds.
        if (kindText.compare("any", Qt::CaseInsensitive) == 0)
            return reply(QStringLiteral("any %1").arg(model_.messageCount()));
        const std::optional<Kind> kind = kindFromName(kindText);
        if (!kind)
            return reply(QStringLiteral("refused: \"%1\" is no KIND").arg(name));
        // The reply carries kindName's spelling of the kind, not the text as typed.
        reply(QStringLiteral("%1 %2").arg(QString::fromLatin1(kindName(*kind))).arg(model_.count(*kind)));
    }

    // Flushing matters because stdout to a pipe is fully buffered in C. Without it the driver
    // would wait for replies that sit in the buffer.
    static void reply(const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    RadioModel& model_;
    PtyRadio& pty_;
    QString dumpDir_;
    QByteArray input_;
    int radios_ = 0;
    bool dumpsWritten_ = true;
};

// Standard input carries commands, unless it is a terminal this program does
// not have in the foreground: reading it would only stop the program.
bool takesCommands() {
    if (!::isatty(STDIN_FILENO))
        return true;
    // Reads only when this process group holds the terminal's foreground.
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

void printSummary(const RadioModel& radio, const PtyRadio& pty, int radios, Micros elapsed) {
    // With pacing off, line time and line_baud are computed at a rate of 57600.
    const int rate = radio.options().pacing.baud > 0 ? radio.options().pacing.baud : 57600;
    // Formats microseconds as milliseconds with three decimals: 1500 gives "1.500".
    const auto ms = [](Micros us) { return QByteArray::number(static_cast<double>(us) / 1000.0, 'f', 3); };
    QByteArray out;
    // Appends one "key=value" line; for example, put("radios", "2") adds "radios=2\n".
    const auto put = [&out](const char* key, const QByteArray& value) { out += key + ('=' + value) + '\n'; };
    put("bytes_received", QByteArray::number(radio.bytesReceived()));
    put("bytes_ignored", QByteArray::number(radio.bytesIgnored()));
    put("bytes_sent", QByteArray::number(radio.bytesSent()));
    put("bytes_discarded", QByteArray::number(pty.bytesDiscarded()));
    // One line per kind, keyed by kindName and in enum order.
    for (int i = 0; i < KindCount; ++i)
        put(kindName(static_cast<Kind>(i)).constData(),
            QByteArray::number(radio.count(static_cast<Kind>(i))));
    put("bad_check_bytes", QByteArray::number(radio.badCheckBytes()));
    put("rejected", QByteArray::number(radio.rejected()));
    put("unerased_writes", QByteArray::number(radio.unerasedWrites()));
    put("erased_blocks", QByteArray::number(radio.erasedBlocks().size()));
    // No radio was ever on the cable: there is no flash to sum.
    put("flash_crc32",
        radios > 0 ? QByteArray::number(radio.flashCrc32(), 16).rightJustified(8, '0') : QByteArray());
    put("hung_up", radio.hungUp() ? "1" : "0");
    put("idle_ms", ms(radio.idleTime()));
    put("idle_waits", QByteArray::number(radio.idleCount()));
    put("idle_p50_ms", ms(radio.idlePercentile(0.5)));
    put("idle_p90_ms", ms(radio.idlePercentile(0.9)));
    put("idle_max_ms", ms(radio.idleMax()));
    put("line_baud", QByteArray::number(rate));
    put("line_ms", ms(radio.lineTime(rate)));
    put("elapsed_ms", ms(elapsed));
    put("radios", QByteArray::number(radios));
    // The summary is written with a single call after it has been built completely.
    std::fputs(out.constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    Settings settings;
    try {
        settings = parseArguments(arguments, parser);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "rqv5-radio-sim: %s\nTry 'rqv5-radio-sim --help'.\n", e.what());
        return 2;
    }
    // Help is printed only after a successful parse, and before any terminal is opened.
    if (parser.isSet("help")) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    RadioModel radio(settings.radio);
    PtyRadio pty(radio);
    // A terminal that will not open exits with 1 before the device path is printed.
    if (!pty.open()) {
        std::fprintf(stderr, "rqv5-radio-sim: %s\n", qPrintable(pty.error()));
        return 1;
    }
    // A test may stop the radio the moment it has read the device: the stop
    // signals wait, blocked, until the radio serves and can answer them with
    // its summary.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, s);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // The radio is built from the options, then taken off at time 0, leaving the cable echoing.
    if (settings.cableOnly)
        radio.takeOff(0);
    if (!settings.copyFrom.isEmpty())
        pty.onFirstBytes([&settings] { QFile::copy(settings.copyFrom, settings.copyTo); });
    Cable cable(radio, pty, settings.dumpDir, !settings.cableOnly);
    if (takesCommands())
        pty.watchControl(STDIN_FILENO, [&cable] { return cable.readCommands(); });
    // The device path is flushed at once so a reader can open it while the radio serves.
    std::printf("%s\n", qPrintable(pty.devicePath()));
    std::fflush(stdout);

    // With exitAfter 0, serving never stops by count. Otherwise it stops once enough messages were
    // answered and the radio has nothing pending, so the last answer has gone out.
    const auto finished = [&] {
        if (settings.exitAfter == 0)
            return false;
        const int seen = settings.exitKind ? radio.count(*settings.exitKind) : radio.messageCount();
        return seen >= settings.exitAfter && !radio.nextEventTime();
    };
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // A serve failure still yields the summary and dumps, with exit status 1.
    if (!pty.serve(finished)) {
        std::fprintf(stderr, "rqv5-radio-sim: %s\n", qPrintable(pty.error()));
        status = 1;
    }
    // Elapsed time is wall-clock microseconds, measured from just before serving.
    printSummary(radio, pty, cable.radios(), timer.nsecsElapsed() / 1000);
    // Dumping follows the summary, so a dump failure cannot hold back the summary output.
    cable.dumpRadioOnCable();
    if (!cable.dumpsWritten())
        status = 1;
    // With no radio on at exit, --dump writes nothing and says so, but the exit status stays
    // unchanged.
    if (!settings.dumpPath.isEmpty() && !radio.radioOn()) {
        std::fprintf(stderr, "rqv5-radio-sim: no radio on the cable at exit, so no flash in %s\n",
                     qPrintable(settings.dumpPath));
    } else if (!settings.dumpPath.isEmpty() && !radio.dumpFlash(settings.dumpPath)) {
        std::fprintf(stderr, "rqv5-radio-sim: cannot write the flash to %s\n", qPrintable(settings.dumpPath));
        status = 1;
    }
    return status;
}
