/*
 * Checks how a section's fields become stored text, how that text goes to both a file and the
 * user-defaults store, and what a load does when either copy is missing or damaged. CTestSection
 * supplies the fields, and the fixture supplies a fresh folder, a fresh store and the collected
 * load reports. Tests mostly save with one section object and load with another, so that a value
 * seen in the reader must have come through storage. A load looks at the store before the file, so
 * tests aimed at the file leave the store without an entry or blank it first.
 */
#include "game/savedata/CSavedataBase.h"

#include "engine/platform/UserDefault.h"
#include "engine/platform/FileUtils.h"

#include "SavedataTestSupport.h"
#include "support/AsideMoves.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <cfloat>
#include <cstdint>
#include <limits>

namespace
{

using savedatatest::SavedataFixture;

// A section with one field of every kind.
class CTestSection : public CSavedataBase
{
public:
    // The name serves both as the file name in the data folder and as the key in the user-defaults
    // store.
    explicit CTestSection(std::string file = "test.dat") : mFile(std::move(file)) {}

    void writeFields(FieldMap& fields) override
    {
        setString(fields, "name", name);
        setUInt(fields, "stamina", stamina);
        setUInt64(fields, "population", population);
        setFloat(fields, "volume", volume);
        setBool(fields, "flag", flag);
        // Name and id are joined into one key, so "green" with 12 is stored as "green_12".
        setBoolWithId(fields, "green", 12, green12);
    }

    // The getters take each field by reference and leave it alone when the key is absent or holds
    // another type. The keys must match those in writeFields(), or a field would silently keep its
    // old value.
    void readFields(const FieldMap& fields) override
    {
        getString(fields, "name", name);
        getUInt(fields, "stamina", stamina);
        getUInt64(fields, "population", population);
        getFloat(fields, "volume", volume);
        getBool(fields, "flag", flag);
        getBoolWithId(fields, "green", 12, green12);
    }

    std::string getFileName() const override { return mFile; }

    // Assigning to a field does not mark the section as changed, so tests call this before a
    // save(false) that is expected to write.
    void touch() { markDirty(); }

    using CSavedataBase::getFloat;
    using CSavedataBase::getString;
    using CSavedataBase::getUInt;
    using CSavedataBase::getUInt64;

    // A reader that took nothing from storage still shows these values, so tests write different
    // ones to prove that a load took place.
    std::string name = "エデン";
    uint32_t stamina = 10;
    uint64_t population = 10;
    float volume = 0.2f;
    bool flag = false;
    bool green12 = true;

private:
    std::string mFile;
};

using SavedataBaseTest = SavedataFixture;

TEST_F(SavedataBaseTest, StoredTextIsSortedFlatJsonWithSixDecimalsAndNoWhitespace)
{
    CTestSection section;
    section.name = "a b";
    // Above 4294967295, so a detour through 32 bits would change the number.
    section.population = 9999999999ull;
    const std::string text = section.makeStoredText();
    EXPECT_EQ(text.find_first_of(" \t\r\n\v\f"), std::string::npos);
    EXPECT_EQ(plain(text), "{\"flag\":false,\"green_12\":true,\"name\":\"a[[space]]b\","
                           "\"population\":9999999999.000000,\"stamina\":10.000000,\"volume\":0.200000}");
}

TEST_F(SavedataBaseTest, StringsAreEscapedAsStored)
{
    savedatatext::FieldMap fields;
    fields["s"] = picojson::value(std::string("q\"b\\s/\b\f\n\r\t\x01\x7f"
                                              "é"));
    std::string json;
    savedatatext::writeJson(fields, json);
    EXPECT_EQ(json, "{\"s\":\"q\\\"b\\\\s\\/\\b\\f\\n\\r\\t\\u0001\\u007fé\"}");
}

TEST_F(SavedataBaseTest, ScrambleIsItsOwnInverseAndLeavesUtf8Alone)
{
    CTestSection section;
    section.name = "我的 名字 エデン";
    std::string text = section.makeStoredText();
    const std::string json = plain(text);
    EXPECT_NE(text, json);
    // Two passes bring back the stored text, so the single pass inside plain() below must again
    // give the JSON.
    savedatatext::scramble(text);
    savedatatext::scramble(text);
    EXPECT_EQ(plain(text), json);
    // Bytes of 0x80 and above never move.
    const std::string scrambled = section.makeStoredText();
    // The loop uses one index for both texts, which works only while scrambling keeps the length.
    ASSERT_EQ(scrambled.size(), json.size());
    for (size_t i = 0; i < json.size(); ++i)
    {
        // The cast matters where char is signed, since bytes from 0x80 up would otherwise compare
        // as negative. The other bytes must stay within 0x21 to 0x7E, because a space or line
        // break made by scrambling would end the token read from the file.
        if (static_cast<unsigned char>(json[i]) >= 0x80)
            EXPECT_EQ(scrambled[i], json[i]) << i;
        else
            EXPECT_TRUE(scrambled[i] >= 0x21 && scrambled[i] <= 0x7E) << i;
    }
}

TEST_F(SavedataBaseTest, NameWithSpacesAndChineseRoundTripsThroughBothPlaces)
{
    // Leading, trailing and doubled spaces would be lost by trimming or by reading word by word,
    // and "[x]" comes close to the space mark without being one.
    const std::string name = "  我的 名字  [x] ";
    CTestSection writer;
    writer.name = name;
    writer.stamina = 77;
    writer.volume = 0.75f;
    ASSERT_TRUE(writer.save(true));
    EXPECT_EQ(readFile(path("test.dat")), userDefault("test.dat"));

    CTestSection fromStore;
    ASSERT_TRUE(fromStore.load());
    EXPECT_EQ(fromStore.name, name);
    EXPECT_EQ(fromStore.stamina, 77u);
    EXPECT_FLOAT_EQ(fromStore.volume, 0.75f);

    // With the store's instance and its file both gone, the next load has to take the text from
    // test.dat.
    engine::UserDefault::destroyInstance();
    ::unlink(engine::UserDefault::getStoreFilePath().c_str());
    CTestSection fromFile;
    ASSERT_TRUE(fromFile.load());
    EXPECT_EQ(fromFile.name, name);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataBaseTest, SpaceMarkInsideAStringReadsBackAsOneSpace)
{
    CTestSection writer;
    // On load the mark becomes a space whoever put it there, so a name that really holds these
    // characters comes back changed.
    writer.name = "x[[space]]y";
    ASSERT_TRUE(writer.save(true));
    CTestSection reader;
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(reader.name, "x y");
}

TEST_F(SavedataBaseTest, CleanSectionWritesNothingUnlessForced)
{
    CTestSection section;
    EXPECT_FALSE(section.isDirty());
    // Having nothing to write counts as success.
    EXPECT_TRUE(section.save(false));
    EXPECT_EQ(readFile(path("test.dat")), "<missing>");
    EXPECT_EQ(userDefault("test.dat"), "");

    EXPECT_TRUE(section.save(true));
    EXPECT_NE(readFile(path("test.dat")), "<missing>");
    EXPECT_FALSE(section.isDirty());

    // The order of these two lines does not matter: the text is built from the fields when save()
    // runs, so 3 is stored although the flag was set first.
    section.touch();
    section.stamina = 3;
    EXPECT_TRUE(section.save(false));
    EXPECT_FALSE(section.isDirty());
    CTestSection reader;
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 3u);
}

TEST_F(SavedataBaseTest, FailedFileWriteKeepsTheSectionDirtyAndTheOldFile)
{
    CTestSection section;
    section.stamina = 1;
    ASSERT_TRUE(section.save(true));
    const std::string before = readFile(path("test.dat"));

    // A folder in the file's place cannot be replaced by a file.
    CTestSection blocked("blocked.dat");
    ASSERT_EQ(::mkdir(path("blocked.dat").c_str(), 0700), 0);
    blocked.touch();
    // The file decides the result, even though the store copy was written. The section stays
    // dirty, so a later save(false) tries again.
    EXPECT_FALSE(blocked.save(false));
    EXPECT_TRUE(blocked.isDirty());
    // The user-defaults copy is still written and is what loads.
    EXPECT_NE(userDefault("blocked.dat"), "");
    EXPECT_EQ(readFile(path("test.dat")), before);
}

TEST_F(SavedataBaseTest, MissingEverythingLoadsDefaultsWithoutReport)
{
    CTestSection section;
    // Differs from the default of 10, which shows that a load with nothing stored leaves the
    // object as it is and does not reset it.
    section.stamina = 42;
    EXPECT_TRUE(section.load());
    EXPECT_EQ(section.stamina, 42u);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataBaseTest, GoodUserDefaultWithDamagedFileLoadsWithoutReport)
{
    CTestSection writer;
    writer.stamina = 5;
    ASSERT_TRUE(writer.save(true));
    // Only the file is damaged. The store copy reads well and is enough, so the file's state is
    // not reported.
    writeFile(path("test.dat"), "garbage{");
    CTestSection reader;
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 5u);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataBaseTest, DamagedUserDefaultFallsBackToTheFile)
{
    CTestSection writer;
    writer.stamina = 6;
    ASSERT_TRUE(writer.save(true));
    setUserDefault("test.dat", "not json at all");
    CTestSection reader;
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 6u);
    ASSERT_EQ(mReports.size(), 1u);
    // "1" is reported for text that does not parse, "2" for a file that is blank.
    EXPECT_EQ(mReports[0].second, "1");
    // The unreadable copy is kept before the next save replaces it.
    EXPECT_EQ(readFile(path("test.dat.bad")), "not json at all");
}

TEST_F(SavedataBaseTest, DamagedUserDefaultWithoutFileKeepsDefaultsAndReports)
{
    setUserDefault("test.dat", stored("{\"stamina\":3"));
    CTestSection reader;
    // A damaged store copy with no file beside it still returns true, whereas a damaged file with
    // nothing usable in the store returns false, as the next test shows.
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 10u);
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_EQ(mReports[0], std::make_pair(std::string("test.dat"), std::string("1")));
    EXPECT_EQ(readFile(path("test.dat.bad")), stored("{\"stamina\":3"));
}

TEST_F(SavedataBaseTest, UnreadableFileIsReportedKeptAndSurvivesTheNextForcedSave)
{
    struct Case
    {
        const char* contents;
        const char* report;
        // Blank files are reported but no copy of them is kept.
        bool kept;
    };
    // 1e999 lies beyond the largest double, about 1.8e308, so the number is refused and the whole
    // object with it.
    const Case cases[] = {
        {"", "2", false},
        {"  \n ", "2", false},
        {"{\"stamina\":", "1", true},
        {"[1,2,3]", "1", true}, // JSON, but not an object
        {"{\"a\":1e999}", "1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contents);
        mReports.clear();
        // Blanks the entry written by the previous round's save(true). Otherwise load() would
        // accept that good text and the damaged file would not count.
        setUserDefault("test.dat", "");
        ::unlink(path("test.dat.bad").c_str());
        // Damaged JSON is scrambled first so that it fails for the fault listed. Left plain, it
        // would be garbled by the unscrambling and fail for that reason instead.
        const std::string contents = c.report[0] == '1' ? stored(c.contents) : c.contents;
        writeFile(path("test.dat"), contents);
        CTestSection reader;
        EXPECT_FALSE(reader.load());
        EXPECT_EQ(reader.stamina, 10u);
        ASSERT_EQ(mReports.size(), 1u);
        EXPECT_EQ(mReports[0].second, c.report);
        ASSERT_TRUE(reader.save(true));
        EXPECT_EQ(readFile(path("test.dat.bad")), c.kept ? contents : "<missing>");
    }
}

TEST_F(SavedataBaseTest, EachDifferentUnreadableTextGetsItsOwnKeptCopy)
{
    writeFile(path("test.dat"), stored("{bad1"));
    // Nothing has been saved yet, so the store has no entry and each load here goes to the file.
    CTestSection first;
    EXPECT_FALSE(first.load());
    writeFile(path("test.dat"), stored("{bad2"));
    CTestSection second;
    EXPECT_FALSE(second.load());
    EXPECT_FALSE(second.load()); // the same text again makes no third copy
    EXPECT_EQ(readFile(path("test.dat.bad")), stored("{bad1"));
    EXPECT_EQ(readFile(path("test.dat.bad2")), stored("{bad2"));
    EXPECT_EQ(readFile(path("test.dat.bad3")), "<missing>");
}

TEST_F(SavedataBaseTest, KeptCopiesAreNeverReplacedHoweverManyThereAre)
{
    for (int n = 1; n <= 12; ++n)
    {
        // The first copy has no number, so the names run .bad, .bad2 and on to .bad12, which makes
        // .bad13 the first free one.
        const std::string name = n == 1 ? "test.dat.bad" : "test.dat.bad" + std::to_string(n);
        writeFile(path(name), "older copy " + std::to_string(n));
    }
    writeFile(path("test.dat"), stored("{newest"));
    CTestSection section;
    EXPECT_FALSE(section.load());
    ASSERT_TRUE(section.save(true));
    for (int n = 1; n <= 12; ++n)
    {
        const std::string name = n == 1 ? "test.dat.bad" : "test.dat.bad" + std::to_string(n);
        EXPECT_EQ(readFile(path(name)), "older copy " + std::to_string(n));
    }
    EXPECT_EQ(readFile(path("test.dat.bad13")), stored("{newest"));
}

// With every name for a kept copy taken, thousands of copies are kept already: a section decides that once
// for the run, leaves the refused text or file in place and saves over it. The names are looked through at
// most once (a name freed after that stays free), and every kept copy stays.
TEST_F(SavedataBaseTest, ASectionWithEveryAsideNameTakenLooksThroughThemOnceAndStillSaves)
{
    const std::string file = path("test.dat");
    struct Case
    {
        const char* what;
        // An ASSERT inside one of these functions leaves just that function, not the test.
        std::function<void()> place;
    };
    const Case cases[] = {
        {"a text that does not read, in the file", [&] { writeFile(file, stored("{broken")); }},
        {"a text that does not read, in the store", [&] { setUserDefault("test.dat", stored("{broken")); }},
        {"a file that cannot be read", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    };
    const auto aside = [&](unsigned n) { return engine::FileUtils::asideName(file, ".bad", n); };
    // Fills the whole range of names, 1 up to and including the limit, so that no aside name is
    // free when the section looks for one.
    for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
    {
        writeFile(aside(n), "kept before");
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::unlink(file.c_str());
        setUserDefault("test.dat", "");
        c.place();
        // Made after the damage is placed and before the load, so the count covers this round's
        // load and its saves.
        const AsideMoves movesAside(file);
        CTestSection section;
        // The result is not checked because it depends on the case: damage in the store with no
        // file gives true, a damaged file gives false.
        section.load();
        for (uint32_t stamina = 1; stamina <= 3; ++stamina)
        {
            // Frees one name between the first and second save. A section that searched again
            // would move something there, and the exists() check after the loop would find it.
            if (stamina == 2)
                ASSERT_EQ(::unlink(aside(77).c_str()), 0);
            section.stamina = stamina;
            section.touch();
            // Not saved, a file that cannot be read would still be in place (a FIFO would hold the read).
            ASSERT_TRUE(section.save(false));
            EXPECT_FALSE(section.isDirty());
            EXPECT_EQ(readFile(file), section.makeStoredText());
            EXPECT_EQ(userDefault("test.dat"), section.makeStoredText());
        }
        // One full look through the names stays within the limit, while repeating it at every save
        // would go past it.
        EXPECT_LE(movesAside.count(), engine::FileUtils::kMaxAsideCopies);
        EXPECT_FALSE(std::filesystem::exists(aside(77)));
        // Fills the gap again, both for the check below and so that the next case also starts with
        // no free name.
        writeFile(aside(77), "kept before");
        for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
        {
            ASSERT_EQ(readFile(aside(n)), "kept before") << n;
        }
    }
}

TEST_F(SavedataBaseTest, FileThatCannotBeReadIsMovedAsideBesideEarlierCopies)
{
    writeFile(path("test.dat.bad"), "earlier copy");
    // A folder is no regular file: it cannot be read, only moved out of the way.
    ASSERT_EQ(::mkdir(path("test.dat").c_str(), 0700), 0);
    CTestSection section;
    EXPECT_FALSE(section.load());
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_EQ(readFile(path("test.dat.bad")), "earlier copy");
    struct stat info;
    // The first name was taken, so the folder itself must have moved to .bad2. That frees the
    // path, and the forced save below can create a regular file there.
    ASSERT_EQ(::stat(path("test.dat.bad2").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    section.stamina = 4;
    EXPECT_TRUE(section.save(true));
    CTestSection reader;
    setUserDefault("test.dat", "");
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 4u);
}

TEST_F(SavedataBaseTest, FolderInPlaceOfTheStoreStillLetsSectionFilesBeWritten)
{
    engine::UserDefault::getInstance(); // sets the store's path
    const std::string store = engine::UserDefault::getStoreFilePath();
    // The instance goes before its file is replaced, so the next use of the store has to deal with
    // the folder.
    engine::UserDefault::destroyInstance();
    ::unlink(store.c_str());
    std::filesystem::create_directories(store);
    EXPECT_TRUE(engine::UserDefault::isStorePathBlocked());

    CTestSection section;
    section.stamina = 7;
    section.touch();
    EXPECT_TRUE(section.save(false));
    CTestSection reader;
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 7u);
    // rmdir() succeeds only on an empty folder, so this also shows that nothing was written inside
    // it.
    ASSERT_EQ(::rmdir(store.c_str()), 0);
}

TEST_F(SavedataBaseTest, FileIsReadAsOneWhitespaceDelimitedToken)
{
    CTestSection writer;
    writer.stamina = 9;
    // This builds the text without saving it, so the store stays without an entry and the file
    // below is what gets read.
    const std::string text = writer.makeStoredText();
    writeFile(path("test.dat"), "\n  " + text + "\nanything after");
    CTestSection reader;
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 9u);
}

// A file that does not read is kept aside whole, byte for byte, though only its first token is read: what
// could be mended by hand is all there, and the save that follows replaces only the file.
TEST_F(SavedataBaseTest, AFileThatDoesNotReadIsKeptWholeByteForByte)
{
    CTestSection writer;
    // The name makes the middle of the text fall inside a string. The text is 170 bytes long with
    // the name at offsets 38 to 106, so offset 85 lies within it and the part before the cut is an
    // unfinished object.
    writer.name = "一个很长的名字，足以让文本的一半不再是一个对象";
    const std::string text = writer.makeStoredText();
    std::string flipped = text;
    flipped[text.size() / 2] = ' ';
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a byte turned into a space", flipped},
        {"a line break first, a torn text, then more lines",
         "\n" + text.substr(0, text.size() / 2) + "\n\n" + text.substr(text.size() / 2) + "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::unlink(path("test.dat.bad").c_str());
        setUserDefault("test.dat", "");
        writeFile(path("test.dat"), c.bytes);
        CTestSection reader;
        EXPECT_FALSE(reader.load());
        EXPECT_EQ(readFile(path("test.dat.bad")), c.bytes);
        ASSERT_TRUE(reader.save(true));
        EXPECT_EQ(readFile(path("test.dat.bad")), c.bytes);
        EXPECT_EQ(readFile(path("test.dat")), reader.makeStoredText());
    }
}

TEST_F(SavedataBaseTest, TextAfterTheFirstValueIsIgnoredAndMissingKeysKeepValues)
{
    // Parsing stops at the brace that closes the first object, so the broken rest causes neither a
    // failure nor a report.
    setUserDefault("test.dat", stored("{\"stamina\":4.000000}{garbage"));
    CTestSection reader;
    reader.volume = 0.9f;
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(reader.stamina, 4u);
    EXPECT_FLOAT_EQ(reader.volume, 0.9f);
    EXPECT_EQ(reader.name, "エデン");
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataBaseTest, ReadersConvertNumbersAndKeepValuesOfOtherTypes)
{
    struct Case
    {
        const char* json;
        uint32_t u32;
        uint64_t u64;
        float f;
    };
    // These differ from the results expected of the numeric cases, so a field that was wrongly
    // overwritten shows up.
    const uint32_t keep32 = 7;
    const uint64_t keep64 = 8;
    const float keepF = 0.5f;
    // Integers drop the fraction and are held within their range: 12.9 gives 12, -3.5 gives 0, and
    // 4294967296 becomes UINT32_MAX in 32 bits but fits in 64. 1e300 fits a double but not a
    // float, so the float gets FLT_MAX. Values that are not numbers convert to nothing, not even
    // the string "12".
    const Case cases[] = {
        {"12.9", 12, 12, 12.9f},
        {"-3.5", 0, 0, -3.5f},
        {"4294967296", UINT32_MAX, 4294967296ull, 4294967296.0f},
        {"1e30", UINT32_MAX, UINT64_MAX, 1e30f},
        {"1e300", UINT32_MAX, UINT64_MAX, FLT_MAX},
        {"true", keep32, keep64, keepF},
        {"\"12\"", keep32, keep64, keepF},
        {"null", keep32, keep64, keepF},
        {"[1]", keep32, keep64, keepF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        picojson::value value;
        ASSERT_TRUE(savedatatext::parseJsonValue(c.json, value));
        CSavedataBase::FieldMap fields{{"k", value}};
        uint32_t u32 = keep32;
        uint64_t u64 = keep64;
        float f = keepF;
        // Static readers, called without a section. The using lines in CTestSection make them
        // public.
        CTestSection::getUInt(fields, "k", u32);
        CTestSection::getUInt64(fields, "k", u64);
        CTestSection::getFloat(fields, "k", f);
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(u64, c.u64);
        EXPECT_FLOAT_EQ(f, c.f);
    }
}

TEST_F(SavedataBaseTest, NonFiniteFloatIsNeverWrittenAsJson)
{
    CTestSection section;
    section.volume = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(section.save(true));
    CTestSection reader;
    EXPECT_TRUE(reader.load());
    // JSON has no form for NaN, so 0 is stored. Getting 0 and not the default 0.2 shows that the
    // key was written, not left out.
    EXPECT_EQ(reader.volume, 0.0f);
    EXPECT_TRUE(mReports.empty());
}

TEST_F(SavedataBaseTest, ParserRefusesMalformedJson)
{
    // Among these, JSON allows no leading zero, wants digits on both sides of a decimal point,
    // takes no raw line break in a string, and accepts a surrogate escape only as a high half
    // followed by a low half.
    const char* bad[] = {
        "",           "{",          "{\"a\"}",     "{\"a\":}",     "{\"a\":1,}",  "{a:1}",       "{\"a\":01}",
        "{\"a\":1.}", "{\"a\":.5}", "{\"a\":tru}", "\"\\x\"",      "\"\\ud800\"", "\"\\udc00\"", "\"a\nb\"",
        "[1 2]",      "-",          "1e",          "{\"a\":\"abc",
    };
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        picojson::value value;
        EXPECT_FALSE(savedatatext::parseJsonValue(text, value));
    }
    // All 200 brackets are closed, so the text is well formed and it is the nesting depth that
    // gets it refused.
    std::string deep(200, '[');
    picojson::value value;
    EXPECT_FALSE(savedatatext::parseJsonValue(deep + std::string(200, ']'), value));
    // The pair d83d and de00 joins into one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
    // which takes four bytes in UTF-8.
    ASSERT_TRUE(savedatatext::parseJsonValue("\"\\u00e9\\ud83d\\ude00\"", value));
    EXPECT_EQ(value.get<std::string>(), "é\xF0\x9F\x98\x80");
}

TEST_F(SavedataBaseTest, SectionsNeverShareAKeySpace)
{
    CTestSection a("a.dat");
    CTestSection b("b.dat");
    a.stamina = 1;
    b.stamina = 2;
    // Both are saved before either is read. If the two shared the "stamina" key, both readers
    // would show 2.
    ASSERT_TRUE(a.save(true));
    ASSERT_TRUE(b.save(true));
    CTestSection readA("a.dat");
    CTestSection readB("b.dat");
    ASSERT_TRUE(readA.load());
    ASSERT_TRUE(readB.load());
    EXPECT_EQ(readA.stamina, 1u);
    EXPECT_EQ(readB.stamina, 2u);
}

} // namespace
