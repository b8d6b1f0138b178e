#pragma once

#include <algorithm>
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
    std::size_t begin = 0;       // where the tag begins in the text
    std::size_t end = 0;         // just past it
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
            tag.begin = open;
            tag.end = close + 1;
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
            if (tag.name.empty() || (tag.kind == Tag::Kind::Close && !blank(tag.attributes)) ||
                !attributesReadable(tag.attributes))
                return fail();
            at_ = tag.end;
            return tag;
        }
        return std::nullopt;
    }

    constexpr bool broken() const { return broken_; }

    static constexpr bool blank(std::string_view text) {
        return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    }

    // Calls `attribute(name, value)` for each of a tag's attributes; false
    // when they are not name="value" pairs.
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

    static constexpr bool attributesReadable(std::string_view text) {
        return forEachAttribute(text, [](std::string_view, std::string_view) {});
    }

    // The attribute `name` of a tag; nullopt when it has none.
    static constexpr std::optional<std::string_view> attribute(std::string_view text, std::string_view name) {
        std::optional<std::string_view> found;
        forEachAttribute(text, [&](std::string_view n, std::string_view value) {
            if (n == name && !found)
                found = value;
        });
        return found;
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
    std::string_view name;
    std::string_view content; // between <method> and </method>: its arguments

    // Whether a call with `signature` fits: its types are those of the
    // method's in arguments, in their order.
    constexpr bool takes(std::string_view signature) const {
        TagReader reader(content);
        while (const auto tag = reader.next()) {
            if (tag->name != "arg" || tag->kind == Tag::Kind::Close)
                continue;
            if (TagReader::attribute(tag->attributes, "direction").value_or("in") != "in")
                continue;
            const std::string_view type = TagReader::attribute(tag->attributes, "type").value_or("");
            if (type.empty() || !signature.starts_with(type))
                return false;
            signature.remove_prefix(type.size());
        }
        return !reader.broken() && signature.empty();
    }
    constexpr bool takesNothing() const { return takes(""); }
};

// One <interface> element of an introspection document: its properties and
// methods (its signals are not read).
class Interface {
public:
    // The first interface of `document`.
    constexpr explicit Interface(std::string_view document) {
        TagReader reader(document);
        while (const auto tag = reader.next()) {
            if (tag->name != "interface")
                continue;
            if (tag->kind != Tag::Kind::Open)
                return;
            name_ = TagReader::attribute(tag->attributes, "name").value_or("");
            const std::size_t from = tag->end;
            while (const auto inside = reader.next())
                if (inside->name == "interface") {
                    if (inside->kind != Tag::Kind::Close)
                        return;
                    content_ = document.substr(from, inside->begin - from);
                    valid_ = !name_.empty() && wellFormed();
                    return;
                }
            return;
        }
    }

    constexpr bool valid() const { return valid_; }
    constexpr std::string_view name() const { return name_; }

    // Calls `f(Property)` for each property, in the document's order.
    template <typename F>
    constexpr void forEachProperty(F&& f) const {
        forEachMember([&](const Tag& tag, std::string_view) {
            if (tag.name == "property") {
                const std::string_view access = TagReader::attribute(tag.attributes, "access").value_or("");
                f(Property{TagReader::attribute(tag.attributes, "name").value_or(""),
                           TagReader::attribute(tag.attributes, "type").value_or(""),
                           access == "readwrite" || access == "write"});
            }
        });
    }

    // Calls `f(Method)` for each method, in the document's order.
    template <typename F>
    constexpr void forEachMethod(F&& f) const {
        forEachMember([&](const Tag& tag, std::string_view content) {
            if (tag.name == "method")
                f(Method{TagReader::attribute(tag.attributes, "name").value_or(""), content});
        });
    }

    constexpr std::optional<Property> property(std::string_view name) const {
        std::optional<Property> found;
        forEachProperty([&](const Property& p) {
            if (p.name == name && !found)
                found = p;
        });
        return found;
    }

    constexpr std::optional<Method> method(std::string_view name) const {
        std::optional<Method> found;
        forEachMethod([&](const Method& m) {
            if (m.name == name && !found)
                found = m;
        });
        return found;
    }

    constexpr int propertyCount() const {
        int count = 0;
        forEachProperty([&](const Property&) { ++count; });
        return count;
    }

    constexpr bool anyWritable() const {
        bool writable = false;
        forEachProperty([&](const Property& p) { writable = writable || p.writable; });
        return writable;
    }

private:
    // Calls `f(tag, content)` for each element directly inside the
    // interface, `content` being what it encloses.
    template <typename F>
    constexpr bool forEachMember(F&& f) const {
        TagReader reader(content_);
        while (const auto tag = reader.next()) {
            if (tag->kind == Tag::Kind::Close)
                return false; // closes what it did not open
            if (tag->kind == Tag::Kind::Empty) {
                f(*tag, std::string_view());
                continue;
            }
            int depth = 1;
            std::optional<Tag> inside;
            while (depth > 0 && (inside = reader.next())) {
                if (inside->kind == Tag::Kind::Open)
                    ++depth;
                else if (inside->kind == Tag::Kind::Close && --depth == 0 && inside->name != tag->name)
                    return false;
            }
            if (depth > 0)
                return false;
            f(*tag, content_.substr(tag->end, inside->begin - tag->end));
        }
        return !reader.broken();
    }

    // Read to its end; each property named, typed and with its access; each
    // method and each argument of one named and typed; no name twice.
    constexpr bool wellFormed() const {
        bool ok = forEachMember([](const Tag&, std::string_view) {});
        forEachProperty([&](const Property& p) {
            ok = ok && !p.name.empty() && !p.type.empty() && countProperties(p.name) == 1;
        });
        forEachMethod([&](const Method& m) {
            ok = ok && !m.name.empty() && countMethods(m.name) == 1 && argumentsTyped(m.content);
        });
        forEachMember([&](const Tag& tag, std::string_view) {
            if (tag.name == "property") {
                const std::string_view access = TagReader::attribute(tag.attributes, "access").value_or("");
                ok = ok && (access == "read" || access == "readwrite" || access == "write");
            }
        });
        return ok;
    }

    constexpr int countProperties(std::string_view name) const {
        int count = 0;
        forEachProperty([&](const Property& p) { count += p.name == name ? 1 : 0; });
        return count;
    }

    constexpr int countMethods(std::string_view name) const {
        int count = 0;
        forEachMethod([&](const Method& m) { count += m.name == name ? 1 : 0; });
        return count;
    }

    static constexpr bool argumentsTyped(std::string_view content) {
        TagReader reader(content);
        bool ok = true;
        while (const auto tag = reader.next())
            if (tag->name == "arg" && tag->kind != Tag::Kind::Close)
                ok = ok && !TagReader::attribute(tag->attributes, "type").value_or("").empty();
        return ok && !reader.broken();
    }

    std::string_view name_;
    std::string_view content_;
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
    std::string_view undeclared;
    interface.forEachProperty([&](const Property& p) {
        bool found = false;
        for (const Declared& d : declared)
            found = found || d.name == p.name;
        if (!found && undeclared.empty())
            undeclared = p.name;
    });
    return undeclared;
}

} // namespace rqv5::bus::introspection
