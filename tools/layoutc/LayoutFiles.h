#pragma once

#include "tools/layoutc/LayoutBinary.h"

#include <string>
#include <vector>

namespace layoutc
{

bool readFile(const std::string& path, std::string& contents, std::string& error);
// Writes through a temporary file and a rename, so a failed run never leaves a half-written output.
bool writeFile(const std::string& path, const void* data, size_t size, std::string& error);

// The names (without the folder) of the files in a folder that end with `extension`, sorted.
std::vector<std::string> listFiles(const std::string& folder, const std::string& extension);

// Text file -> checked document -> bytes; false with "file:line: message".
bool compileFile(const std::string& path, Bytes& out, std::string& error);

} // namespace layoutc
