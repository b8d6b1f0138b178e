#pragma once

#include <QString>
#include <functional>
#include <linux/serial.h>
#include <optional>

namespace rqv5 {

// Asks a serial driver to pass received bytes on at once.
//
// USB serial adapters (FTDI and others) hold the last bytes of a burst back
// until their latency timer expires, 16 ms by default. Every half-packet waits
// for its whole echo, so at 57600 baud that adds about a tenth to an update. The
// driver's low-latency flag (ASYNC_LOW_LATENCY) makes ftdi_sio set the timer to
// 1 ms. The flag belongs to the port, not to this program, so the flags found
// are put back when the port closes. Drivers without serial settings (a
// pseudo-terminal, many USB ACM devices) refuse the request; that is fine.
class LowLatency {
public:
    // The driver's serial settings on a port's descriptor: read (TIOCGSERIAL)
    // and write (TIOCSSERIAL). Each returns 0, or -1 with errno set.
    struct Driver {
        std::function<int(int fd, serial_struct& settings)> get;
        std::function<int(int fd, const serial_struct& settings)> set;
    };
    static Driver systemDriver();

    enum class Outcome {
        Enabled,          // the flag is on now, and will be put back
        AlreadyOn,        // the port had it already; nothing to put back
        NotSupported,     // the driver has no serial settings
        Refused,          // the driver would not change them
        Ignored,          // the driver took the request but dropped the flag
        Restored,         // the flags found are back
        NothingToRestore, // enable() changed nothing
        RestoreFailed,    // the flags could not be put back (the device may be gone)
    };
    struct Result {
        Outcome outcome;
        int error = 0; // errno of the request that failed
    };

    explicit LowLatency(Driver driver = systemDriver());

    // Turns the flag on for the port open on `fd` and remembers the flags found.
    Result enable(int fd);
    // Puts back exactly the flags that enable() found, if it changed them. Only
    // the flags: other settings changed since stay as they are.
    Result restore(int fd);
    // Whether restore() has flags to put back.
    bool changed() const { return saved_.has_value(); }

    // One line for the log.
    static QString describe(const Result& result);

private:
    Driver driver_;
    std::optional<int> saved_; // the flags enable() found and changed
};

} // namespace rqv5
