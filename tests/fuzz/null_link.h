#pragma once

// A Link that never talks to anything: the fuzz targets only feed its decoders
// through RxBuf, so its port and host just have to exist.

#include "link/link.h"

namespace rqv5::fuzz {

class NullPort : public SerialPort {
public:
    void setSettings(std::string_view) override {}
    LineSettings settings() const override { return {}; }
    void setPortNumber(int) override {}
    int portNumber() const override { return 1; }
    bool isOpen() const override { return false; }
    void open() override { throw PortError("no port in a fuzz target"); }
    void close() override {}
    void write(const QByteArray&) override { throw PortError("no port in a fuzz target"); }
    int bytesWaiting() override { return 0; }
    QByteArray readAll() override { return {}; }
};

class NullClock : public WaitClock {
public:
    void armTimer1() override {}
    void disarmTimer1() override {}
    bool timer1Running() const override { return false; }

protected:
    void waitForEvents() override {}
};

struct NullLink {
    NullPort port;
    NullClock clock;
    FixedOptions options{57600, {}};
    MemoryImage image;
    Link link{port, clock, image, options};
};

} // namespace rqv5::fuzz
