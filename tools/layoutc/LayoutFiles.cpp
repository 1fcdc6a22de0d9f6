/*
 * Turns a layout text file into its compiled bytes, and provides the file reading, writing and
 * folder listing around that. compileFile runs its stages in a fixed order on one Document and
 * stops at the first error.
 */
#include "tools/layoutc/LayoutFiles.h"

#include "tools/layoutc/LayoutClasses.h"
#include "tools/layoutc/LayoutText.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace layoutc
{

bool readFile(const std::string& path, std::string& contents, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

bool writeFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
    {
        error = temporary + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    // The file is closed first, even after a short write, and the rename is tried only when both
    // steps succeeded, so an existing output stays in place until its replacement is complete.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = path + ": cannot write: " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> listFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            // Strictly longer, so a file whose whole name is the extension is left out.
            if (name.size() > extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool compileFile(const std::string& path, Bytes& out, std::string& error)
{
    std::string text;
    Document document;
    // The two checks read the Document that parseText fills, so parsing has to come before them.
    if (!readFile(path, text, error) || !parseText(text, path, document, error) ||
        !checkDocument(document, path, error) || !checkPropertyEffects(document, path, error))
    {
        return false;
    }
    if (!encode(document, out, error))
    {
        // encode is given no file name, so the path is put in front here.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace layoutc
