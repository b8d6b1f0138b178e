#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// Introspection XML read while compiling as well as while running. The
// interfaces' properties and methods are listed once, in their introspection
// (the files of this folder, built in, and the standard interfaces' own); the
// codec's fields and the station's answers are held to that list by
// static_assert, and each call is checked against it.
//
// It reads the XML this program writes, no more: elements, attributes in
// double quotes, comments, the DOCTYPE and an XML declaration. Anything else
// (an entity, CDATA, a tag left open) makes the interface not valid(), which
// the checks that use it refuse.
namespace rqv5::bus::introspection {

struct Tag {
    enum class Kind { Open, Close, Empty };
    Kind kind = Kind::Empty;
    std::string_view name;
    std::string_view attributes; // between the name and the tag's end
};

// The tags of a text one after the other, past the text between them,
// comments and declarations.
class TagReader {
public:
    constexpr explicit TagReader(std::string_view text) : text_(text) {}

    // The next tag; nullopt at the end, or where the text holds what this
    // reader does not read (then broken()).
    constexpr std::optional<Tag> next() {
        while (!broken_) {
            const std::size_t open = text_.find('<', at_);
            if (open == std::string_view::npos) {
                broken_ = text_.find('>', at_) != std::string_view::npos ||
                          text_.find('&', at_) != std::string_view::npos;
                at_ = text_.size();
                return std::nullopt;
            }
            if (text_.substr(at_, open - at_).find_first_of("&>") != std::string_view::npos)
                return fail();
            const std::string_view rest = text_.substr(open);
            if (rest.starts_with("<!--")) {
                if (!skipPast(open, "-->"))
                    return fail();
                continue;
            }
            if (rest.starts_with("<?")) {
                if (!skipPast(open, "?>"))
                    return fail();
                continue;
            }
            if (rest.starts_with("<!DOCTYPE")) {
                if (!skipPast(open, ">"))
                    return fail();
                continue;
            }
            if (rest.starts_with("<!"))
                return fail(); // CDATA, or a declaration this reader does not know
            const std::size_t close = text_.find('>', open);
            if (close == std::string_view::npos)
                return fail();
            std::string_view inside = text_.substr(open + 1, close - open - 1);
            if (inside.find('<') != std::string_view::npos)
                return fail();
            Tag tag;
            tag.kind = Tag::Kind::Open;
            if (inside.starts_with('/')) {
                tag.kind = Tag::Kind::Close;
                inside.remove_prefix(1);
            } else if (inside.ends_with('/')) {
                tag.kind = Tag::Kind::Empty;
                inside.remove_suffix(1);
            }
            const std::size_t nameEnd = std::min(inside.find_first_of(" \t\r\n"), inside.size());
            tag.name = inside.substr(0, nameEnd);
            tag.attributes = inside.substr(nameEnd);
            if (tag.name.empty() || (tag.kind == Tag::Kind::Close && !blank(tag.attributes)))
                return fail();
            at_ = close + 1;
            return tag;
        }
        return std::nullopt;
    }

    constexpr bool broken() const { return broken_; }

    static constexpr bool blank(std::string_view text) {
        return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    }

    // Calls `attribute(name, value)` for each of a tag's attributes (as
    // next() gave them); false when they are not name="value" pairs.
    template <typename F>
    static constexpr bool forEachAttribute(std::string_view text, F&& attribute) {
        while (true) {
            const std::size_t from = text.find_first_not_of(" \t\r\n");
            if (from == std::string_view::npos)
                return true;
            text.remove_prefix(from);
            const std::size_t equals = text.find('=');
            if (equals == std::string_view::npos || equals == 0 || text.size() < equals + 2 ||
                text[equals + 1] != '"')
                return false;
            const std::string_view name = text.substr(0, equals);
            if (name.find_first_of(" \t\r\n\"") != std::string_view::npos)
                return false;
            const std::size_t quote = text.find('"', equals + 2);
            if (quote == std::string_view::npos)
                return false;
            const std::string_view value = text.substr(equals + 2, quote - equals - 2);
            if (value.find('&') != std::string_view::npos)
                return false; // an entity
            attribute(name, value);
            text.remove_prefix(quote + 1);
            if (!text.empty() && text.find_first_of(" \t\r\n") != 0)
                return false; // attributes are apart
        }
    }

private:
    constexpr std::optional<Tag> fail() {
        broken_ = true;
        return std::nullopt;
    }
    constexpr bool skipPast(std::size_t from, std::string_view end) {
        const std::size_t found = text_.find(end, from);
        if (found == std::string_view::npos)
            return false;
        at_ = found + end.size();
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool broken_ = false;
};

struct Property {
    std::string_view name;
    std::string_view type;
    bool writable = false; // access "readwrite" or "write"
};

struct Method {
    static constexpr std::size_t MaxArguments = 8;

    std::string_view name;
    std::array<std::string_view, MaxArguments> in{}; // the in arguments' types, in order
    std::size_t inCount = 0;

    // Whether a call with `signature` fits: its types are those of the
    // method's in arguments, in their order.
    constexpr bool takes(std::string_view signature) const {
        for (std::size_t i = 0; i < inCount; ++i) {
            if (!signature.starts_with(in[i]))
                return false;
            signature.remove_prefix(in[i].size());
        }
        return signature.empty();
    }
    constexpr bool takesNothing() const { return inCount == 0; }
};

// One <interface> element of an introspection document: its properties and
// methods (its signals are not read), read once when it is made. A compiler
// evaluates only so much while compiling: an interface is read in one pass,
// and lookups are through the members read.
class Interface {
public:
    static constexpr std::size_t MaxProperties = 64;
    static constexpr std::size_t MaxMethods = 16;

    // The first interface of `document`.
    constexpr explicit Interface(std::string_view document) { valid_ = read(document) && unique(); }

    constexpr bool valid() const { return valid_; }
    constexpr std::string_view name() const { return name_; }
    // In the document's order.
    constexpr std::span<const Property> properties() const { return {properties_.data(), propertyCount_}; }
    constexpr std::span<const Method> methods() const { return {methods_.data(), methodCount_}; }

    constexpr std::optional<Property> property(std::string_view name) const {
        for (const Property& p : properties())
            if (p.name == name)
                return p;
        return std::nullopt;
    }

    constexpr std::optional<Method> method(std::string_view name) const {
        for (const Method& m : methods())
            if (m.name == name)
                return m;
        return std::nullopt;
    }

    constexpr bool anyWritable() const {
        for (const Property& p : properties())
            if (p.writable)
                return true;
        return false;
    }

private:
    // The attributes this reader looks at, from one pass over a tag's.
    struct Attributes {
        std::string_view name;
        std::string_view type;
        std::string_view access;
        std::string_view direction = "in";
        bool readable = true;
    };

    static constexpr Attributes attributesOf(const Tag& tag) {
        Attributes a;
        a.readable =
            TagReader::forEachAttribute(tag.attributes, [&](std::string_view n, std::string_view value) {
                if (n == "name")
                    a.name = value;
                else if (n == "type")
                    a.type = value;
                else if (n == "access")
                    a.access = value;
                else if (n == "direction")
                    a.direction = value;
            });
        return a;
    }

    // The first interface's members, to its end; false where the document
    // is not read to it: a tag closed as another, a property without its
    // name, type or access, a method or argument without its name or type,
    // an argument neither in nor out, more members than there is room for.
    constexpr bool read(std::string_view document) {
        TagReader reader(document);
        std::optional<Tag> tag;
        while ((tag = reader.next()) && attributesOf(*tag).readable && tag->name != "interface") {
        }
        if (!tag || tag->name != "interface" || tag->kind != Tag::Kind::Open)
            return false;
        const Attributes interface = attributesOf(*tag);
        if (!interface.readable)
            return false;
        name_ = interface.name;
        std::array<std::string_view, 8> open{}; // the elements open inside the interface
        std::size_t depth = 0;
        while ((tag = reader.next())) {
            if (tag->kind == Tag::Kind::Close) {
                if (depth == 0)
                    return tag->name == "interface" && !name_.empty();
                if (open[--depth] != tag->name)
                    return false;
                continue;
            }
            const Attributes a = attributesOf(*tag);
            if (!a.readable)
                return false;
            if (depth == 0 && tag->name == "property") {
                if (propertyCount_ == MaxProperties || a.name.empty() || a.type.empty() ||
                    (a.access != "read" && a.access != "readwrite" && a.access != "write"))
                    return false;
                properties_[propertyCount_++] = {a.name, a.type, a.access != "read"};
            } else if (depth == 0 && tag->name == "method") {
                if (methodCount_ == MaxMethods || a.name.empty())
                    return false;
                methods_[methodCount_++] = {a.name, {}, 0};
            } else if (depth == 1 && tag->name == "arg" && open[0] == "method") {
                Method& method = methods_[methodCount_ - 1];
                if (a.type.empty() || (a.direction != "in" && a.direction != "out") ||
                    method.inCount == Method::MaxArguments)
                    return false;
                if (a.direction == "in")
                    method.in[method.inCount++] = a.type;
            }
            if (tag->kind == Tag::Kind::Open) {
                if (depth == open.size())
                    return false;
                open[depth++] = tag->name;
            }
        }
        return false;
    }

    // No property and no method named twice.
    constexpr bool unique() const {
        for (std::size_t i = 0; i < propertyCount_; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (properties_[i].name == properties_[j].name)
                    return false;
        for (std::size_t i = 0; i < methodCount_; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (methods_[i].name == methods_[j].name)
                    return false;
        return true;
    }

    std::string_view name_;
    std::array<Property, MaxProperties> properties_{};
    std::size_t propertyCount_ = 0;
    std::array<Method, MaxMethods> methods_{};
    std::size_t methodCount_ = 0;
    bool valid_ = false;
};

// A property as the code that carries it declares it: its name and the D-Bus
// type of the value it is sent as.
struct Declared {
    std::string_view name;
    std::string_view type;
};

// The first property that `declared` and `interface` do not agree on: one
// declared but not in the interface or there of another type, one declared
// twice, else one of the interface not declared. Empty when they agree, name
// for name and type for type; "<interface>" when the interface is not valid.
constexpr std::string_view disagreement(const Interface& interface, std::span<const Declared> declared) {
    if (!interface.valid())
        return "<interface>";
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const auto property = interface.property(declared[i].name);
        if (!property || property->type != declared[i].type)
            return declared[i].name;
        for (std::size_t j = 0; j < i; ++j)
            if (declared[j].name == declared[i].name)
                return declared[i].name;
    }
    for (const Property& p : interface.properties()) {
        bool found = false;
        for (const Declared& d : declared)
            found = found || d.name == p.name;
        if (!found)
            return p.name;
    }
    return {};
}

} // namespace rqv5::bus::introspection
