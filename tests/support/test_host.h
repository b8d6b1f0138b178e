#pragma once

// The options and progress outputs of the link's procedures for protocol tests:
// the window's choices as plain fields, the progress recorded. Waits run on the
// in-process radio's virtual clock.

#include "inproc_radio.h"
#include "link/link.h"
#include "link/link_options.h"

#include <QList>
#include <QStringList>

namespace rqv5::test {

class TestHost : public LinkOptions, public ProgressSink {
public:
    explicit TestHost(sim::VirtualClock& clock) : clock_(clock) {}

    std::int16_t com = 1;
    int baudOption = 2; // 57600, as the window starts; -1 for none
    int portOption = 3; // read the pin
    QString pinNumber;
    QList<int> barValues;
    QStringList text1;

    int lineRate() override { return baudOption < 0 ? 0 : LineRates[std::size_t(baudOption)]; }
    std::optional<std::int16_t> comNumber() override { return com; }
    int portPinAction() override { return portOption; }
    QString pinNumberText() override { return pinNumber; }
    void chunkReached(int row, int) override {
        setText1(rowAddressText(row));
        barValues.append(row);
    }
    void rowReached(int row) override { setText1(rowAddressText(row)); }

    // Every progress text shown, in order.
    virtual void setText1(const QString& text) { text1.append(text); }

    bool timer1Running() const { return clock_.timer1Running(); }
    sim::VirtualClock& clock() { return clock_; }

private:
    sim::VirtualClock& clock_;
};

} // namespace rqv5::test
