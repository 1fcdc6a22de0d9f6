// qxbmfont SOURCE.glyphs NAME OUTPUT_FOLDER [--shadow]: draws an 8x8 bitmap font from its text source into
// OUTPUT_FOLDER/NAME.fnt and OUTPUT_FOLDER/NAME.png.
#include "tools/bmfont/BitmapFont.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    // The flag counts only as the fourth and last argument; five entries in argv with another word
    // there lead to the usage message.
    const bool shadow = argc == 5 && std::strcmp(argv[4], "--shadow") == 0;
    if (argc != 4 && !shadow)
    {
        std::fprintf(stderr, "usage: qxbmfont SOURCE.glyphs NAME OUTPUT_FOLDER [--shadow]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bmfont::Font font;
    std::string error;
    if (!bmfont::parseGlyphs(text.str(), argv[1], font, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // NAME replaces the face read from the source, so fntText() below writes it as the face. The
    // source still needs its font line, or parsing fails.
    font.face = argv[2];
    const std::string base = std::string(argv[3]) + "/" + argv[2];
    const tools::Image page = bmfont::renderPage(font, shadow ? bmfont::Style::SHADOW : bmfont::Style::PLAIN);
    if (!tools::writePng(page, base + ".png", error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The page is named without its folder because the .fnt and the .png are written next to each
    // other.
    const std::string fnt = bmfont::fntText(font, std::string(argv[2]) + ".png");
    const std::string temporary = base + ".fnt.tmp";
    std::ofstream out(temporary, std::ios::binary);
    out << fnt;
    // Closing before the test below lets a failure during the final flush show in the stream
    // state, so a short file is not renamed into place.
    out.close();
    if (!out || std::rename(temporary.c_str(), (base + ".fnt").c_str()) != 0)
    {
        std::fprintf(stderr, "%s.fnt: cannot write\n", base.c_str());
        return 1;
    }
    return 0;
}
