#pragma once

#include "interface_documents.h"
#include "interface_xml.h"
#include "introspection.h"
#include "station_feed.h"

#include <QDBusMessage>
#include <string_view>
#include <variant>

// A call to an object the station publishes, checked against the
// introspection of the interfaces that object answers: the one place a call
// is refused for the member it names, the arguments it brings or the
// property it asks for, so that what answers it takes its arguments as the
// introspection gives them. What the arguments hold (a file and its name) is
// for the answer to judge.
namespace rqv5::bus {

namespace answered {

// The station object answers its own interface, the ObjectManager of its
// cables and Properties; a cable its own and Properties.
inline constexpr introspection::Interface Station1{documents::Station1};
inline constexpr introspection::Interface Cable1{documents::Cable1};
inline constexpr introspection::Interface ObjectManager{documents::ObjectManager};
inline constexpr introspection::Interface Properties{documents::Properties};

static_assert(Station1.valid() && Cable1.valid() && ObjectManager.valid() && Properties.valid(),
              "an introspection document this program cannot read, or with more members than "
              "introspection::Interface has room for");

// Nothing the station publishes can be set: a Set is refused as read-only
// whatever it names or brings. A writable property needs Set answered first.
static_assert(!Station1.anyWritable() && !Cable1.anyWritable(),
              "a writable property, and Set refused whatever it names");

constexpr bool refusedOutright(const introspection::Interface& interface, std::string_view member) {
    return interface.name() == Properties.name() && member == "Set";
}

// Calls `f(interface, method)` for each method a call may reach an answer
// of: those of the interfaces answered, but the one refused outright.
template <typename F>
constexpr void forEachAnsweredMethod(F&& f) {
    for (const introspection::Interface* interface : {&Station1, &Cable1, &ObjectManager, &Properties})
        for (const introspection::Method& method : interface->methods())
            if (!refusedOutright(*interface, method.name))
                f(*interface, method);
}

// Whether `answers` (each with its interface and member) holds one answer
// for each method a call may reach, and none for anything else.
template <typename Answers>
constexpr bool everyMethodAnswered(const Answers& answers) {
    bool ok = true;
    int methods = 0;
    forEachAnsweredMethod(
        [&](const introspection::Interface& interface, const introspection::Method& method) {
            ++methods;
            int found = 0;
            for (const auto& answer : answers)
                found += answer.interface == interface.name() && answer.member == method.name ? 1 : 0;
            ok = ok && found == 1;
        });
    return ok && methods == int(std::size(answers));
}

} // namespace answered

struct CheckedCall {
    std::string_view interface; // as its introspection names it: the station's own for a call naming none
    std::string_view member;
};

// `message` to the station object or to a cable (`toStation` false): the
// call it is, or the refusal it gets, in the words clients have always read.
std::variant<CheckedCall, CallError> checkCall(const QDBusMessage& message, bool toStation);

} // namespace rqv5::bus
