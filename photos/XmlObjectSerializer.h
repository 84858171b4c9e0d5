#pragma once
// Writes and reads described records (see XmlShape.h), and lists of them, in the form of the
// platform's standard XML object serialiser, so that a list saved by one reads in the other:
//
//   <?xml version="1.0" encoding="utf-16"?>
//   <ArrayOfPhotoData xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
//     <PhotoData>
//       <uid>2019-05-04T17:03:093</uid>
//       <customDate />
//       ...
//
// The declaration names utf-16 because the serialiser produces a string, not bytes; the text
// itself is UTF-8 here, and readers take it as text (the declared encoding is not acted on).
// Fields are written in field order; a null text or null record field is left out; a null list
// entry is written as an element with xsi:nil. Reading takes fields in any order, keeps the first
// of repeated fields, skips unknown elements, leaves missing fields as the record's default
// constructor has them, and fails as a whole (with a message) on anything it cannot take as the
// field's type. The text forms of the values are in XmlValueText.h.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "photos/NullableString.h"
#include "photos/XmlShape.h"

namespace photos {

// The element layout of the serialiser: two-space indent, "\n" line ends, "<name />" for an
// element without content.
class XmlLayoutWriter {
public:
    explicit XmlLayoutWriter(std::string& out) : _out(out) {}
    void reserve(size_t bytes) { _out.reserve(_out.size() + bytes); }
    void declaration();
    void startElement(std::string_view name);
    // The xsd and xsi namespace declarations, on the element just started.
    void namespaceDeclarations();
    void nilAttribute();
    void endElement(std::string_view name);
    // A whole element holding a value: appendValue(out) appends its written form.
    template <class AppendValue> void valueElement(std::string_view name, AppendValue appendValue) {
        _openValue(name);
        appendValue(_out);
        _closeValue(name);
    }
    // A whole element holding text, escaped on the way.
    void textElement(std::string_view name, std::string_view text);

private:
    void _newLine();
    void _openValue(std::string_view name);
    void _closeValue(std::string_view name);
    std::string& _out;
    int _depth = 0;
    bool _startOpen = false;
};

// Collects why a read failed; the first failure wins. The reason goes into the log, so what it
// quotes of the text is cut short (engine/core/LogQuote.h).
class XmlReadContext {
public:
    bool fail(std::string message);
    // An element's name as "<name>", cut short when the text made it long.
    static std::string tag(std::string_view name);
    const std::string& error() const { return _error; }

private:
    std::string _error;
};

namespace xml_detail {

void writeField(XmlLayoutWriter& w, std::string_view name, float value);
void writeField(XmlLayoutWriter& w, std::string_view name, int32_t value);
void writeField(XmlLayoutWriter& w, std::string_view name, bool value);
void writeField(XmlLayoutWriter& w, std::string_view name, const NullableString& value);
template <XmlDescribed T> void writeField(XmlLayoutWriter& w, std::string_view name, const T& value);
template <XmlDescribed T> void writeField(XmlLayoutWriter& w, std::string_view name, const std::shared_ptr<T>& value);

bool readField(pugi::xml_node element, float& out, XmlReadContext& context);
bool readField(pugi::xml_node element, int32_t& out, XmlReadContext& context);
bool readField(pugi::xml_node element, bool& out, XmlReadContext& context);
bool readField(pugi::xml_node element, NullableString& out, XmlReadContext& context);
template <XmlDescribed T> bool readField(pugi::xml_node element, T& out, XmlReadContext& context);
template <XmlDescribed T> bool readField(pugi::xml_node element, std::shared_ptr<T>& out, XmlReadContext& context);

// Whether the element declares no default namespace of its own (the root and list entries are
// checked; a prefixed name never matches anyway).
bool inNoNamespace(pugi::xml_node element);
bool isNil(pugi::xml_node element);
// Parses text into doc; false (with the reason in context) when it is not well-formed XML.
bool parseDocument(pugi::xml_document& doc, std::string_view text, XmlReadContext& context);

template <XmlDescribed T> void writeFields(XmlLayoutWriter& w, const T& value) {
    std::apply([&](const auto&... field) { (writeField(w, field.name, value.*(field.member)), ...); },
               XmlShape<T>::fields);
}

template <XmlDescribed T> void writeField(XmlLayoutWriter& w, std::string_view name, const T& value) {
    w.startElement(name);
    writeFields(w, value);
    w.endElement(name);
}

template <XmlDescribed T> void writeField(XmlLayoutWriter& w, std::string_view name, const std::shared_ptr<T>& value) {
    if (value) writeField(w, name, *value);
}

template <XmlDescribed T> bool readFields(pugi::xml_node element, T& out, XmlReadContext& context) {
    constexpr auto& fields = XmlShape<T>::fields;
    constexpr size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    bool seen[count] = {};
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Text between fields has no name, so it matches no field. Fields match by name alone:
        // asking every field element for a namespace declaration would cost a tenth of the read.
        const std::string_view name = child.name();
        if (name.empty()) continue;
        bool ok = true;
        // The first field of that name, read unless an earlier element already gave it.
        [&]<size_t... I>(std::index_sequence<I...>) {
            (void)((std::get<I>(fields).name == name
                        ? (seen[I] ? true
                                   : (seen[I] = true, ok = readField(child, out.*(std::get<I>(fields).member), context),
                                      true))
                        : false) ||
                   ...);
        }
        (std::make_index_sequence<count>{});
        if (!ok) return false;
    }
    return true;
}

template <XmlDescribed T> bool readField(pugi::xml_node element, T& out, XmlReadContext& context) {
    return readFields(element, out, context);
}

template <XmlDescribed T> bool readField(pugi::xml_node element, std::shared_ptr<T>& out, XmlReadContext& context) {
    auto record = std::make_shared<T>();
    if (!readFields(element, *record, context)) return false;
    out = std::move(record);
    return true;
}

template <class T> struct Root;

template <XmlDescribed T> struct Root<T> {
    static std::string name() { return std::string(XmlShape<T>::name); }
    static void write(XmlLayoutWriter& w, const T& value) {
        const std::string_view element = XmlShape<T>::name;
        w.startElement(element);
        w.namespaceDeclarations();
        writeFields(w, value);
        w.endElement(element);
    }
    static bool read(pugi::xml_node root, T& out, XmlReadContext& context) { return readFields(root, out, context); }
};

template <class T> struct ListEntry {
    static_assert(XmlDescribed<T>, "list entries are described records or shared pointers to them");
    static const T* get(const T& entry) { return &entry; }
    static bool read(pugi::xml_node element, T& out, XmlReadContext& context) {
        return readFields(element, out, context);
    }
};

template <XmlDescribed T> struct ListEntry<std::shared_ptr<T>> {
    static const T* get(const std::shared_ptr<T>& entry) { return entry.get(); }
    static bool read(pugi::xml_node element, std::shared_ptr<T>& out, XmlReadContext& context) {
        if (isNil(element)) {
            out.reset();
            return true;
        }
        return readField(element, out, context);
    }
};

template <class E> struct EntryType { using type = E; };
template <class E> struct EntryType<std::shared_ptr<E>> { using type = E; };

template <class E> struct Root<std::vector<E>> {
    using Entry = typename EntryType<E>::type;
    static std::string name() { return "ArrayOf" + std::string(XmlShape<Entry>::name); }
    static void write(XmlLayoutWriter& w, const std::vector<E>& list) {
        const std::string root = name();
        const std::string_view element = XmlShape<Entry>::name;
        // Most records take about 600 characters; growing the text by doubling would copy it
        // over and over.
        w.reserve(list.size() * 640 + 256);
        w.startElement(root);
        w.namespaceDeclarations();
        for (const E& entry : list) {
            if (const Entry* record = ListEntry<E>::get(entry)) {
                writeField(w, element, *record);
            } else {
                w.startElement(element);
                w.nilAttribute();
                w.endElement(element);
            }
        }
        w.endElement(root);
    }
    static bool read(pugi::xml_node root, std::vector<E>& out, XmlReadContext& context) {
        const std::string_view element = XmlShape<Entry>::name;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            if (child.name() != element || !inNoNamespace(child)) continue;
            E entry{};
            if (!ListEntry<E>::read(child, entry, context)) return false;
            out.push_back(std::move(entry));
        }
        return true;
    }
};

}  // namespace xml_detail

template <class T> std::string xmlSerialize(const T& value) {
    std::string out;
    XmlLayoutWriter writer(out);
    writer.declaration();
    xml_detail::Root<T>::write(writer, value);
    return out;
}

// The value read from text, or nullopt with the reason in *error. Never throws.
template <class T> std::optional<T> xmlDeserialize(std::string_view text, std::string* error = nullptr) {
    XmlReadContext context;
    try {
        pugi::xml_document doc;
        if (xml_detail::parseDocument(doc, text, context)) {
            const pugi::xml_node root = doc.document_element();
            const std::string expected = xml_detail::Root<T>::name();
            if (root.name() != expected || !xml_detail::inNoNamespace(root)) {
                context.fail(XmlReadContext::tag(root.name()) + " was not expected; the root must be <" + expected +
                             ">");
            } else {
                T value{};
                if (xml_detail::Root<T>::read(root, value, context)) return value;
            }
        }
    } catch (const std::exception& e) {
        context.fail(std::string("reading failed: ") + e.what());
    }
    if (error) *error = context.error();
    return std::nullopt;
}

}  // namespace photos
