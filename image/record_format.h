#pragma once

#include "load_code.h"
#include "memory_image.h"

#include <string_view>

namespace rqv5 {

// One format of image file as the loader reads it: a line at a time, each held
// to the format's checks before any of its data is stored. An object reads one
// file; the state a format carries from line to line (the base address of Intel
// HEX, whether the end record came) lives in it.
class RecordFormat {
public:
    virtual ~RecordFormat() = default;

    // Checks one line (without its line end, a byte-order mark or blanks at its
    // end) and stores the data of a line that passed into `image`. Returns
    // Accepted, or the code of the first check that failed; a rejected line
    // stores nothing. Raises RuntimeError when a sound line's data would lie
    // outside the image and the format has no code for that.
    virtual LoadCode applyLine(MemoryImage& image, std::string_view line) = 0;

    // Whether the lines applied so far end the file as the format requires: a
    // file without it was cut short.
    virtual bool ended() const = 0;
};

} // namespace rqv5
