#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"

#include <string>

namespace engine
{

enum class TextHAlignment : int
{
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int
{
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

struct FontShadow
{
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke
{
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B(0, 0, 0);
    float _strokeSize = 0.0f;
};

// How a text is to be drawn into a bitmap by the platform's text renderer. Dimensions of 0 mean unbounded.
struct FontDefinition
{
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fontFillColor = Color3B(255, 255, 255);
    // Not used by the renderer.
    FontShadow _shadow;
    FontStroke _stroke;
};

} // namespace engine
