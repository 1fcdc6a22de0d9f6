/*
 * Delivers an XML document to a delegator as start, text and end events. The file overload loads
 * the bytes and calls the memory overload, which builds the complete tinyxml2 tree before walking
 * it with a visitor that forwards to the parser's delegator. The delegator must be set before
 * parsing and outlive the call; without one the text is still checked, but no events are sent.
 */
#include "engine/platform/SAXParser.h"

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstring>
#include <vector>

namespace engine
{

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLDocument&)
{
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLDocument&)
{
    return true;
}

// Flattens the attributes into name and value pairs closed by a null: a="1" b="2" becomes a, 1, b,
// 2, null. An element without attributes gets an array holding just the null, not a null pointer.
bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* firstAttribute)
{
    std::vector<const char*> attributes;
    for (const tinyxml2::XMLAttribute* a = firstAttribute; a != nullptr; a = a->Next())
    {
        attributes.push_back(a->Name());
        attributes.push_back(a->Value());
    }
    attributes.push_back(nullptr);
    SAXDelegator* delegator = _ccsaxParserImp ? _ccsaxParserImp->getDelegator() : nullptr;
    if (delegator)
    {
        delegator->startElement(_ccsaxParserImp, element.Value(), attributes.data());
    }
    // Returning false would make tinyxml2 skip the element's children.
    return true;
}

// Also called for an empty element such as <a/>, so starts and ends stay balanced.
bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element)
{
    SAXDelegator* delegator = _ccsaxParserImp ? _ccsaxParserImp->getDelegator() : nullptr;
    if (delegator)
    {
        delegator->endElement(_ccsaxParserImp, element.Value());
    }
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLDeclaration&)
{
    return true;
}

// CDATA sections arrive here too, as tinyxml2 keeps them as text nodes.
bool XmlSaxHander::Visit(const tinyxml2::XMLText& text)
{
    SAXDelegator* delegator = _ccsaxParserImp ? _ccsaxParserImp->getDelegator() : nullptr;
    if (delegator)
    {
        const char* value = text.Value();
        delegator->characters(_ccsaxParserImp, value, static_cast<int>(std::strlen(value)));
    }
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLComment&)
{
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLUnknown&)
{
    return true;
}

SAXParser::SAXParser() : _delegator(nullptr) {}

SAXParser::~SAXParser() {}

// The encoding argument is ignored, and calling this changes nothing.
bool SAXParser::init(const char*)
{
    return true;
}

void SAXParser::setDelegator(SAXDelegator* delegator)
{
    _delegator = delegator;
}

bool SAXParser::parse(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    const Data data = files ? files->getDataFromFile(filename) : Data();
    if (data.isNull())
    {
        log("SAXParser: cannot read %s", filename.c_str());
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    if (xmlData == nullptr || dataLength == 0)
    {
        return false;
    }
    // Entities are decoded and blanks around text inside a node are kept, so delegators that want
    // trimmed text must trim it themselves.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError err = document.Parse(xmlData, dataLength);
    if (err != tinyxml2::XML_SUCCESS)
    {
        // A half-built document would read as a complete one: deliver nothing.
        log("SAXParser: XML error %s at line %d", document.ErrorName(), document.ErrorLineNum());
        return false;
    }
    XmlSaxHander handler;
    handler.setSAXParserImp(this);
    return document.Accept(&handler);
}

} // namespace engine
