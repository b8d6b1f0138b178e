#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace rqv5 {

// The line rates the radio takes, in the order the window offers them.
constexpr std::array<int, 3> LineRates{9600, 38400, 57600};

// What the protocol procedures read at each exchange. The window reads its
// controls at the moment a procedure asks, so a choice made during an update
// counts from the next exchange on; the command line and the station hand over
// fixed values (FixedOptions).
class LinkOptions {
public:
    virtual ~LinkOptions() = default;

    // The chosen line rate: 9600, 38400 or 57600; 0 when none is chosen, and the
    // port then keeps the settings it has.
    virtual int lineRate() = 0;
    // The COM number to open: 1..16, or 17 when none is chosen (which fails to
    // open); nothing when the port was handed its device and opens that.
    virtual std::optional<std::int16_t> comNumber() = 0;
    // The port-pin action: 0 drive low, 1 drive high, 2 input, 3 read; -1 if none.
    virtual int portPinAction() = 0;
    // The text of the pin-number box, which also takes the boot-block access code.
    virtual QString pinNumberText() = 0;
};

// Options fixed for a whole run: a line rate, the pin-number text (the access
// code or nothing) and a port that already knows its device. No port-pin action
// is ever chosen.
class FixedOptions : public LinkOptions {
public:
    FixedOptions(int lineRate, QString pinNumber) : lineRate_(lineRate), pinNumber_(std::move(pinNumber)) {}

    int lineRate() override { return lineRate_; }
    std::optional<std::int16_t> comNumber() override { return std::nullopt; }
    int portPinAction() override { return -1; }
    QString pinNumberText() override { return pinNumber_; }

private:
    int lineRate_;
    QString pinNumber_;
};

// Where the write reports how far it has come. Each front takes what it shows.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // The flash write has reached the chunk at `row` (0xC000..); `lastRow` is the
    // first row of the last chunk it will reach. Reported for every chunk, with
    // data or not, before its packet goes out.
    virtual void chunkReached(int row, int lastRow) {
        (void)row;
        (void)lastRow;
    }
    // A legacy write has reached `row`, before its frame goes out.
    virtual void rowReached(int row) { (void)row; }
};

} // namespace rqv5
