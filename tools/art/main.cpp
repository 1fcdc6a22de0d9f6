// qxart: renders pixel-art sources to PNG files (JPEG for a name ending in .jpg) or packed sprite sheets.
//
//   qxart sheet NAME OUTDIR [--depfile FILE] SOURCE...   OUTDIR/NAME.png and OUTDIR/NAME.plist
//   qxart png OUTDIR [--depfile FILE] SOURCE...          one OUTDIR/<image name> per image
//   qxart contact OUT.png SOURCE...                      a review sheet of every image
#include "tools/art/ArtScript.h"
#include "tools/art/SheetPacker.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The result is the process exit status: 2 for a bad command line, while failures later in main()
// return 1.
int usage()
{
    std::fprintf(stderr, "usage: qxart sheet NAME OUTDIR [--depfile FILE] SOURCE...\n"
                         "       qxart png OUTDIR [--depfile FILE] SOURCE...\n"
                         "       qxart contact OUT.png SOURCE...\n");
    return 2;
}

// Writes through a temporary name so an interrupted build never leaves half a file behind.
bool writeText(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    {
        // The inner block ends the stream's life, which flushes and closes the file, before the
        // rename below moves it into place.
        std::ofstream out(tmp, std::ios::binary);
        if (!out || !(out << text))
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The size test comes first because text.size() - n would wrap for a text shorter than the tail.
// The comparison is case-sensitive, so "a.JPG" does not match ".jpg".
bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// PNG, or a JPEG for a name ending in .jpg or .jpeg (images shared outside the game).
bool writeImage(const tools::Image& image, const std::string& path)
{
    std::string error;
    const std::string tmp = path + ".tmp";
    // The format is chosen from the final path, since the temporary name ends in ".tmp" and would
    // match neither suffix.
    const bool jpeg = endsWith(path, ".jpg") || endsWith(path, ".jpeg");
    const bool written = jpeg ? tools::writeJpeg(image, tmp, 90, error) : tools::writePng(image, tmp, error);
    if (!written || std::rename(tmp.c_str(), path.c_str()) != 0)
    {
        // When the image was written but the rename failed, error may still be empty, so the
        // message falls back to naming the path.
        std::fprintf(stderr, "qxart: %s\n", error.empty() ? ("cannot write " + path).c_str() : error.c_str());
        return false;
    }
    return true;
}

bool writeDepfile(const std::string& depfile, const std::string& target,
                  const std::vector<std::string>& files)
{
    std::string text = target + ":";
    for (const std::string& f : files)
    {
        text += " ";
        for (char c : f)
        {
            if (c == ' ')
                text += '\\';
            text += c;
        }
    }
    return writeText(depfile, text + "\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Past this test args holds at least one element, which the png and contact branch relies on
    // when it reads args[0].
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string name, outDir, depfile;
    if (mode == "sheet")
    {
        if (args.size() < 2)
            return usage();
        name = args[0];
        outDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    else if (mode == "png" || mode == "contact")
    {
        outDir = args[0];
        args.erase(args.begin());
    }
    else
        return usage();
    // The option is recognised only here, straight after the positional arguments; later in the
    // list it would be loaded as a source.
    if (args.size() >= 2 && args[0] == "--depfile")
    {
        depfile = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return usage();

    // The sources load into one ArtScript, so the modes below see the images of the whole command
    // line together.
    tools::ArtScript script;
    for (const std::string& source : args)
    {
        std::string error;
        if (!script.loadFile(source, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }

    // Becomes the target of the depfile rule. In png mode that is the first image's path, even
    // when several are written.
    std::string firstOutput;
    if (mode == "sheet")
    {
        tools::PackedSheet sheet;
        std::string error;
        if (!tools::packSheet(script.images(), 2, sheet, error))
        {
            std::fprintf(stderr, "qxart: %s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        firstOutput = outDir + "/" + name + ".png";
        // The plist names the image by bare file name, without OUTDIR, because the two files lie
        // side by side. A failed image write skips the plist.
        if (!writeImage(sheet.image, firstOutput) ||
            !writeText(outDir + "/" + name + ".plist", tools::sheetPlist(sheet, name + ".png")))
            return 1;
    }
    else if (mode == "png")
    {
        for (const tools::NamedImage& image : script.images())
        {
            // The name is appended to OUTDIR, so a slash or ".." could lead out of that folder.
            // The test is broad: "a..b.png" is refused too.
            if (image.name.find('/') != std::string::npos || image.name.find("..") != std::string::npos)
            {
                std::fprintf(stderr, "qxart: image name %s must be a plain file name\n", image.name.c_str());
                return 1;
            }
            const std::string path = outDir + "/" + image.name;
            if (firstOutput.empty())
                firstOutput = path;
            if (!writeImage(image.image, path))
                return 1;
        }
    }
    else
    {
        // In contact mode outDir holds the path of the output file itself, not a folder.
        firstOutput = outDir;
        if (!writeImage(tools::contactSheet(script.images()), outDir))
            return 1;
    }
    // Written last, so a run that fails on an image leaves no new depfile behind.
    if (!depfile.empty() && !writeDepfile(depfile, firstOutput, script.filesRead()))
    {
        std::fprintf(stderr, "qxart: cannot write %s\n", depfile.c_str());
        return 1;
    }
    return 0;
}
