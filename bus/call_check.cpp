#include "call_check.h"

namespace rqv5::bus {

namespace {

using introspection::Interface;
using introspection::Method;

QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// What a call whose arguments do not fit a method is refused with, for the
// methods that take any; one that takes none "takes no argument".
struct ArgumentsRefused {
    const Interface* interface;
    std::string_view member;
    std::string_view words;
};

constexpr ArgumentsRefused WrongArguments[] = {
    {&answered::Station1, "SwapImage", "SwapImage takes a file descriptor and its name (hs)"},
    {&answered::Properties, "Get", "Get(ss) or GetAll(s)"},
    {&answered::Properties, "GetAll", "Get(ss) or GetAll(s)"},
};

constexpr const ArgumentsRefused* wrongArguments(const Interface& interface, std::string_view member) {
    for (const ArgumentsRefused& refused : WrongArguments)
        if (refused.interface->name() == interface.name() && refused.member == member)
            return &refused;
    return nullptr;
}

constexpr bool everyArgumentRefusalWorded() {
    bool ok = true;
    answered::forEachAnsweredMethod([&](const Interface& interface, const Method& method) {
        ok = ok && (method.takesNothing() || wrongArguments(interface, method.name));
    });
    return ok;
}
static_assert(everyArgumentRefusalWorded(), "a method that takes arguments, and no words in WrongArguments");

// A view of `bytes` as the reader reads it.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

CallError refusedArguments(const Interface& interface, const Method& method) {
    if (const ArgumentsRefused* refused = wrongArguments(interface, method.name))
        return {BusError::InvalidArgs, text(refused->words)};
    return {BusError::InvalidArgs, QStringLiteral("%1 takes no argument").arg(text(method.name))};
}

// Get(ss), GetAll(s) of the object's own interface, and Set of nothing.
std::variant<CheckedCall, CallError> checkProperties(const QDBusMessage& message, const Interface& own) {
    const QByteArray member = message.member().toUtf8();
    if (answered::refusedOutright(answered::Properties, view(member)))
        return CallError(BusError::PropertyReadOnly,
                         QStringLiteral("every property of the station is read-only"));
    // A member Properties has not is refused as a Get or GetAll with the
    // wrong arguments, as it always was.
    const std::optional<Method> method = answered::Properties.method(view(member));
    if (!method || !method->takes(view(message.signature().toUtf8())))
        return CallError(BusError::InvalidArgs, text(wrongArguments(answered::Properties, "Get")->words));
    const QVariantList arguments = message.arguments();
    const QString interface = arguments.at(0).toString();
    if (view(interface.toUtf8()) != own.name())
        return CallError(BusError::InvalidArgs, QStringLiteral("no interface %1 here").arg(interface));
    if (method->name == "Get") {
        const QString property = arguments.at(1).toString();
        if (!own.property(view(property.toUtf8())))
            return CallError(BusError::UnknownProperty, QStringLiteral("no property %1").arg(property));
    }
    return CheckedCall{answered::Properties.name(), method->name};
}

} // namespace

std::variant<CheckedCall, CallError> checkCall(const QDBusMessage& message, bool toStation) {
    const Interface& own = toStation ? answered::Station1 : answered::Cable1;
    // A call naming no interface is the station's own.
    const QByteArray named = message.interface().isEmpty() && toStation
                                 ? QByteArray(own.name().data(), qsizetype(own.name().size()))
                                 : message.interface().toUtf8();
    const Interface* interface = nullptr;
    for (const Interface* one : {&own, &answered::Properties, toStation ? &answered::ObjectManager : nullptr})
        if (one && one->name() == view(named))
            interface = one;
    const QString noMethod =
        QStringLiteral("no method %1.%2 on %3").arg(message.interface(), message.member(), message.path());
    if (!interface)
        return CallError(BusError::UnknownMethod, noMethod);
    if (interface == &answered::Properties)
        return checkProperties(message, own);
    const std::optional<Method> method = interface->method(view(message.member().toUtf8()));
    // The station's own interface names just the member it has not.
    if (!method)
        return CallError(BusError::UnknownMethod, interface == &answered::Station1
                                                      ? QStringLiteral("no method %1").arg(message.member())
                                                      : noMethod);
    if (!method->takes(view(message.signature().toUtf8())))
        return refusedArguments(*interface, *method);
    return CheckedCall{interface->name(), method->name};
}

} // namespace rqv5::bus
