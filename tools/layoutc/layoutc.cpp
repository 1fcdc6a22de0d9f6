// layoutc SOURCE.layout OUTPUT.lbin: compiles a layout text into the compiled layout file the game reads.
#include "tools/layoutc/LayoutFiles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: layoutc SOURCE.layout OUTPUT.lbin\n");
        return 2;
    }
    layoutc::Bytes bytes;
    std::string error;
    if (!layoutc::compileFile(argv[1], bytes, error) ||
        !layoutc::writeFile(argv[2], bytes.data(), bytes.size(), error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
