/*
 * Converts a Document to the compiled layout format and back. encode() lets an Encoder write the
 * body into a separate buffer first, because that pass gathers the string cache, which has to come
 * before the body in the output. decode() runs a Decoder once from front to back, filling the
 * cache before any string index is looked up. The format carries no field names or field counts,
 * so writer and reader must agree on the order of values and on the conditions under which
 * optional ones appear. Integers use a variable-length bit code padded to whole bytes, which lets
 * plain bytes follow them directly.
 */
#include "tools/layoutc/LayoutBinary.h"

#include "engine/layoutreader/LBTypes.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace layoutc
{

// Writes an Elias gamma code, filling each byte from its lowest bit. v must be at least 1, since
// the code has no form for zero. For v = 5, n is 2 and the bits are 0 0 1 0 1; bits 2 and 4 of the
// byte are set, giving 0x14.
void ByteWriter::code(uint64_t v)
{
    int n = 0;
    // Ends with n as the index of the highest set bit, so small values stay short: 1 to 15 fit in
    // one byte.
    while ((v >> (n + 1)) != 0)
    {
        ++n;
    }
    // n zero bits first, then n + 1 bits of v from the top.
    const int total = 2 * n + 1;
    unsigned char current = 0;
    int used = 0;
    for (int i = 0; i < total; ++i)
    {
        const bool bit = i >= n && ((v >> (total - 1 - i)) & 1) != 0;
        if (bit)
        {
            current |= static_cast<unsigned char>(1u << used);
        }
        if (++used == 8)
        {
            out.push_back(current);
            current = 0;
            used = 0;
        }
    }
    // The unused high bits stay zero and the next value starts on a new byte; code() in the
    // Decoder skips the same padding.
    if (used != 0)
    {
        out.push_back(current);
    }
}

// Folds the sign into the lowest bit: 0 becomes 1, 1 becomes 3, -1 becomes 2, 2 becomes 5 and -2
// becomes 4. The result is never zero, as code() requires.
void ByteWriter::signedCode(int32_t value)
{
    // Widened first because the lowest int32_t has no positive counterpart in 32 bits; here it
    // turns into 2^32.
    const int64_t v = value;
    code(v > 0 ? static_cast<uint64_t>(v) * 2 + 1 : (v == 0 ? 1 : static_cast<uint64_t>(-v) * 2));
}

// The tag decides what follows: a signed code for 4, four raw bytes for anything higher, and
// nothing for a lower tag, which is complete by itself.
void ByteWriter::floatCode(const FloatCode& value)
{
    byte(value.tag);
    if (value.tag == 4)
    {
        signedCode(value.code);
    }
    else if (value.tag > 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Lowest byte first, unlike the string length in utf8(), which goes highest byte
            // first.
            byte(static_cast<unsigned char>(value.bits >> (8 * i)));
        }
    }
}

bool ByteWriter::utf8(const std::string& text)
{
    // The length prefix has two bytes, so a longer text is refused before anything is written.
    if (text.size() > 0xFFFF)
    {
        return false;
    }
    // A text of 300 bytes gets the prefix 1, 44, as 1 * 256 + 44 = 300.
    byte(static_cast<unsigned char>(text.size() >> 8));
    byte(static_cast<unsigned char>(text.size() & 0xFF));
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

namespace
{

// Writes the body while gathering the string cache.
class Encoder
{
public:
    // Loads the document's own cache first, so those strings keep their positions. For "a", "b",
    // "a" the lookup maps a to 0 and b to 1, the cache has three entries, and the next new string
    // gets index 3.
    Encoder(const Document& document, Bytes& body) : document(document), w(body)
    {
        for (const std::string& text : document.strings)
        {
            if (index.find(text) == index.end())
            {
                index.emplace(text, static_cast<uint32_t>(strings.size()));
            }
            // Repeated preset entries stay in the cache as they are: a decoded cache may hold duplicates.
            strings.push_back(text);
        }
    }

    // Writes a string as its position in the cache, appending it on first use. The position is
    // taken before push_back(), so it equals the slot the text then fills.
    void str(const std::string& text)
    {
        auto it = index.find(text);
        if (it == index.end())
        {
            it = index.emplace(text, static_cast<uint32_t>(strings.size())).first;
            strings.push_back(text);
        }
        w.unsignedCode(it->second);
    }

    // Writes the values back to back with no count or kind markers. The reader recovers the kinds
    // from a signature chosen by type, so the fields must match that signature in number and
    // order.
    void fields(const std::vector<Field>& values)
    {
        for (const Field& field : values)
        {
            switch (field.kind)
            {
            case FieldKind::FLOAT:
                w.floatCode(field.f);
                break;
            case FieldKind::SIGNED:
                w.signedCode(static_cast<int32_t>(field.i));
                break;
            case FieldKind::BOOL:
                w.boolean(field.i != 0);
                break;
            case FieldKind::BYTE:
                w.byte(static_cast<unsigned char>(field.i));
                break;
            case FieldKind::STRING:
                str(field.s);
                break;
            default:
                w.unsignedCode(static_cast<uint32_t>(field.i));
                break;
            }
        }
    }

    // The type goes first because the reader needs it to pick the signature for the fields at the
    // end.
    void property(const Property& p)
    {
        w.unsignedCode(p.type);
        str(p.name);
        w.byte(p.platform);
        fields(p.fields);
    }

    // Writes a node and then its children, depth first. The controller appears only in a
    // script-controlled document and the member name only for a nonzero member type;
    // Decoder::node() tests the same two conditions.
    void node(const Node& n)
    {
        str(n.className);
        if (document.scriptControlled)
        {
            str(n.controller);
        }
        w.unsignedCode(n.memberType);
        if (n.memberType != 0)
        {
            str(n.memberName);
        }
        w.unsignedCode(static_cast<uint32_t>(n.timelines.size()));
        for (const NodeTimeline& timeline : n.timelines)
        {
            w.unsignedCode(timeline.sequenceId);
            w.unsignedCode(static_cast<uint32_t>(timeline.properties.size()));
            for (const AnimatedProperty& animated : timeline.properties)
            {
                str(animated.name);
                w.unsignedCode(animated.type);
                w.unsignedCode(static_cast<uint32_t>(animated.keyframes.size()));
                for (const Keyframe& key : animated.keyframes)
                {
                    w.floatCode(key.time);
                    w.unsignedCode(key.easing);
                    // No marker tells whether an option follows. Both directions ask
                    // easingHasOption(), so a change in its answer changes the format.
                    if (layoutreader::easingHasOption(static_cast<int>(key.easing)))
                    {
                        w.floatCode(key.option);
                    }
                    fields(key.value);
                }
            }
        }
        // Both counts come before either list, so the two loops below cannot simply be merged with
        // their counts.
        w.unsignedCode(static_cast<uint32_t>(n.properties.size()));
        w.unsignedCode(static_cast<uint32_t>(n.extras.size()));
        for (const Property& p : n.properties)
        {
            property(p);
        }
        for (const Property& p : n.extras)
        {
            property(p);
        }
        w.unsignedCode(static_cast<uint32_t>(n.children.size()));
        for (const Node& child : n.children)
        {
            node(child);
        }
    }

    void body()
    {
        w.unsignedCode(static_cast<uint32_t>(document.sequences.size()));
        for (const Sequence& s : document.sequences)
        {
            w.floatCode(s.duration);
            str(s.name);
            w.unsignedCode(s.id);
            w.signedCode(s.chainedId);
            w.unsignedCode(static_cast<uint32_t>(s.callbacks.size()));
            for (const CallbackKey& key : s.callbacks)
            {
                w.floatCode(key.time);
                str(key.name);
                w.unsignedCode(key.target);
            }
            w.unsignedCode(static_cast<uint32_t>(s.sounds.size()));
            for (const SoundKey& key : s.sounds)
            {
                w.floatCode(key.time);
                str(key.file);
                w.floatCode(key.pitch);
                w.floatCode(key.pan);
                w.floatCode(key.gain);
            }
        }
        w.signedCode(document.autoPlayId);
        node(document.root);
    }

    const Document& document;
    // Appends to the buffer given to the constructor, which has to outlive the encoder.
    ByteWriter w;
    // The cache in output order; a string's position here is the number the body refers to.
    std::vector<std::string> strings;
    // Position of the first occurrence of each text, kept so that lookups need not scan the cache.
    std::unordered_map<std::string, uint32_t> index;
};

} // namespace

bool encode(const Document& document, Bytes& out, std::string& error)
{
    Bytes body;
    // The body is encoded before the header because the number of strings is known only after the
    // whole tree has been visited.
    Encoder encoder(document, body);
    encoder.body();
    // assign() drops whatever out held before. If a string then proves too long, out is left
    // holding only part of the header.
    out.assign(layoutreader::LB_MAGIC, layoutreader::LB_MAGIC + 4);
    ByteWriter w(out);
    w.unsignedCode(document.version);
    w.boolean(document.scriptControlled);
    w.unsignedCode(static_cast<uint32_t>(encoder.strings.size()));
    for (const std::string& text : encoder.strings)
    {
        if (!w.utf8(text))
        {
            error = "a string is longer than 65535 bytes: \"" + text.substr(0, 40) + "...\"";
            return false;
        }
    }
    // The body can be appended as it is, since every integer code ends on a byte boundary.
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

namespace
{

// Deep enough for any real layout, shallow enough that a hostile file cannot exhaust the stack.
constexpr int MAX_DEPTH = 200;

// Reads in a single forward pass. Its methods return false at the first problem and callers pass
// that straight up, so a failed read is not followed by another. document() is the entry point; it
// prepares the string cache that str() depends on.
class Decoder
{
public:
    Decoder(const unsigned char* data, size_t size) : data(data), size(size) {}

    // Keeps the first message, with the byte position reached at that moment, and returns false so
    // that callers can return it directly.
    bool fail(const char* what)
    {
        if (error.empty())
        {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "%s at byte %zu", what, position);
            error = buffer;
        }
        return false;
    }

    // Reverses ByteWriter::code(): counts zero bits up to the first one bit, then reads that many
    // more bits.
    bool code(uint64_t& v)
    {
        int zeros = 0;
        for (;;)
        {
            int bit;
            if (!readBit(bit))
            {
                return fail("integer code runs past the end");
            }
            if (bit)
            {
                break;
            }
            // Up to 32 zeros are accepted, enough for 2^32, the code of the lowest int32_t. The
            // limit also stops a long run of zero bytes early.
            if (++zeros > 32)
            {
                return fail("integer code too long");
            }
        }
        // Starts at 1 for the one bit that ended the count. The byte 0x14 gives two zeros, that
        // one bit, then 0 and 1, so v goes 1, 2, 5.
        v = 1;
        for (int i = 0; i < zeros; ++i)
        {
            int bit;
            if (!readBit(bit))
            {
                return fail("integer code runs past the end");
            }
            v = (v << 1) | static_cast<uint64_t>(bit);
        }
        // Skips the padding. A code has 2 * zeros + 1 bits, an odd number, so its last byte is
        // never quite full and there is always something to skip.
        if (bitPosition != 0)
        {
            bitPosition = 0;
            ++position;
        }
        return true;
    }

    bool unsignedCode(uint32_t& out)
    {
        uint64_t v;
        if (!code(v))
        {
            return false;
        }
        // Unsigned values are stored one higher, because the bit code cannot express zero; a v of
        // 1 stands for 0.
        out = static_cast<uint32_t>(v - 1);
        return true;
    }

    bool signedCode(int32_t& out)
    {
        uint64_t v;
        if (!code(v))
        {
            return false;
        }
        // An odd v is zero or positive and an even one negative: 1 gives 0, 5 gives 2 and 4 gives
        // -2.
        const int64_t value = (v & 1) ? static_cast<int64_t>((v - 1) / 2) : -static_cast<int64_t>(v / 2);
        out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
        return true;
    }

    // A count of records each at least one byte long cannot exceed the bytes left.
    bool count(uint32_t& out)
    {
        if (!unsignedCode(out))
        {
            return false;
        }
        // Callers resize vectors to this number, so the check turns a damaged count into an error
        // instead of a huge allocation.
        if (out > size - position)
        {
            return fail("count larger than the data left");
        }
        return true;
    }

    // Reads a whole byte and ignores bitPosition, which works because code() leaves it at 0.
    bool byte(unsigned char& out)
    {
        if (position >= size)
        {
            return fail("unexpected end of data");
        }
        out = data[position++];
        return true;
    }

    bool floatCode(FloatCode& out)
    {
        unsigned char tag;
        if (!byte(tag))
        {
            return false;
        }
        // Reset before reading, since the loop below merges the raw bytes into bits with |=.
        out = FloatCode();
        out.tag = tag;
        if (tag == 4)
        {
            return signedCode(out.code);
        }
        if (tag > 4)
        {
            // Written as a subtraction so that it cannot overflow; position does not pass size.
            if (size - position < 4)
            {
                return fail("float runs past the end");
            }
            for (int i = 0; i < 4; ++i)
            {
                out.bits |= static_cast<uint32_t>(data[position + i]) << (8 * i);
            }
            position += 4;
        }
        return true;
    }

    bool str(std::string& out)
    {
        uint32_t i;
        if (!unsignedCode(i))
        {
            return false;
        }
        if (i >= strings->size())
        {
            return fail("string index outside the string cache");
        }
        out = (*strings)[i];
        return true;
    }

    // Reads one value for each character of the signature, the character being the field kind. An
    // empty signature reads nothing and succeeds.
    bool fields(const char* signature, std::vector<Field>& out)
    {
        for (const char* k = signature; *k; ++k)
        {
            Field field;
            field.kind = *k;
            unsigned char b;
            uint32_t u;
            int32_t s;
            switch (*k)
            {
            case FieldKind::FLOAT:
                if (!floatCode(field.f))
                {
                    return false;
                }
                break;
            case FieldKind::SIGNED:
                if (!signedCode(s))
                {
                    return false;
                }
                field.i = s;
                break;
            case FieldKind::BOOL:
            case FieldKind::BYTE:
                if (!byte(b))
                {
                    return false;
                }
                // The byte is kept as read, so a BOOL field may hold a value other than 0 or 1.
                field.i = b;
                break;
            case FieldKind::STRING:
                if (!str(field.s))
                {
                    return false;
                }
                break;
            default:
                if (!unsignedCode(u))
                {
                    return false;
                }
                field.i = u;
                break;
            }
            out.push_back(std::move(field));
        }
        return true;
    }

    bool property(Property& p)
    {
        unsigned char platform;
        if (!unsignedCode(p.type) || !str(p.name) || !byte(platform))
        {
            return false;
        }
        p.platform = platform;
        const PropertyTypeInfo* info = propertyTypeInfo(p.type);
        // A type missing from the table is read as having no fields, so reading goes on right
        // after the platform byte.
        return fields(info ? info->signature : "", p.fields);
    }

    // Mirrors Encoder::node() value for value. depth is 0 for the root, so a node at depth 200 is
    // still read and one at 201 fails.
    bool node(Node& n, bool scripted, int depth)
    {
        if (depth > MAX_DEPTH)
        {
            return fail("nodes nested too deeply");
        }
        if (!str(n.className) || (scripted && !str(n.controller)) || !unsignedCode(n.memberType))
        {
            return false;
        }
        if (n.memberType != 0 && !str(n.memberName))
        {
            return false;
        }
        uint32_t timelines;
        if (!count(timelines))
        {
            return false;
        }
        n.timelines.resize(timelines);
        for (NodeTimeline& timeline : n.timelines)
        {
            uint32_t properties;
            if (!unsignedCode(timeline.sequenceId) || !count(properties))
            {
                return false;
            }
            timeline.properties.resize(properties);
            for (AnimatedProperty& animated : timeline.properties)
            {
                uint32_t keys;
                if (!str(animated.name) || !unsignedCode(animated.type) || !count(keys))
                {
                    return false;
                }
                animated.keyframes.resize(keys);
                for (Keyframe& key : animated.keyframes)
                {
                    if (!floatCode(key.time) || !unsignedCode(key.easing))
                    {
                        return false;
                    }
                    if (layoutreader::easingHasOption(static_cast<int>(key.easing)) && !floatCode(key.option))
                    {
                        return false;
                    }
                    // The value's layout depends on the type of the animated property, so that has
                    // to be read before its keyframes.
                    if (!fields(keyframeSignature(animated.type), key.value))
                    {
                        return false;
                    }
                }
            }
        }
        uint32_t regular;
        uint32_t extra;
        if (!count(regular) || !count(extra))
        {
            return false;
        }
        n.properties.resize(regular);
        for (Property& p : n.properties)
        {
            if (!property(p))
            {
                return false;
            }
        }
        n.extras.resize(extra);
        for (Property& p : n.extras)
        {
            if (!property(p))
            {
                return false;
            }
        }
        uint32_t children;
        if (!count(children))
        {
            return false;
        }
        n.children.resize(children);
        for (Node& child : n.children)
        {
            if (!node(child, scripted, depth + 1))
            {
                return false;
            }
        }
        return true;
    }

    bool document(Document& d)
    {
        // The size is tested first, so the comparison does not read beyond a shorter input.
        if (size < 4 || std::memcmp(data, layoutreader::LB_MAGIC, 4) != 0)
        {
            return fail("not a compiled layout (no \"nibl\" magic)");
        }
        position = 4;
        unsigned char flag;
        uint32_t stringCount;
        if (!unsignedCode(d.version) || !byte(flag) || !count(stringCount))
        {
            return false;
        }
        d.scriptControlled = flag != 0;
        d.strings.clear();
        for (uint32_t i = 0; i < stringCount; ++i)
        {
            if (size - position < 2)
            {
                return fail("string length runs past the end");
            }
            // High byte first, as utf8() writes it: the bytes 1, 44 give 300.
            const size_t length = static_cast<size_t>(data[position]) * 256 + data[position + 1];
            position += 2;
            if (size - position < length)
            {
                return fail("string runs past the end");
            }
            // The reader keeps a string up to its first NUL byte.
            const char* text = reinterpret_cast<const char*>(data + position);
            d.strings.emplace_back(text, strnlen(text, length));
            // Moves by the stored length even when the text was cut at a NUL, or the next string
            // would be read from the middle of this one.
            position += length;
        }
        // Set once the cache is complete and before the first str() call. It points into d, so
        // d.strings must stay in place while the body is read.
        strings = &d.strings;
        uint32_t sequences;
        if (!count(sequences))
        {
            return false;
        }
        d.sequences.resize(sequences);
        for (Sequence& s : d.sequences)
        {
            uint32_t callbacks;
            if (!floatCode(s.duration) || !str(s.name) || !unsignedCode(s.id) || !signedCode(s.chainedId) ||
                !count(callbacks))
            {
                return false;
            }
            s.callbacks.resize(callbacks);
            for (CallbackKey& key : s.callbacks)
            {
                if (!floatCode(key.time) || !str(key.name) || !unsignedCode(key.target))
                {
                    return false;
                }
            }
            uint32_t sounds;
            if (!count(sounds))
            {
                return false;
            }
            s.sounds.resize(sounds);
            for (SoundKey& key : s.sounds)
            {
                if (!floatCode(key.time) || !str(key.file) || !floatCode(key.pitch) || !floatCode(key.pan) ||
                    !floatCode(key.gain))
                {
                    return false;
                }
            }
        }
        if (!signedCode(d.autoPlayId) || !node(d.root, d.scriptControlled, 0))
        {
            return false;
        }
        // Leftover bytes count as an error, which also catches a body whose values were read out
        // of step but happened to end early.
        if (position != size)
        {
            return fail("data left after the root node");
        }
        return true;
    }

    std::string error;

private:
    // Takes bits from the lowest upwards, the order in which ByteWriter::code() fills a byte, and
    // moves to the next byte after the eighth.
    bool readBit(int& bit)
    {
        if (position >= size)
        {
            return false;
        }
        bit = (data[position] >> bitPosition) & 1;
        if (++bitPosition == 8)
        {
            bitPosition = 0;
            ++position;
        }
        return true;
    }

    const unsigned char* data;
    size_t size;
    size_t position = 0;
    // Next bit within data[position]; nonzero only while code() is in the middle of an integer.
    int bitPosition = 0;
    // Null until document() has read the cache; str() dereferences it without a test.
    const std::vector<std::string>* strings = nullptr;
};

} // namespace

// Clears document first. After a failure it may hold whatever was read up to the error, so callers
// should go by the result.
bool decode(const unsigned char* data, size_t size, Document& document, std::string& error)
{
    document = Document();
    Decoder decoder(data, size);
    if (!decoder.document(document))
    {
        error = decoder.error;
        return false;
    }
    return true;
}

} // namespace layoutc
