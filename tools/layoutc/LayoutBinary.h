#pragma once

#include "tools/layoutc/LayoutDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace layoutc
{

using Bytes = std::vector<unsigned char>;

// The primitive encodings of the format, appended to a byte vector.
class ByteWriter
{
public:
    explicit ByteWriter(Bytes& out) : out(out) {}

    // Integer codes: n zero bits, then the n + 1 bits of v from the top, each byte filled from its least
    // significant bit, padded to the byte.
    void code(uint64_t v);
    void unsignedCode(uint32_t value) { code(static_cast<uint64_t>(value) + 1); }
    void signedCode(int32_t value);
    void byte(unsigned char value) { out.push_back(value); }
    void boolean(bool value) { byte(value ? 1 : 0); }
    void floatCode(const FloatCode& value);
    // Two-byte big-endian length, then the bytes; false (nothing written) when longer than 65535 bytes.
    bool utf8(const std::string& text);

private:
    Bytes& out;
};

// Encodes a document. The string cache is `document.strings` followed by every other string in order of first
// use. False with a message when something cannot be encoded (a string longer than 65535 bytes).
bool encode(const Document& document, Bytes& out, std::string& error);

// Decodes a document, checking every read against the data; false with a message naming the byte offset when
// the bytes are not a well-formed document (any version is accepted, as are property types outside the
// format, which carry no value bytes).
bool decode(const unsigned char* data, size_t size, Document& document, std::string& error);

} // namespace layoutc
