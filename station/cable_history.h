#pragma once

#include <QList>
#include <QtGlobal>

namespace rqv5 {

// One outcome on a cable, numbered in the order the station saw its outcomes.
struct CableOutcome {
    qint64 order = 0;
    bool completed = false;
    friend bool operator==(const CableOutcome&, const CableOutcome&) = default;
};

// A cable's last outcomes, oldest first.
class CableHistory {
public:
    static constexpr int Kept = 10;
    // Failures in a row that, while other cables complete, point at the cable.
    static constexpr int SuspectAfter = 3;

    void add(CableOutcome outcome);
    const QList<CableOutcome>& outcomes() const { return outcomes_; }
    // Failed updates since the last completed one.
    int failuresInARow() const;

private:
    QList<CableOutcome> outcomes_;
};

// Whether `cable` should be checked: its last three updates or more failed,
// and another cable completed a radio since the first of them, so the radios
// and the image are not to blame.
bool cableSuspect(const CableHistory& cable, const QList<CableHistory>& others);

// The histories of a station's cables, by slot.
class CableHistories {
public:
    // Adds an outcome to `slot`'s history; the cables that are suspect now and
    // were not before.
    QList<int> add(int slot, bool completed);
    bool suspect(int slot) const { return slot < suspect_.size() && suspect_[slot]; }
    const CableHistory& history(int slot) const;

private:
    QList<CableHistory> cables_;
    QList<bool> suspect_;
    qint64 next_ = 0;
};

} // namespace rqv5
