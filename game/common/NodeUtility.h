#pragma once

#include "engine/core/EventListenerTouch.h"
#include "engine/math/Vec2.h"

#include <functional>
#include <initializer_list>
#include <new>
#include <string>

namespace engine
{
class Event;
class Label;
class Node;
class Sprite;
class Touch;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine

// Free helpers by which the game builds its interface the same way everywhere. Main thread only.

// Shows the cached sprite frame of that name on the sprite; a name missing from the cache is logged and the
// sprite keeps its frame.
void setSpriteFrameByName(engine::Sprite* sprite, const std::string& name);
// Shows the cached frame on the nine-slice sprite without cap insets and keeps the sprite's size.
void setScale9SpriteFrameByName(engine::ui::Scale9Sprite* sprite, const std::string& name);

// A point whose x and y are each uniform around the point's, within range.
engine::Vec2 getRandomPointAround(const engine::Vec2& point, float range);

// Renders the running scene into "screenshot.jpg" in the writable folder. The file is written when the
// frame's commands run, after this returns: users wait a moment (0.1 s) before reading it.
void captureScreenshot();
// Renders the packaged image of that name into a JPEG of the same name in the writable folder; nothing when
// the image cannot be loaded.
void renderImageToFile(const std::string& name);

// A label in the game's TrueType font, left and top aligned, sized to its text.
engine::Label* createTTFLabel(const std::string& text, unsigned size);
// A centred label in the game's 8x8 bitmap font (the alternate glyphs when `alternate`), drawn without
// smoothing.
engine::Label* createBitmapFontLabel(const std::string& text, bool alternate);

// The language code by which every master-data table picks its text: fixed by the build, not taken
// from the device. 9 is the engine's code for Japanese, which selects the localized tables.
int getLanguageCode();

// Registers on the node a one-by-one listener that swallows what `began` claims, with scene-graph priority
// (so nodes drawn above it hear first). Returns the listener (owned by the dispatcher).
engine::EventListenerTouchOneByOne*
addSwallowingTouchListener(engine::Node* node, std::function<bool(engine::Touch*, engine::Event*)> began);

// Whether the touch lies inside frame's content rectangle (edges included).
bool isTouchInFrame(engine::Node* frame, engine::Touch* touch);
// Keeps a node that is about to leave the tree (and may be running the call that removes it) alive until the
// autorelease pool drains at the end of the frame.
void keepUntilFrameEnd(engine::Node* node);

namespace engine
{
class RepeatForever;
}

// An endless animation of the cached frames named, `delayPerFrame` seconds each (names missing from the cache
// are left out and logged).
engine::RepeatForever* createFrameLoop(std::initializer_list<const char*> frameNames, float delayPerFrame);

// The headline hop of the announcement windows: each letter of the label, 0.1 s after the one before it,
// jumps 4 points once in 0.2 s and again every 2.2 s.
void hopLetters(engine::Label* label);
