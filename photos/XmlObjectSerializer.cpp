/*
 * Holds the parts of the serialiser that do not depend on the record type; the header's templates
 * walk the fields and call in here. Writing appends to one string, steered by the depth and by
 * whether the last start tag still lacks its ">". Reading takes each simple value's text from the
 * parsed tree and hands it to a parser; a failure leaves its reason in the context and travels up
 * as false.
 */
#include "photos/XmlObjectSerializer.h"

#include "engine/core/LogQuote.h"
#include "photos/XmlValueText.h"

namespace photos {

// No line end follows, because the root's startElement begins with one.
void XmlLayoutWriter::declaration() { _out += "<?xml version=\"1.0\" encoding=\"utf-16\"?>"; }

// One line end plus two spaces per level: depth 2 needs 5 characters, copied in one append while
// the constant is long enough.
void XmlLayoutWriter::_newLine() {
    static constexpr std::string_view kLineStart = "\n                                ";
    const size_t length = 1 + static_cast<size_t>(_depth) * 2;
    if (length <= kLineStart.size()) {
        _out.append(kLineStart.data(), length);
    } else {
        _out += '\n';
        _out.append(length - 1, ' ');
    }
}

// The new tag is left without its ">" so that attributes can still be added and endElement can
// shorten it to " />". A parent still open is closed first, and the depth grows only after the
// line is indented.
void XmlLayoutWriter::startElement(std::string_view name) {
    if (_startOpen) _out += '>';
    _newLine();
    _out += '<';
    _out += name;
    _startOpen = true;
    ++_depth;
}

// Must come right after startElement, while the tag is still open; so must nilAttribute.
void XmlLayoutWriter::namespaceDeclarations() {
    _out += " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
}

void XmlLayoutWriter::nilAttribute() { _out += " xsi:nil=\"true\""; }

// A tag still open here had no content and ends as " />". Otherwise the closing tag gets its own
// line, and the depth is lowered first so that it lines up with its start tag.
void XmlLayoutWriter::endElement(std::string_view name) {
    --_depth;
    if (_startOpen) {
        _out += " />";
        // Without this the next element would add a stray ">" after the " />".
        _startOpen = false;
        return;
    }
    _newLine();
    _out += "</";
    _out += name;
    _out += '>';
}

// The depth stays as it is, since value and closing tag share this line. Clearing the flag also
// tells the parent's endElement that it has content.
void XmlLayoutWriter::_openValue(std::string_view name) {
    if (_startOpen) _out += '>';
    _startOpen = false;
    _newLine();
    _out += '<';
    _out += name;
    _out += '>';
}

void XmlLayoutWriter::_closeValue(std::string_view name) {
    _out += "</";
    _out += name;
    _out += '>';
}

void XmlLayoutWriter::textElement(std::string_view name, std::string_view text) {
    // Gives "<name />" in place of "<name></name>".
    if (text.empty()) {
        startElement(name);
        endElement(name);
        return;
    }
    _openValue(name);
    appendEscapedText(_out, text);
    _closeValue(name);
}

std::string XmlReadContext::tag(std::string_view name) {
    // XML names hold no quotes or control characters; only their length needs a limit.
    return name.size() <= engine::LOG_QUOTE_BYTES ? "<" + std::string(name) + ">"
                                                  : "<" + engine::quoteForLog(name) + ">";
}

// The result is false every time, so a reader can record the reason and give up in one return
// statement.
bool XmlReadContext::fail(std::string message) {
    if (_error.empty()) _error = std::move(message);
    return false;
}

namespace xml_detail {
namespace {

// The element's text: its character data and CDATA sections. A nested element makes it no
// simple value. The parser keeps the usual single run of text in the element itself, and that is
// handed over without a copy; scratch holds the text otherwise.
bool elementText(pugi::xml_node element, std::string& scratch, std::string_view& text, XmlReadContext& context) {
    // The view points into the parsed document or into scratch, so it is valid only while both
    // live unchanged.
    text = element.value();
    pugi::xml_node child = element.first_child();
    if (!child) return true;
    // Mixed content is joined in order: x, a CDATA section y, then z gives "xyz", the x coming
    // from the element itself and the rest from its children.
    scratch.assign(text);
    for (; child; child = child.next_sibling()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata: scratch += child.value(); break;
            case pugi::node_element:
                return context.fail(XmlReadContext::tag(element.name()) + " holds an element where a value belongs");
            default: break;
        }
    }
    text = scratch;
    return true;
}

// Common path of the number and boolean readers: parse returns an optional, and out is assigned
// only on success.
template <class T, class Parse>
bool readValue(pugi::xml_node element, T& out, XmlReadContext& context, const char* typeName, Parse parse) {
    std::string scratch;
    std::string_view text;
    if (!elementText(element, scratch, text, context)) return false;
    const auto value = parse(text);
    if (!value) {
        return context.fail(engine::quoteForLog(text) + " in " + XmlReadContext::tag(element.name()) +
                            " is not a valid " + typeName);
    }
    out = *value;
    return true;
}

}  // namespace

void writeField(XmlLayoutWriter& w, std::string_view name, float value) {
    w.valueElement(name, [value](std::string& out) { appendFloatText(out, value); });
}

void writeField(XmlLayoutWriter& w, std::string_view name, int32_t value) {
    w.valueElement(name, [value](std::string& out) { appendIntText(out, value); });
}

void writeField(XmlLayoutWriter& w, std::string_view name, bool value) {
    w.valueElement(name, [value](std::string& out) { out += value ? "true" : "false"; });
}

// Null writes nothing while empty text writes "<name />", so the two stay distinct in the saved
// text.
void writeField(XmlLayoutWriter& w, std::string_view name, const NullableString& value) {
    if (!value.isNull()) w.textElement(name, value);
}

bool readField(pugi::xml_node element, float& out, XmlReadContext& context) {
    return readValue(element, out, context, "float", parseFloatText);
}

bool readField(pugi::xml_node element, int32_t& out, XmlReadContext& context) {
    return readValue(element, out, context, "int", parseIntText);
}

bool readField(pugi::xml_node element, bool& out, XmlReadContext& context) {
    return readValue(element, out, context, "boolean", parseBoolText);
}

bool readField(pugi::xml_node element, NullableString& out, XmlReadContext& context) {
    std::string scratch;
    std::string_view text;
    if (!elementText(element, scratch, text, context)) return false;
    out.setText(text);
    return true;
}

bool inNoNamespace(pugi::xml_node element) {
    // Quick way out for an element without attributes.
    if (!element.first_attribute()) return true;
    const pugi::xml_attribute defaultNamespace = element.attribute("xmlns");
    // An empty xmlns="" counts as no namespace. Prefixed declarations such as xmlns:xsi have
    // another attribute name and do not matter here.
    return !defaultNamespace || *defaultNamespace.value() == '\0';
}

bool isNil(pugi::xml_node element) {
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        // Any prefix is accepted without looking up what it stands for, but there must be one:
        // ":nil" alone is only 4 characters long. The first such attribute decides.
        if (name.size() > 4 && name.ends_with(":nil")) {
            const std::string_view value = a.value();
            return value == "true" || value == "1";
        }
    }
    return false;
}

// load_buffer parses a private copy, so text need not outlive the call; the nodes and the views
// into them need doc.
bool parseDocument(pugi::xml_document& doc, std::string_view text, XmlReadContext& context) {
    // Keeping an element's text in the element itself halves the nodes of a photo list. The
    // declared encoding is not acted on: the text is UTF-8 whatever the declaration says.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_embed_pcdata, pugi::encoding_auto);
    if (!parsed) {
        return context.fail(std::string("not well-formed XML at offset ") + std::to_string(parsed.offset) + ": " +
                            parsed.description());
    }
    if (!doc.document_element()) return context.fail("no root element");
    return true;
}

}  // namespace xml_detail
}  // namespace photos
