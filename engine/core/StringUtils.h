#pragma once

#include <string>
#include <vector>

namespace engine
{
namespace StringUtils
{

// printf-style formatting; at most 102,399 characters of the result are kept.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Strict conversions by the Unicode rules: overlong forms, encoded surrogates, lone surrogates and code
// points above U+10FFFF are refused. On failure UTF8ToUTF16 leaves the output unchanged; the others empty it.
// UTF8ToUTF16 stops at the first zero byte of the input.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);
// A leading 0xFFFE marks byte-swapped input; a leading byte-order mark is skipped.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& out);
bool UTF8ToUTF32(const std::string& utf8, std::u32string& out);
bool UTF32ToUTF8(const std::u32string& utf32, std::string& out);

// Characters up to the first zero byte; 0 when any sequence there is illegal or cut off.
int getCharacterCountInUTF8String(const std::string& utf8);

bool isUnicodeSpace(char16_t ch);
bool isCJKUnicode(char16_t ch);

// The value of a hexadecimal digit (either case), -1 for any other character.
int hexDigitValue(char c);

// Removes the run of white space at the end.
void trimUTF16Vector(std::vector<char16_t>& str);
// Index of the last unit that differs from c, or -1.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

} // namespace StringUtils
} // namespace engine
