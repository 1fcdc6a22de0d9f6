// layoutdump FILE.lbin [OUTPUT.layout]: prints a compiled layout in the text form layoutc reads.
#include "tools/layoutc/LayoutFiles.h"
#include "tools/layoutc/LayoutText.h"

#include <cstdio>

// Reads a compiled layout into memory, decodes it into a document and prints that document as
// text, to the second argument's file if given and otherwise to standard output. A wrong argument
// count exits with 2, a failed read, decode or write with 1.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: layoutdump FILE.lbin [OUTPUT.layout]\n");
        return 2;
    }
    std::string bytes;
    std::string error;
    layoutc::Document document;
    if (!layoutc::readFile(argv[1], bytes, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!layoutc::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), document, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string text = layoutc::printText(document);
    if (argc == 3)
    {
        if (!layoutc::writeFile(argv[2], text.data(), text.size(), error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    // Writing by length sends the text out as it stands, so a percent sign in it is not taken as a
    // format.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
