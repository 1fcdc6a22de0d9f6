#include "tools/talkc/TalkScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace talkc
{
namespace
{

bool fail(const std::string& fileName, unsigned line, const std::string& message, std::string& error)
{
    error = fileName + ":" + std::to_string(line) + ": " + message;
    return false;
}

bool isValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned cp = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
        {
            return false;
        }
        if (i + extra >= text.size())
        {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
            {
                return false;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Whole decimal number without sign, at most 9 digits.
bool parseId(const std::string& word, unsigned& id)
{
    if (word.empty() || word.size() > 9 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return false;
    }
    id = static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 10));
    return true;
}

// The marks of a step: "speaker", "hop" or "speaker hop".
bool parseMarks(const std::string& marks, std::string& speaker, bool& hop)
{
    std::istringstream words(marks);
    std::vector<std::string> list;
    for (std::string word; words >> word;)
    {
        list.push_back(word);
    }
    if (list.empty() || list.size() > 2 || (list.size() == 2 && list[1] != "hop"))
    {
        return false;
    }
    hop = list.back() == "hop";
    speaker = list.size() == 2 || !hop ? list.front() : std::string();
    return true;
}

std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text)
    {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\n')
        {
            out += "\\n";
        }
        else if (c == '"' || c == '\\')
        {
            out += '\\';
            out += ch;
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            // Octal escapes stop after three digits, so a following digit never joins them.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
        else
        {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace

bool parseScript(const std::string& text, const std::string& fileName, std::vector<Talk>& talks,
                 std::string& error)
{
    talks.clear();
    if (!isValidUtf8(text))
    {
        return fail(fileName, 0, "the file is not valid UTF-8", error);
    }
    std::istringstream in(text);
    std::string line;
    unsigned lineNo = 0;
    Talk* open = nullptr;
    bool stepOpen = false;
    while (std::getline(in, line))
    {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.find('\t') != std::string::npos || line.find('\0') != std::string::npos)
        {
            return fail(fileName, lineNo, "tabs and NUL characters are not allowed", error);
        }
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#')
        {
            continue;
        }
        if (line.compare(0, 5, "talk ") == 0)
        {
            if (open != nullptr)
            {
                return fail(fileName, lineNo, "talk inside a talk (missing end)", error);
            }
            const std::string rest = line.substr(5);
            const size_t space = rest.find(' ');
            Talk talk;
            if (space == std::string::npos || !parseId(rest.substr(0, space), talk.id) || talk.id == 0)
            {
                return fail(fileName, lineNo, "expected: talk ID SPEAKER (ID from 1)", error);
            }
            talk.speaker = rest.substr(space + 1);
            if (talk.speaker.empty() || talk.speaker.find(' ') != std::string::npos)
            {
                return fail(fileName, lineNo, "the speaker is one word", error);
            }
            for (const Talk& other : talks)
            {
                if (other.id == talk.id)
                {
                    return fail(fileName, lineNo, "talk " + std::to_string(talk.id) + " appears twice",
                                error);
                }
            }
            talks.push_back(std::move(talk));
            open = &talks.back();
            stepOpen = false;
        }
        else if (line == "end")
        {
            if (open == nullptr)
            {
                return fail(fileName, lineNo, "end without a talk", error);
            }
            open = nullptr;
        }
        else if (line.compare(0, 2, "- ") == 0)
        {
            if (open == nullptr)
            {
                return fail(fileName, lineNo, "a step outside a talk", error);
            }
            std::string step = line.substr(2);
            std::string speaker;
            bool hop = false;
            if (!step.empty() && step.front() == '[')
            {
                const size_t close = step.find("] ");
                if (close == std::string::npos || !parseMarks(step.substr(1, close - 1), speaker, hop))
                {
                    return fail(fileName, lineNo, "expected [speaker], [hop] or [speaker hop] and a space",
                                error);
                }
                step = step.substr(close + 2);
            }
            if (step.empty() || step.front() == ' ')
            {
                return fail(fileName, lineNo, "a step starts right after \"- \"", error);
            }
            open->steps.push_back(step);
            open->stepSpeakers.push_back(speaker);
            open->hops.push_back(hop);
            stepOpen = true;
        }
        else if (line.compare(0, 2, "  ") == 0 && first == 2)
        {
            if (open == nullptr || !stepOpen)
            {
                return fail(fileName, lineNo, "a continued line without a step before it", error);
            }
            std::string& step = open->steps.back();
            if (step.find('\n') != std::string::npos)
            {
                return fail(fileName, lineNo, "a step has at most two lines", error);
            }
            step += '\n';
            step += line.substr(2);
        }
        else
        {
            return fail(fileName, lineNo, "expected talk, end, a step (\"- \") or its second line", error);
        }
    }
    if (open != nullptr)
    {
        return fail(fileName, lineNo, "talk " + std::to_string(open->id) + " has no end", error);
    }
    std::sort(talks.begin(), talks.end(), [](const Talk& a, const Talk& b) { return a.id < b.id; });
    return true;
}

std::string printTable(const std::vector<Talk>& talks, const std::string& sourceName)
{
    std::string out = "// Made by talkc from " + sourceName + "; edit that file, not this one.\n";
    out += "static const TalkStepText kTalkSteps[] = {\n";
    size_t count = 0;
    for (const Talk& talk : talks)
    {
        for (size_t i = 0; i < talk.steps.size(); ++i)
        {
            const bool own = i < talk.stepSpeakers.size() && !talk.stepSpeakers[i].empty();
            const bool hop = i < talk.hops.size() && talk.hops[i];
            const std::string& speaker = own ? talk.stepSpeakers[i] : talk.speaker;
            out += "    {" + literal(speaker) + ", " + literal(talk.steps[i]) +
                   (hop ? ", true},\n" : ", false},\n");
            ++count;
        }
    }
    if (count == 0)
    {
        out += "    {\"\", \"\", false},\n";
    }
    out += "};\nstatic const TalkEntry kTalks[] = {\n";
    size_t firstStep = 0;
    for (const Talk& talk : talks)
    {
        out += "    {" + std::to_string(talk.id) + "u, " + std::to_string(firstStep) + "u, " +
               std::to_string(talk.steps.size()) + "u},\n";
        firstStep += talk.steps.size();
    }
    if (talks.empty())
    {
        out += "    {0u, 0u, 0u},\n";
    }
    out += "};\nstatic const unsigned kTalkCount = " + std::to_string(talks.size()) + "u;\n";
    return out;
}

} // namespace talkc
