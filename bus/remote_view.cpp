/*
 * Rebuilds the local CableView from a cable's snapshot received over the bus. It copies the
 * snapshot field by field and takes the hold and rearm delay from the station's snapshot.
 */
#include "remote_view.h"

#include "link/diagnosis.h"

namespace rqv5::bus {

CableView remoteCableView(const CableSnapshot& cable, const StationSnapshot& station) {
    CableView view;
    view.look = cable.look;
    view.tone = cable.tone;
    view.state = cable.viewState;
    // The hold is station-wide, so it comes from the station snapshot rather than the cable.
    view.hold = station.hold;
    view.step = cable.step;
    view.percent = cable.percent;
    view.elapsedMs = cable.elapsedMs;
    // The outcome a newer station names and this program does not know is
    // none it could word.
    if (!cable.outcome.isEmpty())
        view.outcome = outcomeNamed(cable.outcome);
    // The diagnosis travels by name and is turned back into a code here.
    view.diagnosis = diagnosisCodeFromName(cable.diagnosis);
    view.tries = cable.tries;
    view.portProblem = cable.portProblem;
    view.portDetail = cable.portDetail;
    view.holder = cable.holder;
    view.holderPid = cable.holderPid;
    view.todo = cable.todo;
    view.tryAnotherCable = cable.tryAnotherCable;
    view.noFirmware = cable.noFirmware;
    // The cable's checkCable figure becomes the view's flag.
    view.flag = cable.checkCable;
    view.failuresInARow = cable.failuresInARow;
    view.passed = cable.passed;
    view.failed = cable.failed;
    view.lastRadio = cable.lastRadio;
    // The station's rearm delay is shown only for a cable with a positive rearmToSetMs; any other
    // cable gets 0.
    view.rearmAfterMs = cable.rearmToSetMs > 0 ? station.rearmAfterMs : 0;
    view.rearmToSetMs = cable.rearmToSetMs;
    return view;
}

} // namespace rqv5::bus
