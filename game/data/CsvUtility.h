#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pieces between separators, left to right, empty ones included, and always the piece after the
// last separator (empty when the text ends with it). A text without the separator is one piece.
std::vector<std::string> splitString(const std::string& text, const char* separator);

// Rows split by the row separator, then each row split by ",". There is no quoting.
std::vector<std::vector<std::string>> splitCSV(const std::string& text, const char* rowSeparator);

// Cell readers for row parsers. A cell beyond the end of a short row reads as empty, so a malformed
// row gives zeros and empty texts rather than a read past its end.
const std::string& csvCell(const std::vector<std::string>& cells, size_t index);
uint32_t csvUInt(const std::vector<std::string>& cells, size_t index);
uint64_t csvUInt64(const std::vector<std::string>& cells, size_t index);
float csvFloat(const std::vector<std::string>& cells, size_t index);
// The cell as it stands.
std::string csvText(const std::vector<std::string>& cells, size_t index);
// The cell with every "<br>" turned into a line feed.
std::string csvTextWithBreaks(const std::vector<std::string>& cells, size_t index);
