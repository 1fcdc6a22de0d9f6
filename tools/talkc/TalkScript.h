#pragma once

// The readable talk script: numbered talks of steps, one statement per line, '#' starts a comment line.
//
//   talk 12 拉米        a talk with its id and the speaker of every step
//   - 这里是南地区拉米。   a step
//     第二行              an indented line continues the step after a line break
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
};

// False with "file:line: message" in `error`; `talks` come out sorted by id.
bool parseScript(const std::string& text, const std::string& fileName, std::vector<Talk>& talks,
                 std::string& error);

// The C++ table the game includes: kTalkSteps (speaker, text) in talk order and kTalks (id, first step,
// step count) by id.
std::string printTable(const std::vector<Talk>& talks, const std::string& sourceName);

} // namespace talkc
