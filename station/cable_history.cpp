/*
 * Keeps each cable's last outcomes, numbered by one counter shared by all slots. It flags a cable
 * whose failure streak overlaps a completion on another cable. CableHistories::add records an
 * outcome, then re-evaluates every slot. It returns only the slots that have newly turned suspect,
 * so each is reported once until it clears.
 */
#include "cable_history.h"

#include <algorithm>

namespace rqv5 {

void CableHistory::add(CableOutcome outcome) {
    outcomes_.append(outcome);
    // Beyond Kept (10), the oldest outcome is dropped.
    if (outcomes_.size() > Kept)
        outcomes_.removeFirst();
}

int CableHistory::failuresInARow() const {
    int failures = 0;
    // Counts back from the newest outcome to the first completed one.
    for (auto it = outcomes_.crbegin(); it != outcomes_.crend() && !it->completed; ++it)
        ++failures;
    return failures;
}

bool cableSuspect(const CableHistory& cable, const QList<CableHistory>& others) {
    const int failures = cable.failuresInARow();
    if (failures < CableHistory::SuspectAfter)
        return false;
    // With five outcomes and the last three failed, the streak begins at index 2. A streak longer
    // than Kept begins at the oldest outcome kept.
    const qint64 streakBegan = cable.outcomes()[cable.outcomes().size() - failures].order;
    return std::any_of(others.begin(), others.end(), [&](const CableHistory& other) {
        return std::any_of(other.outcomes().begin(), other.outcomes().end(),
                           [&](const CableOutcome& o) { return o.completed && o.order > streakBegan; });
    });
}

QList<int> CableHistories::add(int slot, bool completed) {
    // Slots grow on demand, and skipped slots get empty, unsuspected histories.
    if (slot >= cables_.size()) {
        cables_.resize(slot + 1);
        suspect_.resize(slot + 1, false);
    }
    cables_[slot].add({next_++, completed});
    QList<int> flagged;
    for (int i = 0; i < cables_.size(); ++i) {
        QList<CableHistory> others = cables_;
        others.removeAt(i);
        const bool now = cableSuspect(cables_[i], others);
        if (now && !suspect_[i])
            flagged << i;
        suspect_[i] = now;
    }
    return flagged;
}

const CableHistory& CableHistories::history(int slot) const {
    // A slot never seen reads as an empty history.
    static const CableHistory none;
    return slot < cables_.size() ? cables_[slot] : none;
}

} // namespace rqv5
