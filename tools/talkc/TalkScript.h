#pragma once

// The readable talk script: numbered talks of steps, one statement per line, '#' starts a comment line.
//
//   talk 12 拉米        a talk with its id and the speaker of its steps
//   - 这里是南地区拉米。   a step
//     第二行              an indented line continues the step after a line break
//   - [女神] 是吗？        a step of another speaker
//   - [hop] 好！           a step that makes the guide hop as it starts ("[女神 hop]": both)
//   end
//
// Ids are unique and from 1 up; a talk may have no steps. A step holds at most one line break.

#include <string>
#include <vector>

namespace talkc
{

struct Talk
{
    unsigned id = 0;
    std::string speaker;
    std::vector<std::string> steps; // UTF-8, lines joined by '\n'
    // Per step: its own speaker (empty: the talk's) and whether it makes the guide hop.
    std::vector<std::string> stepSpeakers;
    std::vector<bool> hops;
};

// False with "file:line: message" in `error`; `talks` come out sorted by id.
bool parseScript(const std::string& text, const std::string& fileName, std::vector<Talk>& talks,
                 std::string& error);

// The C++ table the game includes: kTalkSteps (speaker, text, hop) in talk order and kTalks (id, first step,
// step count) by id.
std::string printTable(const std::vector<Talk>& talks, const std::string& sourceName);

} // namespace talkc
