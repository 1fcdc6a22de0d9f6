// talkc SOURCE.talk OUTPUT.inc: turns the readable talk script into the table the game compiles in.
#include "tools/talkc/TalkScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: talkc SOURCE.talk OUTPUT.inc\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<talkc::Talk> talks;
    std::string error;
    if (!talkc::parseScript(text.str(), argv[1], talks, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string name = argv[1];
    name = name.substr(name.find_last_of('/') + 1);
    const std::string table = talkc::printTable(talks, name);
    // Through a temporary file, so a failed run never leaves half a table for the compiler.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << table;
        if (!out.flush())
        {
            std::fprintf(stderr, "%s: cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0)
    {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
