#include "station_snapshot.h"

#include "station/station.h"

#include <QDateTime>
#include <algorithm>
#include <variant>
#include <vector>

namespace rqv5::bus {

namespace {

QString stateCode(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return QStringLiteral("unplugged");
    case SlotState::NoSignal:
        return QStringLiteral("no_signal");
    case SlotState::Waiting:
        break;
    case SlotState::Updating:
        return QStringLiteral("updating");
    case SlotState::Completed:
        return QStringLiteral("completed");
    case SlotState::Failed:
        return QStringLiteral("failed");
    case SlotState::Interrupted:
        return QStringLiteral("interrupted");
    case SlotState::RegionError:
        return QStringLiteral("region_error");
    case SlotState::Refused:
        return QStringLiteral("refused");
    case SlotState::InUse:
        return QStringLiteral("in_use");
    }
    return QStringLiteral("waiting");
}

// One property: its name on the bus and the member it carries.
template <typename S>
struct Field {
    const char* name;
    std::variant<QString S::*, int S::*, bool S::*, qint64 S::*> member;
};

const std::vector<Field<StationSnapshot>>& stationFields() {
    using S = StationSnapshot;
    static const std::vector<Field<S>> fields = {
        {"Version", &S::version},
        {"ImageLabel", &S::imageLabel},
        {"ImageSource", &S::imageSource},
        {"ImageCrc32", &S::imageCrc32},
        {"ImageSha256", &S::imageSha256},
        {"Hold", &S::hold},
        {"Paused", &S::paused},
        {"Passed", &S::passed},
        {"Failed", &S::failed},
        {"UpdatesRunning", &S::updatesRunning},
        {"HeldRecords", &S::heldRecords},
        {"StartedAt", &S::startedAt},
        {"LogPath", &S::logPath},
        {"BootBlock", &S::bootBlock},
        {"RearmAfterMs", &S::rearmAfterMs},
    };
    return fields;
}

const std::vector<Field<CableSnapshot>>& cableFields() {
    using S = CableSnapshot;
    static const std::vector<Field<S>> fields = {
        {"Index", &S::index},
        {"Device", &S::device},
        {"Name", &S::name},
        {"ShortName", &S::shortName},
        {"Socket", &S::socket},
        {"AdapterSerial", &S::adapterSerial},
        {"Look", &S::look},
        {"Tone", &S::tone},
        {"State", &S::state},
        {"Step", &S::step},
        {"Percent", &S::percent},
        {"ElapsedMs", &S::elapsedMs},
        {"Outcome", &S::outcome},
        {"Diagnosis", &S::diagnosis},
        {"NoFirmware", &S::noFirmware},
        {"CheckCable", &S::checkCable},
        {"FailuresInARow", &S::failuresInARow},
        {"Passed", &S::passed},
        {"Failed", &S::failed},
        {"RadioOn", &S::radioOn},
        {"RestartedTooSoon", &S::restartedTooSoon},
        {"NotUpdated", &S::notUpdated},
        {"ViewState", &S::viewState},
        {"Todo", &S::todo},
        {"LastRadio", &S::lastRadio},
        {"PortProblem", &S::portProblem},
        {"PortDetail", &S::portDetail},
        {"Holder", &S::holder},
        {"HolderPid", &S::holderPid},
        {"Tries", &S::tries},
        {"TryAnotherCable", &S::tryAnotherCable},
        {"RearmToSetMs", &S::rearmToSetMs},
        {"History", &S::history},
    };
    return fields;
}

template <typename S>
QVariantMap encode(const S& snapshot, const std::vector<Field<S>>& fields) {
    QVariantMap properties;
    for (const Field<S>& field : fields)
        std::visit([&](auto member) { properties.insert(QString::fromLatin1(field.name), snapshot.*member); },
                   field.member);
    return properties;
}

template <typename S>
S decode(const QVariantMap& properties, const std::vector<Field<S>>& fields) {
    S snapshot;
    for (const Field<S>& field : fields) {
        const QVariant value = properties.value(QString::fromLatin1(field.name));
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(snapshot.*member)>;
                if (value.metaType() == QMetaType::fromType<T>())
                    snapshot.*member = value.template value<T>();
            },
            field.member);
    }
    return snapshot;
}

} // namespace

StationSnapshot stationSnapshot(const Station& station, const QString& logPath) {
    StationSnapshot s;
    s.version = QStringLiteral(RQV5_VERSION);
    const ImageIdentity& image = station.config().image;
    s.imageLabel = image.label;
    s.imageSource = image.source;
    s.imageCrc32 = crc32Text(image.crc32);
    s.imageSha256 = QString::fromLatin1(image.sha256.toHex());
    s.hold = stationHoldName(station.hold());
    s.paused = station.paused();
    s.passed = station.totals().passed;
    s.failed = station.totals().failed;
    s.updatesRunning = station.updatesShown();
    s.heldRecords = station.heldRecords();
    const QElapsedTimer& since = station.totals().since;
    s.startedAt = since.isValid() ? QDateTime::currentMSecsSinceEpoch() - since.elapsed() : 0;
    // Whole seconds, so that the figure does not move with every look.
    s.startedAt -= s.startedAt % 1000;
    s.logPath = logPath;
    s.bootBlock = station.config().options.pinNumber == Link::AccessCode;
    s.rearmAfterMs = station.config().timing.rearmAfterMs;
    return s;
}

CableSnapshot cableSnapshot(const Station& station, int index) {
    const SlotStatus& slot = station.slotList().at(index);
    const CableView view = station.view(index);
    CableSnapshot c;
    c.index = index;
    c.device = slot.device;
    c.name = slot.name;
    c.shortName = slot.shownName();
    c.socket = slot.socket;
    c.adapterSerial = slot.adapter ? slot.adapter->serial : QString();
    c.look = cableLookName(view.look);
    c.tone = cableToneName(view.tone);
    c.state = stateCode(slot.state);
    c.step = updateStepName(view.step);
    c.percent = view.percent;
    c.elapsedMs = slot.elapsed.isValid() ? slot.elapsed.elapsed() : 0;
    c.outcome = slot.last ? outcomeCode(*slot.last) : QString();
    c.diagnosis = diagnosisCodeName(slot.last ? slot.last->diagnosisCode() : DiagnosisCode::None);
    c.noFirmware = view.noFirmware;
    c.checkCable = slot.checkCable;
    c.failuresInARow = slot.failuresInARow;
    c.passed = slot.passed;
    c.failed = slot.failed;
    c.radioOn = slot.radioOn;
    c.restartedTooSoon = slot.restartedTooSoon;
    c.notUpdated = slot.notUpdated ? stateCode(*slot.notUpdated) : QString();
    c.viewState = cableStateName(view.state);
    c.todo = cableTodoName(view.todo);
    c.lastRadio = lastRadioName(view.lastRadio);
    c.portProblem = portProblemName(view.portProblem);
    c.portDetail = view.portDetail;
    c.holder = view.holder;
    c.holderPid = view.holderPid;
    c.tries = view.tries;
    c.tryAnotherCable = view.tryAnotherCable;
    c.rearmToSetMs = view.rearmToSetMs;
    for (const bool completed : slot.outcomes)
        c.history += completed ? QLatin1Char('c') : QLatin1Char('f');
    c.elapsedMs = std::max<qint64>(0, view.elapsedMs);
    return c;
}

QVariantMap toProperties(const StationSnapshot& snapshot) {
    return encode(snapshot, stationFields());
}

QVariantMap toProperties(const CableSnapshot& snapshot) {
    return encode(snapshot, cableFields());
}

StationSnapshot stationFromProperties(const QVariantMap& properties) {
    return decode(properties, stationFields());
}

CableSnapshot cableFromProperties(const QVariantMap& properties) {
    return decode(properties, cableFields());
}

QVariantMap changedProperties(const QVariantMap& before, const QVariantMap& now) {
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    return changed;
}

} // namespace rqv5::bus
