#pragma once

// The simulated radio's options as tests set them up: the healthy radio with a
// few faults or settings changed, and the radio paced like a real line.

#include "radio_model.h"

#include <functional>

namespace rqv5::test {

// The healthy radio, changed by `change`.
inline sim::RadioOptions radioWith(const std::function<void(sim::RadioOptions&)>& change) {
    sim::RadioOptions options;
    if (change)
        change(options);
    return options;
}

// Paced like a real line at 57600 baud, so that every wait takes virtual time
// during which the clock can deliver a click or a close: a full update lasts
// about 48 seconds.
inline sim::RadioOptions pacedRadio(const std::function<void(sim::RadioOptions&)>& change = {}) {
    return radioWith([&change](sim::RadioOptions& options) {
        options.pacing.baud = 57600;
        if (change)
            change(options);
    });
}

} // namespace rqv5::test
