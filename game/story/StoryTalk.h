#pragma once

#include "game/talk/CTalkWindow.h"

#include <functional>
#include <vector>

// The story's talks as the scenes use them (the texts are in assets/texts/story_talks.talk).

// The steps of a story talk, in order. A step marked to hop carries `hop` as its callback; the others carry
// none. Empty when the script has no such talk.
std::vector<CTalkWindow::CMessageUnit> getStoryMessages(unsigned talkId, const std::function<void()>& hop);

// Opens a talk the way every story scene does: a talk window on the running scene with no character of its
// own, no dark backdrop, shown animated; `done` runs when it closes. Null (and nothing opens) when the
// script has no such talk.
CTalkWindow* showStoryTalk(unsigned talkId, const std::function<void()>& hop, std::function<void()> done);
