/*
 * Reads a line-based talk script into Talk records and prints those records as C++ source for two
 * static tables. parseScript checks the encoding of the whole text first, then drops blank and
 * comment lines and hands the rest to a ScriptReader, which picks a handler by the way the line
 * begins. The reader carries the open talk from line to line and fills the caller's vector
 * directly; finish must follow the last line to catch a talk left open. Errors go into one shared
 * string as the first problem found, and reading stops there. printTable relies on the order
 * parseScript leaves behind.
 */
#include "tools/talkc/TalkScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace talkc
{
namespace
{

// Returns false in all cases, so a caller can report and leave in one statement: `return
// fail(...)`.
bool fail(const std::string& fileName, unsigned line, const std::string& message, std::string& error)
{
    error = fileName + ":" + std::to_string(line) + ": " + message;
    return false;
}

// Decodes each sequence to its code point instead of checking bit patterns alone, because overlong
// forms and surrogates have well-formed lead and continuation bytes.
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
        // The last byte of the sequence sits at i + extra, so that index must exist before the
        // loop below reads it. A three-byte lead at index 4 of a 6-byte text needs index 6 and is
        // rejected.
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
        // Smallest code point that needs 1, 2 or 3 extra bytes; entry 0 is a filler, since ASCII
        // has already moved on. The bytes C0 80 decode to 0, which is below 0x80, so this overlong
        // form fails.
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
    // Nine digits give at most 999999999, which fits a 32-bit unsigned, so the conversion below
    // cannot overflow. Leading zeros pass: "012" and "12" are the same id.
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
    // A lone "hop" is the mark, not a speaker. "[hop]" gives an empty speaker and hop set, "[Mia]"
    // gives Mia without a hop, and "[Mia hop]" gives both.
    hop = list.back() == "hop";
    speaker = list.size() == 2 || !hop ? list.front() : std::string();
    return true;
}

// Makes a quoted C++ literal in pure ASCII, so the generated table does not depend on the source
// encoding the compiler assumes. UTF-8 text comes out byte by byte: 0xE6 becomes \346.
std::string literal(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text)
    {
        // Where char is signed, bytes from 0x80 up are negative; without the cast %03o would print
        // far more than three digits.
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

// The state of one script being read: the talk and step open at the current line.
class ScriptReader
{
public:
    // Keeps references to all three arguments, so they must outlive the reader.
    ScriptReader(const std::string& fileName, std::vector<Talk>& talks, std::string& error)
        : _fileName(fileName), _talks(talks), _error(error)
    {
    }

    bool readLine(const std::string& line, unsigned lineNo)
    {
        using Read = bool (ScriptReader::*)(const std::string&);
        // The first match wins, but no line can match two rows because their first characters
        // differ. compare copes with lines shorter than the prefix: they just don't match. A
        // continued line needs exactly two spaces, so a deeper indent falls through to the error.
        static const struct
        {
            bool (*matches)(const std::string& line, size_t first);
            Read read;
        } kLines[] = {
            {[](const std::string& l, size_t) { return l.compare(0, 5, "talk ") == 0; },
             &ScriptReader::readTalk},
            {[](const std::string& l, size_t) { return l == "end"; }, &ScriptReader::readEnd},
            {[](const std::string& l, size_t) { return l.compare(0, 2, "- ") == 0; },
             &ScriptReader::readStep},
            {[](const std::string& l, size_t first) { return l.compare(0, 2, "  ") == 0 && first == 2; },
             &ScriptReader::readSecondLine},
        };
        // Set before a handler runs, since fail takes the line number from here.
        _lineNo = lineNo;
        const size_t first = line.find_first_not_of(' ');
        for (const auto& kind : kLines)
        {
            if (kind.matches(line, first))
            {
                return (this->*kind.read)(line);
            }
        }
        return fail("expected talk, end, a step (\"- \") or its second line");
    }

    // At the end of the script, after its last line (`lineNo`).
    bool finish(unsigned lineNo)
    {
        _lineNo = lineNo;
        if (_open != nullptr)
        {
            return fail("talk " + std::to_string(_open->id) + " has no end");
        }
        return true;
    }

    bool fail(const std::string& message) { return talkc::fail(_fileName, _lineNo, message, _error); }

private:
    bool readTalk(const std::string& line)
    {
        if (_open != nullptr)
        {
            return fail("talk inside a talk (missing end)");
        }
        const std::string rest = line.substr(5);
        const size_t space = rest.find(' ');
        Talk talk;
        // For "talk 12 Mia" the rest is "12 Mia", the space is at 2 and the id is 12. A second
        // space after "talk" puts the space at 0, leaving an empty id that parseId refuses.
        if (space == std::string::npos || !parseId(rest.substr(0, space), talk.id) || talk.id == 0)
        {
            return fail("expected: talk ID SPEAKER (ID from 1)");
        }
        talk.speaker = rest.substr(space + 1);
        // A trailing space also ends up in the speaker and is refused here.
        if (talk.speaker.empty() || talk.speaker.find(' ') != std::string::npos)
        {
            return fail("the speaker is one word");
        }
        for (const Talk& other : _talks)
        {
            if (other.id == talk.id)
            {
                return fail("talk " + std::to_string(talk.id) + " appears twice");
            }
        }
        _talks.push_back(std::move(talk));
        // Taken after push_back, which may move the whole vector to new storage.
        _open = &_talks.back();
        // readEnd leaves this flag as it was, so without the reset an indented line right after
        // the talk line would call back() on an empty steps vector.
        _stepOpen = false;
        return true;
    }

    bool readEnd(const std::string&)
    {
        if (_open == nullptr)
        {
            return fail("end without a talk");
        }
        _open = nullptr;
        return true;
    }

    bool readStep(const std::string& line)
    {
        if (_open == nullptr)
        {
            return fail("a step outside a talk");
        }
        std::string step = line.substr(2);
        std::string speaker;
        bool hop = false;
        // Text beginning with '[' is read as marks. After marks are cut off there is no second
        // look, so a spoken line can itself begin with a bracket if marks precede it.
        if (!step.empty() && step.front() == '[')
        {
            const size_t close = step.find("] ");
            if (close == std::string::npos || !parseMarks(step.substr(1, close - 1), speaker, hop))
            {
                return fail("expected [speaker], [hop] or [speaker hop] and a space");
            }
            // In "[Mia hop] Hi" the "] " is found at 8, the marks are the 7 characters from 1, and
            // the text starts at 10.
            step = step.substr(close + 2);
        }
        if (step.empty() || step.front() == ' ')
        {
            return fail("a step starts right after \"- \"");
        }
        // The three vectors grow together, so one index describes one step in all of them.
        _open->steps.push_back(step);
        _open->stepSpeakers.push_back(speaker);
        _open->hops.push_back(hop);
        _stepOpen = true;
        return true;
    }

    bool readSecondLine(const std::string& line)
    {
        if (_open == nullptr || !_stepOpen)
        {
            return fail("a continued line without a step before it");
        }
        std::string& step = _open->steps.back();
        // Script lines arrive without their line break, so a '\n' in the step can only come from
        // an earlier continued line.
        if (step.find('\n') != std::string::npos)
        {
            return fail("a step has at most two lines");
        }
        step += '\n';
        step += line.substr(2);
        return true;
    }

    const std::string& _fileName;
    std::vector<Talk>& _talks;
    std::string& _error;
    unsigned _lineNo = 0;
    // Points into _talks, which grows only while no talk is open.
    Talk* _open = nullptr;
    bool _stepOpen = false;
};

} // namespace

bool parseScript(const std::string& text, const std::string& fileName, std::vector<Talk>& talks,
                 std::string& error)
{
    // After a failure the vector may hold the talks read so far, unsorted; callers should use it
    // only when the result is true.
    talks.clear();
    if (!isValidUtf8(text))
    {
        return fail(fileName, 0, "the file is not valid UTF-8", error);
    }
    ScriptReader reader(fileName, talks, error);
    std::istringstream in(text);
    std::string line;
    unsigned lineNo = 0;
    while (std::getline(in, line))
    {
        ++lineNo;
        // Accepts CRLF files; a leftover '\r' would make "end" unrecognised and end up in speakers
        // and texts.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        // Runs before comments are skipped, so a tab inside a comment is an error too.
        if (line.find('\t') != std::string::npos || line.find('\0') != std::string::npos)
        {
            return fail(fileName, lineNo, "tabs and NUL characters are not allowed", error);
        }
        const size_t first = line.find_first_not_of(' ');
        // Leading spaces don't matter here, so an indented line starting with '#' is a comment,
        // not a step's second line. Skipped lines leave the reader's state alone, so a step can
        // still be continued after them.
        if (first == std::string::npos || line[first] == '#')
        {
            continue;
        }
        if (!reader.readLine(line, lineNo))
        {
            return false;
        }
    }
    if (!reader.finish(lineNo))
    {
        return false;
    }
    // Safe to reorder only now: finish has confirmed that no talk is open, so the reader holds no
    // pointer into the vector. Ids are unique, so the order is fully determined.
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
            // The size checks let a Talk built without the per-step vectors print with the talk's
            // speaker and no hop.
            const bool own = i < talk.stepSpeakers.size() && !talk.stepSpeakers[i].empty();
            const bool hop = i < talk.hops.size() && talk.hops[i];
            const std::string& speaker = own ? talk.stepSpeakers[i] : talk.speaker;
            out += "    {" + literal(speaker) + ", " + literal(talk.steps[i]) +
                   (hop ? ", true},\n" : ", false},\n");
            ++count;
        }
    }
    // C++ has no zero-length arrays, so an empty table gets one dummy row; the counts printed
    // below still say 0.
    if (count == 0)
    {
        out += "    {\"\", \"\", false},\n";
    }
    out += "};\nstatic const TalkEntry kTalks[] = {\n";
    // Running total of steps, valid because this loop visits talks in the same order as the one
    // above. Talks with 2, 0 and 3 steps start at 0, 2 and 2; the empty one shares its start with
    // the next but has count 0.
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
