#pragma once

#include <cstdint>
#include <vector>

namespace studio
{

// The shared state of the XML-to-table conversion: the sprite sheets that sprite-frame resources name, and
// the switch that makes "MarkedSubImage" a local file.
class FlatLayoutSerializer
{
public:
    static FlatLayoutSerializer* getInstance();

    // Offsets, in the builder of the conversion under way, of strings naming sprite-sheet files.
    std::vector<int32_t> spriteSheetFiles;
    bool subImagesAsFiles = false;

private:
    FlatLayoutSerializer();
};

// Enters every studio reader under its name in the object factory (a name keeps its first entry).
void registerStudioReaders();

} // namespace studio
