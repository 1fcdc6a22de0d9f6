#pragma once

#include <string>

namespace engine
{

// Decodes Base64 text (standard alphabet, '=' fill; other bytes such as line breaks are skipped). Returns the
// number of bytes, with *out owning a malloc block the caller frees; 0 with *out null when the text is
// malformed or memory runs out.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Encodes bytes as Base64 text with '=' fill and no line breaks.
std::string base64Encode(const unsigned char* in, size_t inLength);

} // namespace engine
