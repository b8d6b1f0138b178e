/*
 * Takes an image handed over as a descriptor. swap() refuses at once while a read is running or a
 * radio is updating, then reads the file on a thread of its own. read() turns the outcome into a
 * refusal or gives the loaded image to the station, calling done on the object's thread.
 */
#include "image_swap.h"

#include "bus_names.h"
#include "image/image_file.h"
#include "image/line_reader.h"
#include "station/station.h"

#include <QBuffer>
#include <QFileInfo>
#include <unistd.h>

namespace rqv5::bus {

namespace {

const char* const BusyText = "A radio began updating: choose the file again once no radio is updating.";

} // namespace

bool plausibleName(const QString& name) {
    if (name.isEmpty() || name.size() > 4096)
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

ImageSwap::ImageSwap(Station& station, QObject* parent) : QObject(parent), station_(station) {}

ImageSwap::~ImageSwap() {
    // Waits for each reader thread to end, so none outlives the object it posts back to.
    for (std::thread& reader : readers_)
        reader.join();
}

void ImageSwap::swap(int fd, const QString& name, Done done) {
    if (swapping_ || station_.updatesRunning() > 0) {
        done(CallError(BusError::Busy, QString::fromLatin1(BusyText)));
        return;
    }
    // A refusal here reaches done before swap() returns.
    if (const auto refused = checkDescriptor(fd, MaxImageFileSize)) {
        read(name, *refused, done);
        return;
    }
    // Read on a thread of its own: a pipe that stays silent holds up only it.
    swapping_ = true;
    // The copy lets the caller close its own descriptor at once; the reader closes the copy when
    // done.
    const int copy = ::dup(fd);
    readers_.emplace_back([this, copy, name, done = std::move(done)] {
        const BoundedRead got = readBounded(copy, MaxImageFileSize, ReadTimeoutMs);
        ::close(copy);
        // Posted with this as context, so swapping_ and read() run on the object's thread, not the
        // reader's.
        QMetaObject::invokeMethod(this, [this, name, got, done] {
            swapping_ = false;
            read(name, got, done);
        });
    });
}

void ImageSwap::read(const QString& name, const BoundedRead& read, const Done& done) {
    const QString fileName = QFileInfo(name).fileName();
    const auto refuse = [&](BusError error, const QString& why) {
        done(CallError(error, QStringLiteral("%1 was refused: %2").arg(fileName, why)));
    };
    switch (read.kind) {
    case BoundedRead::Kind::Read:
        break;
    case BoundedRead::Kind::NotAFile:
        return refuse(BusError::NotAFile, read.reason);
    case BoundedRead::Kind::TooLarge:
        return refuse(BusError::TooLarge, read.reason);
    case BoundedRead::Kind::TimedOut:
        return refuse(BusError::TimedOut, read.reason);
    case BoundedRead::Kind::Failed:
        return refuse(BusError::InvalidArgs, read.reason);
    }
    // Copied because QBuffer needs a non-const array.
    QByteArray bytes = read.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MemoryImage image;
    std::int16_t loadError = 0;
    const FileLoadOutcome outcome = LoadImageStream(buffer, imageFileFormatForPath(name), image, loadError);
    if (!outcome.loaded())
        return refuse(BusError::NotAnImage, outcome.explanation());
    // A radio may have begun updating since swap() checked; the station's refusal is answered as
    // Busy.
    if (!station_.setImage(image, imageIdentity(image, name))) {
        done(CallError(BusError::Busy, QString::fromLatin1(BusyText)));
        return;
    }
    done(std::nullopt);
}

} // namespace rqv5::bus
