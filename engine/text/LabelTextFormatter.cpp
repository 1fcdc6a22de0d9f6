/*
 * Computes where each letter of a label goes, in three steps that share the label's UTF-16 text,
 * letter records and shown count. createStringSprites walks a pen through the text and records a
 * position per unit; multilineText uses those positions to insert line feeds into the text;
 * alignText shifts the finished lines sideways. Wrapping replaces the text but not the records, so
 * the letters must be laid out again before they are aligned. Pen arithmetic is in pixels, while
 * recorded positions and content sizes are in points.
 */
#include "engine/text/LabelTextFormatter.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <vector>

namespace engine
{

namespace
{

// The result is always above 0, falling back to 1, because the callers divide by it.
float contentScale()
{
    Director* director = Director::getInstance();
    float scale = director ? director->getContentScaleFactor() : 1.f;
    return scale > 0.f ? scale : 1.f;
}

int kerningAt(const Label* label, int index)
{
    return label->getHorizontalKerning(index);
}

} // namespace

// Needs a line count and kernings that match the current text. Returns false for an empty text or
// a missing atlas, leaving no letters shown and the content size as it was.
bool LabelTextFormatter::createStringSprites(Label* label)
{
    // Reset ahead of the early return, so that records of an earlier text no longer count as
    // shown.
    label->_limitShowCount = 0;
    const std::u16string& text = label->_currentUTF16String;
    const int stringLen = static_cast<int>(text.length());
    if (stringLen <= 0 || !label->_fontAtlas)
        return false;

    const float scale = contentScale();
    const float lineHeight = label->_commonLineHeight;
    float totalHeight = lineHeight * label->_currNumLines;
    float nextFontPositionY = totalHeight;
    if (label->_labelHeight > 0)
    {
        const float labelHeightPixel = label->_labelHeight * scale;
        // Keeps whole lines only. Four lines of 20 in a height of 50 shrink from 80 to 40, so the
        // first line's top lies at 50 for TOP, 45 for CENTER and 40 for BOTTOM.
        if (totalHeight > labelHeightPixel && lineHeight > 0.f)
            totalHeight = lineHeight * static_cast<int>(labelHeightPixel / lineHeight);
        switch (label->_vAlignment)
        {
        case TextVAlignment::TOP: nextFontPositionY = labelHeightPixel; break;
        case TextVAlignment::CENTER: nextFontPositionY = (labelHeightPixel + totalHeight) / 2.f; break;
        case TextVAlignment::BOTTOM: nextFontPositionY = totalHeight; break;
        }
    }

    const bool clip = label->_currentLabelType == Label::LabelType::TTF && label->_clipEnabled;
    float nextFontPositionX = 0.f;
    float longestLine = 0.f;
    int lineIndex = 0;
    bool lineStart = true;
    int clipTop = 0;
    int clipBottom = 0;
    FontLetterDefinition tempDefinition;
    int charXOffset = -1;
    int charAdvance = -1;

    for (int i = 0; i < stringLen; ++i)
    {
        const char16_t c = text[i];
        int charYOffset = -1;
        if (label->_fontAtlas->getLetterDefinitionForChar(c, tempDefinition))
        {
            charXOffset = static_cast<int>(tempDefinition.offsetX);
            charYOffset = static_cast<int>(tempDefinition.offsetY);
            charAdvance = tempDefinition.xAdvance;
        }
        else
        {
            // Cleared so that an unknown character does not inherit the metrics of the letter
            // before it.
            tempDefinition = FontLetterDefinition();
            charXOffset = -1;
            charAdvance = -1;
        }

        if (c == u'\n')
        {
            // The line feed takes a record too, which keeps records and text units at the same
            // index.
            label->recordPlaceholderInfo(i);
            nextFontPositionY -= lineHeight;
            // Stops when the next line would not fit completely. From 45 with lines of 20, the
            // second line starts at 25 and is laid out; a third would start at 5 and is dropped.
            if (nextFontPositionY < lineHeight)
                break;
            nextFontPositionX = 0.f;
            lineStart = true;
            ++lineIndex;
            continue;
        }

        // clipTop becomes the smallest top offset on the first line. clipBottom starts afresh on
        // each line, so it ends up describing the last line that had letters with a height.
        if (clip && tempDefinition.height > 0.f)
        {
            if (lineStart)
            {
                clipBottom = tempDefinition.clipBottom;
                if (lineIndex == 0)
                    clipTop = charYOffset;
                lineStart = false;
            }
            else
            {
                clipBottom = std::min(clipBottom, tempDefinition.clipBottom);
            }
            if (lineIndex == 0 && charYOffset < clipTop)
                clipTop = charYOffset;
        }

        const int kerning = kerningAt(label, i);
        const Vec2 position((nextFontPositionX + charXOffset + kerning) / scale,
                            (nextFontPositionY - charYOffset) / scale);
        if (label->recordLetterInfo(position, tempDefinition, i))
        {
            // The extra spacing moves the pen but is left out of the line's length, so none trails
            // the last letter: two letters of advance 10 with spacing 3 measure 23, not 26.
            const float penEnd = nextFontPositionX + charAdvance + kerning;
            longestLine = std::max(longestLine, penEnd);
            nextFontPositionX = penEnd + label->_additionalKerning;
        }
        else
        {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<char>(c));
        }
    }

    float width = longestLine;
    const float lastWidth = tempDefinition.width * scale;
    // A last glyph wider than its advance would stick out, so its width replaces the advance:
    // length 30, advance 8 and width 11 give 33.
    if (charAdvance < lastWidth)
        width = longestLine - charAdvance + lastWidth;

    float height = totalHeight;
    if (label->_labelHeight > 0)
        height = label->_labelHeight * scale;

    if (clip)
    {
        // Removes the empty margins above the first and below the last line, in whole points, then
        // lowers the letters by the bottom margin to match the smaller height.
        height -= scale * static_cast<int>((clipTop + clipBottom) / scale);
        for (int i = 0; i < label->_limitShowCount && i < static_cast<int>(label->_lettersInfo.size()); ++i)
            label->_lettersInfo[i].position.y -= clipBottom / scale;
    }

    label->setContentSize(Size(width / scale, height / scale));
    return true;
}

// Breaks lines greedily. Finished text collects in result while the current word waits in word, so
// a word that overflows can still move to the next line whole. The records must come from a layout
// of this same text, and the maximum line width must be above 0, or every letter with a width
// would overflow.
bool LabelTextFormatter::multilineText(Label* label)
{
    const int limit = std::min(label->_limitShowCount, static_cast<int>(label->_lettersInfo.size()));
    // Read until the end, where the wrapped text replaces it.
    const std::u16string& text = label->_currentUTF16String;
    const int textLength = static_cast<int>(text.length());
    const float scaleX = label->getScaleX();
    const float lineWidth = static_cast<float>(label->_maxLineWidth);
    const bool breakWithoutSpace = label->_lineBreakWithoutSpaces;

    std::vector<char16_t>& result = label->_wrappedText;
    result.clear();
    result.reserve(static_cast<size_t>(limit) + 8);
    std::vector<char16_t>& word = label->_wrappedWord;
    word.clear();

    bool startOfWord = false;
    float startOfWordX = -1.f;
    bool startOfLine = false;
    float startOfLineX = -1.f;

    // The index advances inside the body, because a letter that causes a break may have to be
    // examined again on the new line.
    for (int t = 0; t < limit && t < textLength;)
    {
        // Letters that were not laid out; line feeds among them end the current line.
        while (t < limit && t < textLength && !label->_lettersInfo[t].def.validDefinition)
        {
            if (text[t] == u'\n')
            {
                StringUtils::trimUTF16Vector(word);
                word.push_back(u'\n');
                result.insert(result.end(), word.begin(), word.end());
                word.clear();
                startOfWord = false;
                startOfLine = false;
                startOfWordX = startOfLineX = -1.f;
            }
            ++t;
        }
        if (t >= limit || t >= textLength)
            break;

        const char16_t c = text[t];
        const Label::LetterInfo& info = label->_lettersInfo[t];
        if (!startOfWord)
        {
            startOfWordX = scaleX * info.position.x;
            startOfWord = true;
        }
        if (!startOfLine)
        {
            startOfLineX = startOfWordX;
            startOfLine = true;
        }

        // A space completes the word and is not measured, so a space alone never causes a break.
        if (StringUtils::isUnicodeSpace(c))
        {
            word.push_back(c);
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            startOfWord = false;
            startOfWordX = -1.f;
            ++t;
            continue;
        }

        // A line may break after a CJK character, so it is committed to result and the letter
        // after it begins a separate word.
        if (!word.empty() && StringUtils::isCJKUnicode(word.back()) && !StringUtils::isCJKUnicode(c))
        {
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            word.push_back(c);
            startOfWord = false;
            startOfWordX = -1.f;
            ++t;
            continue;
        }

        // With scale 2, a letter at 40 that is 10 wide ends at 100. On a line starting at 0 it
        // fits a width of 100 but not 99.
        const float rightEdge = scaleX * (info.position.x + info.contentSize.width);
        if (rightEdge - startOfLineX <= lineWidth)
        {
            word.push_back(c);
            ++t;
            continue;
        }

        if (StringUtils::isCJKUnicode(c) || breakWithoutSpace)
        {
            StringUtils::trimUTF16Vector(word);
            // With nothing to put before the break, the letter itself goes on this line. Otherwise
            // a letter wider than the line would be retried forever.
            if (word.empty())
            {
                word.push_back(c);
                ++t;
            }
            // Otherwise c is taken again and begins the next line.
            word.push_back(u'\n');
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            startOfWord = false;
            startOfLine = false;
            startOfWordX = startOfLineX = -1.f;
            continue;
        }

        word.push_back(c);
        // If only spaces or nothing came before, they are dropped and no break is added, so a
        // first word that is too long does not leave an empty line above it.
        if (StringUtils::getIndexOfLastNotChar16(result, u' ') == -1)
            result.clear();
        else
            StringUtils::trimUTF16Vector(result);
        if (!result.empty())
            result.push_back(u'\n');
        // startOfWord stays set, so the next letter takes the start of the moved word as the start
        // of the new line, and the letters already in that word count towards its width.
        startOfLine = false;
        startOfLineX = -1.f;
        ++t;
    }
    // The last word has no space or break after it to flush it.
    result.insert(result.end(), word.begin(), word.end());

    label->_currentUTF16String.assign(result.data(), result.size()); // the range form copies through a temporary
    // Line count and kernings both depend on the text, so they are renewed as soon as it is
    // replaced.
    label->computeStringNumLines();
    label->computeHorizontalKernings(label->_currentUTF16String);
    return true;
}

// Expects records that match the current text, with each line starting near x = 0; a second run on
// the same records measures from the shifted positions.
bool LabelTextFormatter::alignText(Label* label)
{
    const Size contentSize = label->_contentSize;
    float width = contentSize.width;
    // A label wider than its text aligns within the label's width; otherwise the widest line sets
    // the width.
    if (label->_labelWidth > width)
    {
        width = static_cast<float>(label->_labelWidth);
        label->setContentSize(Size(width, contentSize.height));
    }

    const std::u16string& text = label->_currentUTF16String;
    const int limit = label->_limitShowCount;
    const int recordCount = static_cast<int>(label->_lettersInfo.size());
    int unitsDone = 0;
    int lineNumber = 0;
    int lineLength = 0;
    // Runs one step past the last record, so that the end of the text closes the final line like a
    // line feed.
    for (int ctr = 0; ctr <= limit; ++ctr)
    {
        const char16_t c = ctr < static_cast<int>(text.length()) ? text[ctr] : u'\0';
        if (c != u'\n' && c != u'\0')
        {
            ++lineLength;
            continue;
        }
        if (lineLength == 0)
        {
            // An empty line only counts the line.
            ++lineNumber;
            continue;
        }
        // Each earlier line feed used one record, hence the added line number. In "ab\ncd" the
        // second line has unitsDone 2 and lineNumber 1, so it covers records 3 to 4.
        const int first = unitsDone + lineNumber;
        const int last = first + lineLength - 1;
        if (last >= 0 && last < recordCount && label->_lettersInfo[last].def.validDefinition)
        {
            const Label::LetterInfo& info = label->_lettersInfo[last];
            const float lineWidth = info.position.x + info.contentSize.width;
            float shift = 0.f;
            switch (label->_hAlignment)
            {
            // In a width of 100, a line ending at 60 moves by 20 when centred and by 40 when
            // right-aligned.
            case TextHAlignment::CENTER: shift = width / 2.f - lineWidth / 2.f; break;
            case TextHAlignment::RIGHT: shift = width - lineWidth; break;
            default: break;
            }
            if (shift != 0.f)
            {
                for (int j = first; j <= last && j < recordCount; ++j)
                    label->_lettersInfo[j].position.x += shift;
            }
        }
        // The counters move on at every line end, aligned or not, so later lines find their own records.
        unitsDone += lineLength;
        ++lineNumber;
        lineLength = 0;
        if (c == u'\0')
            break;
    }
    return true;
}

} // namespace engine
