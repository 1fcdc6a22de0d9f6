// Reads arbitrary stored section texts, both as stored (scrambled) and as plain JSON, through the decoder
// and every section's field reader: each input is either read or refused.
#include "game/savedata/SavedataText.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/savedata/CSavedataBase.h"

namespace
{

// Reads every field kind from whatever keys the input holds.
class FuzzSection : public CSavedataBase
{
public:
    void writeFields(FieldMap&) override {}
    void readFields(const FieldMap& fields) override
    {
        for (const auto& pair : fields)
        {
            uint32_t u32 = 0;
            uint64_t u64 = 0;
            float f = 0.0f;
            bool b = false;
            std::string s;
            getUInt(fields, pair.first, u32);
            getUInt64(fields, pair.first, u64);
            getFloat(fields, pair.first, f);
            getBool(fields, pair.first, b);
            getString(fields, pair.first, s);
        }
    }
    std::string getFileName() const override { return "fuzz.dat"; }

    void readAll(const FieldMap& fields) { readFields(fields); }
};

void decodeAndReencode(const std::string& stored)
{
    savedatatext::FieldMap fields;
    if (savedatatext::decode(stored, fields) != savedatatext::DecodeResult::Ok)
    {
        return;
    }
    FuzzSection* section = new FuzzSection();
    section->readAll(fields);
    section->release();
    // Whatever was read must write back as a text that reads again.
    const std::string again = savedatatext::encode(fields);
    savedatatext::FieldMap second;
    if (savedatatext::decode(again, second) != savedatatext::DecodeResult::Ok)
    {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    decodeAndReencode(input);
    std::string scrambled = input;
    savedatatext::scramble(scrambled);
    decodeAndReencode(scrambled);
    return 0;
}
