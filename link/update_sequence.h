#pragma once

#include "diagnosis.h"
#include "link.h"

#include <QString>
#include <functional>

namespace rqv5 {

// The one-button update: identify the radio, switch it into flash loading,
// erase, write every chunk with data, end loading. The window's Start button and
// the command line run the same steps with the same outcome texts.
enum class UpdateStep { Identify, Connect, Erase, Write, End, Done };

// The step's name for progress lines and results: "identify", ..., "done";
// nullptr past the last step, so that a name can be read back by walking the
// steps (station/code_names.h).
constexpr const char* codeName(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        return "identify";
    case UpdateStep::Connect:
        return "connect";
    case UpdateStep::Erase:
        return "erase";
    case UpdateStep::Write:
        return "write";
    case UpdateStep::End:
        return "end";
    case UpdateStep::Done:
        return "done";
    }
    return nullptr;
}
QString updateStepName(UpdateStep step);

struct UpdateOutcome {
    // The step that failed, or Done when every step passed.
    UpdateStep step = UpdateStep::Done;
    // "Completed." or the failed step's text: "Error", "Region error", "Connect
    // failed.", "Erase failed.", "Write failed.", "Disconnect failed.".
    QString text;
    // What the failed step saw, which the window's text does not say: whether
    // the cable echoed, what the radio answered, or how the port failed.
    QString diagnosis;
    // The kind of failure the diagnosis words, for the log; None when passed.
    DiagnosisCode diagnosisCode = DiagnosisCode::None;
    // How often the step's packet was sent before it gave up; 0 when the step
    // failed otherwise.
    int tries = 0;

    bool passed() const { return step == UpdateStep::Done; }
};

// The step's name as a person reads it in a progress line: "identify", ...
QString updateStepShown(UpdateStep step);

// Called as each step begins.
using StepObserver = std::function<void(UpdateStep)>;

// Identify only: passes on "OK"; "RE" is a radio of another region.
UpdateOutcome identifyRadio(Link& link);
// Connect, erase, write and end, stopping at the first step that fails.
UpdateOutcome programRadio(Link& link, const StepObserver& onStep = {});
// The whole update: identify, then programRadio.
UpdateOutcome updateRadio(Link& link, const StepObserver& onStep = {});

} // namespace rqv5
