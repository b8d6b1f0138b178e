// The exchange pattern every procedure shares: settings, open, write, timed
// wait, read, decode, close - and the error trap around it.
#include "link.h"
#include "link_log.h"

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcLink, "rqv5.link", QtWarningMsg)

namespace rqv5 {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

std::int16_t clampCount(long long n) {
    return static_cast<std::int16_t>(std::clamp<long long>(n, 0, std::numeric_limits<std::int16_t>::max()));
}

} // namespace

QString silenceText(int received, int echoLength, int expected) {
    if (received <= 0)
        return QStringLiteral("nothing came back, not even the echo");
    if (received <= echoLength)
        return QStringLiteral("the cable echoed, the radio did not answer");
    return QStringLiteral("the radio stopped answering after %1 of %2 bytes").arg(received).arg(expected);
}

QString rowAddressText(int row) {
    return QString::number(row, 16).toUpper() + QLatin1Char('0');
}

Link::Link(SerialPort& port, WaitClock& clock, const MemoryImage& image, LinkOptions& options,
           ProgressSink* progress)
    : port_(port), clock_(clock), image_(image), options_(options), progress_(progress) {}

void Link::applyLineSettings(bool honours57600) {
    const int rate = options_.lineRate();
    if (rate == 0 || (rate == 57600 && !honours57600))
        return; // the port keeps what it has
    port_.setSettings(QStringLiteral("%1,n,8,1").arg(rate).toStdString());
}

void Link::openIfClosed() {
    if (port_.isOpen())
        return; // an open port is used as it is, on the number it was opened with
    if (const auto com = options_.comNumber())
        port_.setPortNumber(*com);
    port_.open();
}

void Link::closeIfOpen() {
    if (port_.isOpen())
        port_.close();
}

std::int16_t Link::trapped(std::int16_t failureValue, const std::function<std::int16_t()>& body) {
    std::int16_t result = failureValue;
    try {
        lastFailure.clear();
        lastFailureCode = DiagnosisCode::None;
        lastFailureTries = 0;
        // Once a stop has been asked for, no procedure starts another exchange.
        if (const auto reason = clock_.stopRequested())
            throw Abandoned(*reason);
        result = body();
    } catch (const Abandoned& e) {
        qCInfo(lcLink) << e.what();
        lastFailure = QStringLiteral("stopped: ") + stopReasonText(e.reason());
        lastFailureCode = DiagnosisCode::Interrupted;
        clock_.disarmTimer1();
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "exchange failed:" << e.what();
        lastFailure = QStringLiteral("the port failed: ") + QString::fromStdString(e.what());
        lastFailureCode = DiagnosisCode::PortFailed;
        // A wait that an error cut short must not leave the deadline running into
        // the next exchange, which would then get less than its 5 seconds.
        clock_.disarmTimer1();
    }
    closeIfOpen();
    return result;
}

int Link::waitForBytes(int threshold) {
    port_.expectBytes(threshold);
    clock_.armTimer1();
    while (clock_.timer1Running()) {
        clock_.yieldToEvents();
        if (port_.bytesWaiting() >= threshold)
            clock_.disarmTimer1();
    }
    // Counted after the wait, so a reply that completed during the last yield,
    // even past the deadline, still counts.
    return port_.bytesWaiting();
}

ReplyCode Link::commandExchange(bool honours57600, const QByteArray& command, int waitCount, int replyIndex,
                                Decoder decoder, std::initializer_list<ReplyCode> accepted) {
    return trapped(ReplyUnknown, [&]() -> std::int16_t {
        applyLineSettings(honours57600);
        openIfClosed();
        port_.write(command);
        const int count = waitForBytes(waitCount);
        RxBuf = port_.readAll();
        const QString name = QString::fromLatin1(command.trimmed());
        if (count < waitCount) { // time-out or short answer: the bytes are not examined
            lastFailure = name + QStringLiteral(": ") + silenceText(count, int(command.size()), waitCount);
            lastFailureCode = silenceCode(count, int(command.size()));
            return ReplyUnknown;
        }
        const ReplyCode code = (this->*decoder)(static_cast<std::int16_t>(replyIndex));
        if (std::find(accepted.begin(), accepted.end(), code) != accepted.end())
            return code;
        lastFailure = name + QStringLiteral(": answered ") + replyText(replyIndex, waitCount - replyIndex);
        lastFailureCode = DiagnosisCode::Answered;
        return ReplyUnknown;
    });
}

QString Link::replyText(int index, int length) const {
    const QByteArray reply = RxBuf.mid(index, length);
    const QByteArray letters = reply.trimmed();
    // Letters only when the reply is framed as the radio frames one: "XY" CR LF,
    // or CR LF "XY" CR LF; anything else is shown byte by byte.
    const bool framed = reply == letters + "\r\n" || reply == "\r\n" + letters + "\r\n";
    const bool readable =
        framed && !letters.isEmpty() && std::all_of(letters.begin(), letters.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
    if (readable)
        return QString::fromLatin1(letters);
    if (reply.isEmpty())
        return QStringLiteral("nothing");
    return QString::fromLatin1(reply.toHex(' '));
}

ReplyCode Link::DecodeStatusReply(std::int16_t index) const {
    const int i = index;
    if (i < 0 || i + 3 >= RxBuf.size())
        throw SubscriptError("status reply at " + std::to_string(i) + " of " + std::to_string(RxBuf.size()) +
                             " received bytes");
    if (RxBuf[i + 2] != CR || RxBuf[i + 3] != LF)
        return ReplyUnknown;
    static constexpr struct {
        char first, second;
        ReplyCode code;
    } pairs[] = {{'O', 'K', ReplyOK}, {'N', 'G', ReplyNG}, {'E', 'D', ReplyED}, {'C', 'T', ReplyCT},
                 {'B', 'E', ReplyBE}, {'P', 'G', ReplyPG}, {'R', 'A', ReplyRA}, {'E', 'E', ReplyEE}};
    for (const auto& p : pairs)
        if (RxBuf[i] == p.first && RxBuf[i + 1] == p.second)
            return p.code;
    return ReplyUnknown;
}

ReplyCode Link::DecodeFramedReply(std::int16_t index) const {
    const int i = index;
    if (i < 0 || i + 5 >= RxBuf.size())
        throw SubscriptError("framed reply at " + std::to_string(i) + " of " + std::to_string(RxBuf.size()) +
                             " received bytes");
    if (RxBuf[i] != CR || RxBuf[i + 1] != LF || RxBuf[i + 4] != CR || RxBuf[i + 5] != LF)
        return ReplyUnknown;
    static constexpr struct {
        char first, second;
        ReplyCode code;
    } pairs[] = {{'O', 'K', ReplyOK},        {'N', 'G', ReplyNG},         {'R', 'E', ReplyRE},
                 {'0', '0', ReplyPinOutLow}, {'0', '1', ReplyPinOutHigh}, {'0', '2', ReplyPinInLow},
                 {'0', '3', ReplyPinInHigh}};
    for (const auto& p : pairs)
        if (RxBuf[i + 2] == p.first && RxBuf[i + 3] == p.second)
            return p.code;
    return ReplyUnknown;
}

std::int16_t Link::ExchangeFrame(ProtocolMode mode) {
    if (mode == ModeFlash)
        return exchangePacket();
    return exchangeLegacyFrame(mode);
}

// A 1032-byte packet goes out in two writes that fit the port's 520-byte
// transmit buffer: 512 bytes, then - once their echo is back - the other 520.
// One 5-second deadline covers both halves. The total counts the bytes reported
// waiting just before each read; a read takes every waiting byte, so RxBuf is
// never shorter than the total.
std::int16_t Link::exchangePacket() {
    applyLineSettings(true);
    QByteArray received;
    long long total = 0;

    const auto collect = [&](int threshold) {
        clock_.yieldToEvents();
        if (port_.bytesWaiting() >= threshold) {
            total += port_.bytesWaiting();
            received += port_.readAll();
        }
    };

    const auto* packet = reinterpret_cast<const char*>(TxPacket.data());
    port_.write(QByteArray(packet, FirstHalf));
    port_.expectBytes(FirstHalf);
    clock_.armTimer1();
    while (total < FirstHalf && clock_.timer1Running())
        collect(FirstHalf);

    // Written even when the first echo never completed; the deadline is not
    // re-armed, so if it has passed the second wait ends at once.
    port_.write(QByteArray(packet + FirstHalf, SecondHalf));
    port_.expectBytes(SecondWaitThreshold);
    while (total < PacketReplyTotal && clock_.timer1Running())
        collect(SecondWaitThreshold);
    if (total >= PacketReplyTotal)
        clock_.disarmTimer1();

    RxBuf = received;
    return clampCount(total);
}

} // namespace rqv5
