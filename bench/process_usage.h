#pragma once

// What the benchmarks measure of their own process: CPU time of all its
// threads, wall time, resident memory and open descriptors.

#include <QByteArray>
#include <QFile>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace rqv5::bench {

inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:").
inline long statusKb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').constFirst().toLong();
    return -1;
}

// VmRSS of this process, in KB.
inline long residentKb() {
    return statusKb("VmRSS:");
}

// The most this process has held resident (VmHWM), in KB, since it began or
// since the last resetPeakResident().
inline long peakResidentKb() {
    return statusKb("VmHWM:");
}

// Starts the peak over from what is resident now (Linux: clear_refs 5).
inline void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Descriptors open in this process, the one used to list them not counted.
inline int openDescriptors() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n - 1;
}

} // namespace rqv5::bench
