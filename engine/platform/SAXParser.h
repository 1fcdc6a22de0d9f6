#pragma once

#include <string>

#include <tinyxml2.h>

namespace engine
{

class SAXParser;

// Receives one document as a stream of events. ctx is the SAXParser that delivers them.
class SAXDelegator
{
public:
    virtual ~SAXDelegator() {}

    // atts: name, value, name, value, ..., nullptr; valid only during the call.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // Text with entities already replaced; len in bytes.
    virtual void characters(void* ctx, const char* s, int len) = 0;
};

// Parses a whole XML document and hands it, node by node in document order, to a delegator.
class SAXParser
{
public:
    SAXParser();
    ~SAXParser();

    bool init(const char* encoding = "UTF-8");
    // Not owned.
    void setDelegator(SAXDelegator* delegator);
    SAXDelegator* getDelegator() const { return _delegator; }

    // Reads the whole file; false when it is missing, empty or not well-formed XML.
    bool parse(const std::string& filename);
    // False (with a log line, and no events at all) when the text is not well-formed XML.
    bool parse(const char* xmlData, size_t dataLength);

private:
    SAXDelegator* _delegator;
};

// Turns tinyxml2's visit into SAXDelegator calls.
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    XmlSaxHander() : _ccsaxParserImp(nullptr) {}
    void setSAXParserImp(SAXParser* parser) { _ccsaxParserImp = parser; }

    bool VisitEnter(const tinyxml2::XMLDocument& doc) override;
    bool VisitExit(const tinyxml2::XMLDocument& doc) override;
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override;
    bool Visit(const tinyxml2::XMLText& text) override;
    bool Visit(const tinyxml2::XMLComment& comment) override;
    bool Visit(const tinyxml2::XMLUnknown& unknown) override;

private:
    SAXParser* _ccsaxParserImp;
};

} // namespace engine
