/*
 * Turns station and cable snapshots into D-Bus property maps and back, and reads them from JSON,
 * all driven by two tables pairing a property name with a member pointer. encode visits each
 * field, writing enums as code names and the outcome history as letters; decode reads each named
 * value back, keeping the member's default when it is missing or of another type. JSON first
 * becomes the same property map decode reads from the bus, so both sources follow one set of
 * rules. static_asserts check the tables against the introspection documents while compiling.
 * stationSnapshot and cableSnapshot fill snapshots from a live Station.
 */
#include "station_snapshot.h"

#include "interface_documents.h"
#include "introspection.h"
#include "station/station.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <variant>

namespace rqv5::bus {

namespace {

// One property: its name on the bus and the member it carries. Codes go out
// as their names (code_names.h) and come back from them.
template <typename S>
struct Field {
    // The property's name on the bus, converted with fromLatin1 wherever it becomes a map key.
    const char* name;
    // The alternative held picks, through std::visit, which wireValue and fromProperty overloads
    // run; a member of a type not listed here cannot be put in a table.
    std::variant<QString S::*, int S::*, bool S::*, qint64 S::*, StationHold S::*, CableLook S::*,
                 CableTone S::*, std::optional<SlotState> S::*, UpdateStep S::*, CableState S::*,
                 CableTodo S::*, LastRadio S::*, PortProblem S::*, QList<bool> S::*>
        member;
};

// A member as the value it is sent as: texts and figures as they are, codes
// as their names.
template <typename T>
auto wireValue(const T& value) {
    // Enums go out as codeText's result; everything else passes unchanged. wireType() must know
    // the resulting type, or the build fails.
    if constexpr (std::is_enum_v<T>)
        return codeText(value);
    else
        return value;
}

// No slot state: none (the last radio was updated), or one this program does
// not know.
QString wireValue(const std::optional<SlotState>& state) {
    // No state goes out as an empty string.
    return state ? codeText(*state) : QString();
}

// The last outcomes, one letter each: 'c' completed, 'f' not.
QString wireValue(const QList<bool>& history) {
    // For example {true, false, true} goes out as "cfc".
    QString letters;
    for (const bool completed : history)
        letters += completed ? QLatin1Char('c') : QLatin1Char('f');
    return letters;
}

// The D-Bus type a member of type T is sent as: that of the value
// wireValue() makes of it, as QtDBus marshals it.
template <typename T>
constexpr std::string_view wireType() {
    using Wire = decltype(wireValue(std::declval<const T&>()));
    // The type is read off wireValue's return type, so an enum or the history maps to "s". Any
    // other type reaches the static_assert, whose condition depends on Wire so that it fires only
    // when such a type is used.
    if constexpr (std::is_same_v<Wire, QString>)
        return "s";
    else if constexpr (std::is_same_v<Wire, bool>)
        return "b";
    else if constexpr (std::is_same_v<Wire, int>)
        return "i";
    else if constexpr (std::is_same_v<Wire, qint64>)
        return "x";
    else
        static_assert(sizeof(Wire) == 0, "a member sent as a value of no D-Bus type this codec knows");
}

template <typename T>
QVariant toProperty(const T& value) {
    // The QVariant holds exactly the wire type, so an int member marshals as "i" and a qint64 one
    // as "x".
    return QVariant::fromValue(wireValue(value));
}

// Appends, so history must start empty, as it does in decode. Any letter other than 'c' reads as
// failed ("cfx" gives {true, false, false}); a value that is not a string leaves history as it
// was.
void fromProperty(const QVariant& value, QList<bool>& history) {
    if (value.metaType() == QMetaType::fromType<QString>())
        for (const QChar letter : value.toString())
            history << (letter == QLatin1Char('c'));
}

// A code a newer station has and this program has not. The view's state
// shows it as unknown; any other code reads as the member's default.
template <typename E>
E unknownCode(E fallback) {
    // Returns the member's current value, which in decode is still the snapshot's default.
    return fallback;
}

// A non-template overload, so for CableState overload resolution picks it over the template.
CableState unknownCode(CableState) {
    return CableState::Unknown;
}

template <typename T>
void fromProperty(const QVariant& value, T& member) {
    // An enum is looked up only from a string, and an unknown name falls back through unknownCode.
    // Any other member takes the value only when its type matches exactly: an int sent for a
    // qint64 member leaves the default.
    if constexpr (std::is_enum_v<T>) {
        if (value.metaType() == QMetaType::fromType<QString>())
            member = codeFromName<T>(value.toString()).value_or(unknownCode(member));
    } else if (value.metaType() == QMetaType::fromType<T>()) {
        member = value.value<T>();
    }
}

// codeFromName's optional is stored as it is, so an unknown name becomes nullopt; a value that is
// not a string keeps SlotState::Waiting.
void fromProperty(const QVariant& value, std::optional<SlotState>& member) {
    if (value.metaType() == QMetaType::fromType<QString>())
        member = codeFromName<SlotState>(value.toString());
}

// Adding a StationSnapshot member that is published needs an entry here and in the Station1
// document, or the static_assert below stops the build.
constexpr Field<StationSnapshot> StationFields[] = {
    {"Version", &StationSnapshot::version},
    {"ImageLabel", &StationSnapshot::imageLabel},
    {"ImageSource", &StationSnapshot::imageSource},
    {"ImageCrc32", &StationSnapshot::imageCrc32},
    {"ImageSha256", &StationSnapshot::imageSha256},
    {"Hold", &StationSnapshot::hold},
    {"Paused", &StationSnapshot::paused},
    {"Passed", &StationSnapshot::passed},
    {"Failed", &StationSnapshot::failed},
    {"UpdatesRunning", &StationSnapshot::updatesRunning},
    {"HeldRecords", &StationSnapshot::heldRecords},
    {"StartedAt", &StationSnapshot::startedAt},
    {"LogPath", &StationSnapshot::logPath},
    {"BootBlock", &StationSnapshot::bootBlock},
    {"RearmAfterMs", &StationSnapshot::rearmAfterMs},
};

// The same for Cable1; names may repeat Station1's, since each table serves its own interface.
constexpr Field<CableSnapshot> CableFields[] = {
    {"Index", &CableSnapshot::index},
    {"Device", &CableSnapshot::device},
    {"Name", &CableSnapshot::name},
    {"ShortName", &CableSnapshot::shortName},
    {"Socket", &CableSnapshot::socket},
    {"AdapterSerial", &CableSnapshot::adapterSerial},
    {"Look", &CableSnapshot::look},
    {"Tone", &CableSnapshot::tone},
    {"State", &CableSnapshot::state},
    {"Step", &CableSnapshot::step},
    {"Percent", &CableSnapshot::percent},
    {"ElapsedMs", &CableSnapshot::elapsedMs},
    {"Outcome", &CableSnapshot::outcome},
    {"Diagnosis", &CableSnapshot::diagnosis},
    {"NoFirmware", &CableSnapshot::noFirmware},
    {"CheckCable", &CableSnapshot::checkCable},
    {"FailuresInARow", &CableSnapshot::failuresInARow},
    {"Passed", &CableSnapshot::passed},
    {"Failed", &CableSnapshot::failed},
    {"RadioOn", &CableSnapshot::radioOn},
    {"RestartedTooSoon", &CableSnapshot::restartedTooSoon},
    {"NotUpdated", &CableSnapshot::notUpdated},
    {"ViewState", &CableSnapshot::viewState},
    {"Todo", &CableSnapshot::todo},
    {"LastRadio", &CableSnapshot::lastRadio},
    {"PortProblem", &CableSnapshot::portProblem},
    {"PortDetail", &CableSnapshot::portDetail},
    {"Holder", &CableSnapshot::holder},
    {"HolderPid", &CableSnapshot::holderPid},
    {"Tries", &CableSnapshot::tries},
    {"TryAnotherCable", &CableSnapshot::tryAnotherCable},
    {"RearmToSetMs", &CableSnapshot::rearmToSetMs},
    {"History", &CableSnapshot::history},
};

// The fields as properties: each one's name and the D-Bus type it is sent as.
template <typename S, std::size_t N>
constexpr std::array<introspection::Declared, N> declared(const Field<S> (&fields)[N]) {
    // Runs while compiling: each property's type comes from its member's type through wireType().
    std::array<introspection::Declared, N> properties;
    for (std::size_t i = 0; i < N; ++i)
        properties[i] = {fields[i].name,
                         std::visit(
                             [](auto member) {
                                 using T = std::remove_cvref_t<decltype(std::declval<S&>().*member)>;
                                 // T is the member's own type, found by applying the pointer to a
                                 // declared S.
                                 return wireType<T>();
                             },
                             fields[i].member)};
    return properties;
}

// The introspection files list the properties; the fields carry them. A
// property in one and not the other, or of another type, does not build.
static_assert(introspection::disagreement(introspection::Interface(documents::Station1),
                                          declared(StationFields))
                  .empty(),
              "io.github.rqv5flash.Station1.xml and StationFields disagree on a property or its type");
static_assert(
    introspection::disagreement(introspection::Interface(documents::Cable1), declared(CableFields)).empty(),
    "io.github.rqv5flash.Cable1.xml and CableFields disagree on a property or its type");

template <typename S, std::size_t N>
QVariantMap encode(const S& snapshot, const Field<S> (&fields)[N]) {
    // Every field is inserted, so every map encode makes has the same keys.
    QVariantMap properties;
    for (const Field<S>& field : fields)
        std::visit(
            [&](auto member) {
                properties.insert(QString::fromLatin1(field.name), toProperty(snapshot.*member));
            },
            field.member);
    return properties;
}

template <typename S, std::size_t N>
S decode(const QVariantMap& properties, const Field<S> (&fields)[N]) {
    // Starts from a default-constructed S, so absent or mistyped properties keep the struct's
    // defaults.
    S snapshot;
    for (const Field<S>& field : fields) {
        // A missing name gives an invalid QVariant, whose type matches no member, so the member
        // stays at its default.
        const QVariant value = properties.value(QString::fromLatin1(field.name));
        std::visit([&](auto member) { fromProperty(value, snapshot.*member); }, field.member);
    }
    return snapshot;
}

// A JSON value as the property it stands for: the member's own type, so
// that the properties decode as those read from the bus. A value of another
// JSON type is left out (and reads as the default).
template <typename T>
QVariant fromJsonValue(const QJsonValue& value) {
    // Builds a QVariant of exactly the member's type so that fromProperty's exact type check
    // passes; codes and history arrive as JSON strings.
    if constexpr (std::is_same_v<T, bool>)
        return value.isBool() ? QVariant(value.toBool()) : QVariant();
    else if constexpr (std::is_same_v<T, int>)
        return value.isDouble() ? QVariant(value.toInt()) : QVariant();
    else if constexpr (std::is_same_v<T, qint64>)
        return value.isDouble() ? QVariant(value.toInteger()) : QVariant();
    else // texts, codes and the history's letters
        return value.isString() ? QVariant(value.toString()) : QVariant();
}

template <typename S, std::size_t N>
QVariantMap fromJson(const QJsonObject& json, const Field<S> (&fields)[N]) {
    // Only valid values are inserted, so a value missing from the JSON or of another JSON type is
    // absent from the map.
    QVariantMap properties;
    for (const Field<S>& field : fields) {
        const QString name = QString::fromLatin1(field.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(std::declval<S&>().*member)>;
                if (const QVariant v = fromJsonValue<T>(json.value(name)); v.isValid())
                    properties.insert(name, v);
            },
            field.member);
    }
    return properties;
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
    s.hold = station.hold();
    s.paused = station.paused();
    s.passed = station.totals().passed;
    s.failed = station.totals().failed;
    s.updatesRunning = station.updatesShown();
    s.heldRecords = station.heldRecords();
    const QElapsedTimer& since = station.totals().since;
    // Wall-clock time now minus the running time. For example, now 1,700,000,012,345 and 12,000
    // elapsed give 1,700,000,000,345, trimmed below to 1,700,000,000,000; a timer not started
    // gives 0.
    s.startedAt = since.isValid() ? QDateTime::currentMSecsSinceEpoch() - since.elapsed() : 0;
    // Whole seconds, so that the figure does not move with every look.
    s.startedAt -= s.startedAt % 1000;
    s.logPath = logPath;
    // True only when the pin number is the access code.
    s.bootBlock = station.config().options.pinNumber == Link::AccessCode;
    s.rearmAfterMs = station.config().timing.rearmAfterMs;
    return s;
}

CableSnapshot cableSnapshot(const Station& station, int index) {
    // index must be within slotList, since at() is used.
    const SlotStatus& slot = station.slotList().at(index);
    const CableView view = station.view(index);
    CableSnapshot c;
    c.index = index;
    c.device = slot.device;
    c.name = slot.name;
    c.shortName = slot.shownName();
    c.socket = slot.socket;
    c.adapterSerial = slot.adapter ? slot.adapter->serial : QString();
    c.look = view.look;
    c.tone = view.tone;
    c.state = slot.state;
    c.step = view.step;
    c.percent = view.percent;
    c.elapsedMs = slot.elapsed.isValid() ? slot.elapsed.elapsed() : 0;
    // An empty outcome means no update has ended; with none, the diagnosis is None's code name.
    c.outcome = slot.last ? outcomeCode(*slot.last) : QString();
    c.diagnosis = diagnosisCodeName(slot.last ? slot.last->diagnosisCode() : DiagnosisCode::None);
    c.noFirmware = view.noFirmware;
    c.checkCable = slot.checkCable;
    c.failuresInARow = slot.failuresInARow;
    c.passed = slot.passed;
    c.failed = slot.failed;
    c.radioOn = slot.radioOn;
    c.restartedTooSoon = slot.restartedTooSoon;
    c.notUpdated = slot.notUpdated;
    c.viewState = view.state;
    c.todo = view.todo;
    c.lastRadio = view.lastRadio;
    c.portProblem = view.portProblem;
    c.portDetail = view.portDetail;
    c.holder = view.holder;
    c.holderPid = view.holderPid;
    c.tries = view.tries;
    c.tryAnotherCable = view.tryAnotherCable;
    c.rearmToSetMs = view.rearmToSetMs;
    c.history = slot.outcomes;
    // The view's elapsed time, never below zero, is what gets published.
    c.elapsedMs = std::max<qint64>(0, view.elapsedMs);
    return c;
}

QVariantMap toProperties(const StationSnapshot& snapshot) {
    return encode(snapshot, StationFields);
}

QVariantMap toProperties(const CableSnapshot& snapshot) {
    return encode(snapshot, CableFields);
}

StationSnapshot stationFromProperties(const QVariantMap& properties) {
    return decode(properties, StationFields);
}

CableSnapshot cableFromProperties(const QVariantMap& properties) {
    return decode(properties, CableFields);
}

QJsonObject toJson(const QVariantMap& properties) {
    // fromVariantMap writes strings, bools and numbers, which are the JSON types fromJsonValue
    // accepts back.
    return QJsonObject::fromVariantMap(properties);
}

StationSnapshot stationFromJson(const QJsonObject& json) {
    // Goes through the property map, so JSON reads by the same rules as the bus.
    return decode(fromJson(json, StationFields), StationFields);
}

CableSnapshot cableFromJson(const QJsonObject& json) {
    return decode(fromJson(json, CableFields), CableFields);
}

// A key missing from before compares against an invalid QVariant and counts as changed; keys found
// only in before are left out. For example, before {Percent: 40} and now {Percent: 41, Passed: 0}
// give both entries.
QVariantMap changedProperties(const QVariantMap& before, const QVariantMap& now) {
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    return changed;
}

} // namespace rqv5::bus
