#pragma once

#include "bounded_read.h"
#include "station_feed.h"

#include <QObject>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace rqv5 {
class Station;
}

namespace rqv5::bus {

// Another image for the station, handed over as an open file: read on a
// thread of its own, bounded in size and time, so that neither a pipe that
// never ends nor one nobody writes to holds the station up; then checked as
// an image and given to the station, which refuses it while a radio is being
// updated. Whoever asked (a view over the bus, the station's own window) is
// told once, on the station's thread.
class ImageSwap : public QObject {
    Q_OBJECT
public:
    static constexpr int ReadTimeoutMs = 2000;
    using Done = std::function<void(const std::optional<CallError>&)>;

    explicit ImageSwap(Station& station, QObject* parent = nullptr);
    ~ImageSwap() override;

    // `fd` is duplicated; the caller keeps its own. `name` tells the file's
    // format and is logged with the image.
    void swap(int fd, const QString& name, Done done);

private:
    void read(const QString& name, const BoundedRead& read, const Done& done);

    Station& station_;
    bool swapping_ = false;
    std::vector<std::thread> readers_;
};

// A name a file could have: something to tell its format by and to log, no
// more. Control characters would end up in the log and on screens.
bool plausibleName(const QString& name);

} // namespace rqv5::bus
