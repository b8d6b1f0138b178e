#pragma once

// The S-record text the program carries, as the program reads it: its lines
// in load order, each ended by "\n".

#include "image/embedded_image.h"

#include <QByteArray>
#include <memory>

namespace rqv5::test {

inline QByteArray embeddedImageFile() {
    auto table = std::make_unique<ImageLineTable>();
    FillImageLines(*table);
    QByteArray text;
    for (std::int32_t i = 0; i < table->ImageLineCount; ++i) {
        const std::string_view line = table->ImageLines[static_cast<std::size_t>(i)];
        text.append(line.data(), qsizetype(line.size()));
        text.append('\n');
    }
    return text;
}

} // namespace rqv5::test
