#pragma once

#include "engine/scene/AtlasNode.h"
#include "engine/text/LabelProtocol.h"

#include <string>

namespace engine
{

class Texture2D;

// The cheapest text node: each byte of its text is one cell of a character map (a grid of equal cells in one
// texture, cell k showing the character first-character + k, row by row from the top left), drawn side by
// side at the item width. No kerning, no line breaks.
class LabelAtlas : public AtlasNode, public LabelProtocol
{
public:
    // An empty label with no texture atlas until initialised; autoreleased.
    static LabelAtlas* create();

    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    void updateAtlasValues() override;
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    void updateColor() override;
    // "<LabelAtlas | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;

protected:
    std::string _string;
    int _mapStartChar = 0;
};

} // namespace engine
