// The flash packet protocol: "BE" erases blocks, "PG" programs 1 KB, "ED" ends.
//
// A packet is 1032 bytes: FF FE, two command letters, 1027 bytes of payload and a
// check byte, the low 8 bits of the sum of bytes 2..1030.
#include "link.h"

#include <algorithm>

namespace rqv5 {

namespace {

// The erase list: the highest even address of each flash block, in the order
// the radio expects them. 0xFFFFE, the boot block, is added only with the
// access code.
constexpr std::uint32_t eraseList[] = {0xFEFFE, 0xFDFFE, 0xFBFFE, 0xF9FFE,
                                       0xF7FFE, 0xEFFFE, 0xDFFFE, 0xCFFFE};
constexpr std::uint32_t bootBlockEntry = 0xFFFFE;

std::uint8_t toByte(int value) {
    if (value < 0 || value > 255)
        throw OverflowError("image value " + std::to_string(value) + " does not fit a byte");
    return static_cast<std::uint8_t>(value);
}

} // namespace

bool Link::bootBlockMode() {
    return options_.pinNumberText() == AccessCode;
}

void Link::setCheckByte() {
    unsigned sum = 0;
    for (int i = 2; i <= PacketSize - 2; ++i)
        sum += TxPacket[static_cast<std::size_t>(i)];
    TxPacket[PacketSize - 1] = static_cast<std::uint8_t>(sum & 0xFF);
}

void Link::BuildErasePacket(bool bootBlock) {
    TxPacket.fill(0xFF);
    TxPacket[1] = 0xFE;
    TxPacket[2] = 'B';
    TxPacket[3] = 'E';
    std::size_t at = 4;
    const auto put = [&](std::uint32_t address) {
        for (int shift = 24; shift >= 0; shift -= 8)
            TxPacket[at++] = static_cast<std::uint8_t>(address >> shift);
    };
    for (std::uint32_t address : eraseList)
        put(address);
    if (bootBlock)
        put(bootBlockEntry);
    setCheckByte();
}

void Link::BuildProgramPacket(int row) {
    TxPacket[0] = 0xFF;
    TxPacket[1] = 0xFE;
    TxPacket[2] = 'P';
    TxPacket[3] = 'G';
    // The chunk's flash address, row * 16, as 24 bits big-endian.
    TxPacket[4] = toByte(row / 4096);
    TxPacket[5] = toByte((row % 4096) / 16);
    TxPacket[6] = toByte((row % 16) * 16);
    std::size_t at = 7;
    for (int k = 0; k < RowsPerChunk; ++k)
        for (int c = 0; c < MemoryImage::Columns; ++c)
            TxPacket[at++] = toByte(image_.ImageData(row + k, c));
    setCheckByte();
}

void Link::BuildEndPacket() {
    TxPacket.fill(0xFF);
    TxPacket[1] = 0xFE;
    TxPacket[2] = 'E';
    TxPacket[3] = 'D';
    setCheckByte();
}

QString Link::refusal(int index) const {
    return QStringLiteral("answered ") + replyText(index, 4);
}

AttemptResult Link::packetAttempt(std::initializer_list<ReplyCode> accepted, ReplyCode& code) {
    const std::int16_t total = ExchangeFrame(ModeFlash);
    if (total < PacketReplyTotal) // the deadline passed before the echo and the reply were in
        return AttemptResult::failed(QStringLiteral("%1 (%2 of %3 bytes)")
                                         .arg(silenceText(total, PacketSize, PacketReplyTotal))
                                         .arg(total)
                                         .arg(PacketReplyTotal),
                                     silenceCode(total, PacketSize));
    code = DecodeStatusReply(StatusReplyIndex);
    if (std::find(accepted.begin(), accepted.end(), code) != accepted.end())
        return AttemptResult::ok();
    return AttemptResult::failed(refusal(StatusReplyIndex), DiagnosisCode::RefusedPacket);
}

std::int16_t Link::packetProcedure(const QString& what, int attempts,
                                   std::initializer_list<ReplyCode> accepted) {
    openIfClosed();
    ReplyCode code = ReplyUnknown;
    const auto attempt = [&] { return packetAttempt(accepted, code); };
    const AttemptResult last = runAttempts(what, attempts, attempt, &packetCounts);
    return last.accepted ? code : givenUp(what, attempts, last);
}

std::int16_t Link::givenUp(const QString& what, int attempts, const AttemptResult& last) {
    lastFailure = QStringLiteral("%1: %2, %3 attempts").arg(what, last.why).arg(attempts);
    lastFailureCode = last.code;
    lastFailureTries = attempts;
    return 1;
}

std::int16_t Link::FlashErase() {
    return trapped(-1, [&]() -> std::int16_t {
        applyLineSettings(true);
        BuildErasePacket(bootBlockMode());
        return packetProcedure(QStringLiteral("BE packet"), EraseAttempts, {ReplyOK, ReplyBE});
    });
}

std::int16_t Link::FlashEnd() {
    return trapped(-1, [&]() -> std::int16_t {
        applyLineSettings(true);
        BuildEndPacket();
        return packetProcedure(QStringLiteral("ED packet"), EndAttempts, {ReplyOK, ReplyED});
    });
}

std::int16_t Link::FlashWriteImage() {
    return trapped(-1, [&]() -> std::int16_t {
        applyLineSettings(true);
        openIfClosed();
        // The access code is read once: a change while the write runs does not
        // change the range being written.
        const int lastChunk = bootBlockMode() ? LastChunkRowBoot : LastChunkRow;
        const int lastChunkStart = lastChunk - RowsPerChunk + 1;
        for (int row = MemoryImage::FirstRow; row <= lastChunk; row += RowsPerChunk) {
            if (progress_)
                progress_->chunkReached(row, lastChunkStart);
            bool hasData = false;
            for (int k = 0; k < RowsPerChunk && !hasData; ++k)
                hasData = image_.RowHasData(row + k) == MemoryImage::True;
            if (!hasData)
                continue; // nothing to program: no exchange at all

            ReplyCode code = ReplyUnknown;
            const auto attempt = [&] {
                BuildProgramPacket(row);
                return packetAttempt({ReplyOK, ReplyPG}, code);
            };
            const QString what = QStringLiteral("PG chunk ") + rowAddressText(row);
            const AttemptResult last = runAttempts(what, ProgramAttempts, attempt, &packetCounts);
            if (!last.accepted)
                return givenUp(what, ProgramAttempts, last); // and no later chunk is sent
        }
        return 0;
    });
}

} // namespace rqv5
