/*
 * Converts between bytes and Base64 text, with one alphabet string serving both directions: the
 * encoder indexes it, and the decoder uses a reverse table built from it. Decoding gathers four
 * 6-bit digits into 24 bits and writes three bytes, then settles a shorter last group when it
 * meets '='. A zero return with a null *out stands for empty and failed decoding alike.
 */
#include "engine/platform/Base64.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace engine
{

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte as a digit, or -1. Built at compile time, so calls share no mutable state.
struct DecodeTable
{
    signed char value[256];
    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Zero is the digit value of 'A', so foreign bytes need a mark of their own to be told
            // from it.
            value[i] = -1;
        }
        for (int i = 0; i < 64; ++i)
        {
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
        }
    }
};
constexpr DecodeTable kDecode;

// Input larger than this would overflow the int result.
constexpr unsigned int kMaxInput = 1u << 30;
} // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (out == nullptr)
    {
        return 0;
    }
    *out = nullptr;
    if (in == nullptr || inLength > kMaxInput)
    {
        return 0;
    }

    // Four characters give at most three bytes; the extra 1 keeps the malloc size above zero for
    // empty input.
    const size_t capacity = static_cast<size_t>(inLength) * 3 / 4 + 1;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr)
    {
        return 0;
    }

    size_t written = 0;
    unsigned int bits = 0;
    int pending = 0;
    bool malformed = false;
    for (unsigned int i = 0; i < inLength; ++i)
    {
        const unsigned char ch = in[i];
        // Tested before the table lookup, where '=' is -1 and would be skipped like a line break.
        // It ends decoding: later bytes are ignored.
        if (ch == '=')
        {
            if (pending == 3)
            {
                // Three digits hold 18 bits, of which the last two are dropped: "QUI=" gathers
                // 66824, and shifting by 10 and by 2 leaves the bytes 65 and 66, "AB".
                buffer[written++] = static_cast<unsigned char>(bits >> 10);
                buffer[written++] = static_cast<unsigned char>(bits >> 2);
            }
            else if (pending == 2)
            {
                // Two digits hold 12 bits, of which the last four are dropped: "QQ==" gathers
                // 1040, and 1040 >> 4 is 65, "A".
                buffer[written++] = static_cast<unsigned char>(bits >> 4);
            }
            else if (pending == 1)
            {
                // Six bits cannot make a byte, so the whole result is discarded below, complete
                // groups included.
                std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
                malformed = true;
            }
            pending = 0;
            break;
        }
        const int digit = kDecode.value[ch];
        if (digit < 0)
        {
            continue;
        }
        bits = (bits << 6) | static_cast<unsigned int>(digit);
        if (++pending == 4)
        {
            buffer[written++] = static_cast<unsigned char>(bits >> 16);
            buffer[written++] = static_cast<unsigned char>(bits >> 8);
            buffer[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }

    if (malformed)
    {
        log("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    if (written == 0)
    {
        // Nothing decoded: no buffer to hand out.
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(written);
}

std::string base64Encode(const unsigned char* in, size_t inLength)
{
    std::string result;
    if (in == nullptr)
    {
        return result;
    }
    // Rounds up to whole groups: 4 input bytes reserve 8 characters.
    result.reserve((inLength + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= inLength; i += 3)
    {
        const unsigned int v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        result += kAlphabet[(v >> 18) & 63];
        result += kAlphabet[(v >> 12) & 63];
        result += kAlphabet[(v >> 6) & 63];
        result += kAlphabet[v & 63];
    }
    const size_t rest = inLength - i;
    if (rest == 1)
    {
        // The lone byte takes the top of the 24 bits, so its last two bits open the second digit:
        // 65 gives digits 16 and 16, "QQ==".
        const unsigned int v = in[i] << 16;
        result += kAlphabet[(v >> 18) & 63];
        result += kAlphabet[(v >> 12) & 63];
        result += "==";
    }
    else if (rest == 2)
    {
        const unsigned int v = (in[i] << 16) | (in[i + 1] << 8);
        result += kAlphabet[(v >> 18) & 63];
        result += kAlphabet[(v >> 12) & 63];
        result += kAlphabet[(v >> 6) & 63];
        result += '=';
    }
    return result;
}

} // namespace engine
