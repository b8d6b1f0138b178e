#include "low_latency.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

namespace rqv5 {

LowLatency::Driver LowLatency::systemDriver() {
    return {
        [](int fd, serial_struct& settings) { return ::ioctl(fd, TIOCGSERIAL, &settings); },
        [](int fd, const serial_struct& settings) { return ::ioctl(fd, TIOCSSERIAL, &settings); },
    };
}

LowLatency::LowLatency(Driver driver) : driver_(std::move(driver)) {}

LowLatency::Result LowLatency::enable(int fd) {
    saved_.reset();
    serial_struct settings{};
    if (driver_.get(fd, settings) != 0)
        return {Outcome::NotSupported, errno};
    const int found = settings.flags;
    if (found & ASYNC_LOW_LATENCY)
        return {Outcome::AlreadyOn};
    settings.flags = found | ASYNC_LOW_LATENCY;
    if (driver_.set(fd, settings) != 0)
        return {Outcome::Refused, errno};
    saved_ = found;
    serial_struct check{};
    if (driver_.get(fd, check) == 0 && !(check.flags & ASYNC_LOW_LATENCY))
        return {Outcome::Ignored};
    return {Outcome::Enabled};
}

LowLatency::Result LowLatency::restore(int fd) {
    if (!saved_)
        return {Outcome::NothingToRestore};
    const int flags = *saved_;
    saved_.reset();
    serial_struct settings{};
    if (driver_.get(fd, settings) != 0)
        return {Outcome::RestoreFailed, errno};
    if (settings.flags == flags)
        return {Outcome::Restored};
    settings.flags = flags;
    if (driver_.set(fd, settings) != 0)
        return {Outcome::RestoreFailed, errno};
    return {Outcome::Restored};
}

QString LowLatency::describe(const Result& result) {
    const QString reason = result.error ? QString::fromLocal8Bit(std::strerror(result.error)) : QString();
    switch (result.outcome) {
    case Outcome::Enabled:
        return QStringLiteral("low latency on: the driver passes received bytes on at once");
    case Outcome::AlreadyOn:
        return QStringLiteral("low latency was already on");
    case Outcome::NotSupported:
        return QStringLiteral("the driver has no low-latency setting (%1); carrying on").arg(reason);
    case Outcome::Refused:
        return QStringLiteral("the driver refused low latency (%1); carrying on, replies may come up to the "
                              "adapter's latency_timer late")
            .arg(reason);
    case Outcome::Ignored:
        return QStringLiteral("the driver did not keep low latency; set the adapter's latency_timer to 1 "
                              "for full speed");
    case Outcome::Restored:
        return QStringLiteral("serial flags put back as they were");
    case Outcome::NothingToRestore:
        return QStringLiteral("serial flags left as they were");
    case Outcome::RestoreFailed:
        return QStringLiteral("the serial flags could not be put back (%1)").arg(reason);
    }
    return {};
}

} // namespace rqv5
