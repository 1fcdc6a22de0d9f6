/*
 * Joins relative names onto one stored folder path, so that a test can write, probe and read files
 * without knowing where the folder lies.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A fresh folder under /tmp, removed with its contents when the object goes away. Paths end in '/'.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/qx-files-XXXXXX";
        const char* made = mkdtemp(pattern);
        _path = made ? std::string(made) + "/" : std::string();
    }
    ~TempFolder()
    {
        if (!_path.empty())
            std::system(("rm -rf '" + _path + "'").c_str());
    }
    // A copy would remove the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return _path; }

    // Writes a file (creating its folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& contents) const
    {
        std::string full = _path + relative;
        // The search starts behind the folder's own slash: for a/b/c.txt it makes a, then a/b. The
        // result of mkdir is ignored, since an earlier write may have made the folder.
        for (size_t pos = full.find('/', _path.size()); pos != std::string::npos; pos = full.find('/', pos + 1))
            mkdir(full.substr(0, pos).c_str(), 0755);
        std::ofstream out(full, std::ios::binary);
        out.write(contents.data(), std::streamsize(contents.size()));
        return full;
    }

    bool exists(const std::string& relative) const
    {
        struct stat st;
        return stat((_path + relative).c_str(), &st) == 0;
    }

    std::string read(const std::string& relative) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(_path + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string _path;
};
