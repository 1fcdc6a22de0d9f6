#pragma once

namespace engine
{

class Label;

// The layout steps of an atlas label: place letters on lines, break lines to the maximum width, align lines.
class LabelTextFormatter
{
public:
    static bool createStringSprites(Label* label);
    static bool multilineText(Label* label);
    static bool alignText(Label* label);
};

} // namespace engine
