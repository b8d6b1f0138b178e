#pragma once

// The firmware the program carries, and what a radio's flash must hold after
// an update of it.

#include "image/embedded_image.h"
#include "radio_model.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace rqv5::test {

// The built-in firmware, loaded once.
inline const MemoryImage& embeddedImage() {
    static const MemoryImage image = [] {
        MemoryImage loaded;
        auto table = std::make_unique<ImageLineTable>();
        std::int16_t loadError = 0;
        LoadEmbeddedImage(loaded, *table, loadError);
        return loaded;
    }();
    return image;
}

// Where a simulated radio's 256 KB flash differs from a full update of `image`
// without the access code: the image below the boot block (erased where the
// image has no data), the radio's first contents in the boot block. Empty when
// it holds exactly that.
inline QString updatedFlashMismatch(const QByteArray& flash, const MemoryImage& image) {
    if (flash.size() != 0x40000)
        return QStringLiteral("flash of %1 bytes").arg(flash.size());
    const QByteArray before = sim::RadioModel::initialFlash();
    for (std::uint32_t a = 0xC0000; a <= 0xFFFFF; ++a) {
        const int expected = a < 0xFF000 ? image.at(a) : std::uint8_t(before[a - 0xC0000]);
        if (std::uint8_t(flash[a - 0xC0000]) != expected)
            return QStringLiteral("flash at %1 holds %2, expected %3")
                .arg(a, 0, 16)
                .arg(std::uint8_t(flash[a - 0xC0000]))
                .arg(expected);
    }
    return {};
}

} // namespace rqv5::test
