#pragma once

#include "engine/core/Ref.h"
#include "game/savedata/SavedataAside.h"
#include "game/savedata/SavedataText.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The base of every save section: one slice of the player's progress, stored as scrambled flat JSON both in
// a file of the writable folder and under the same name in the user-defaults store (read first).
//
// Nothing the player has is ever dropped silently:
// - every save is first written whole into the save journal (SaveJournal.h), then the user-defaults copy is
//   flushed, then the file replaced atomically (temporary file, fsync, rename), so the copy read first is
//   never older than the file and a kill at any step leaves a journal that a load finishes;
// - any failing step fails the save and keeps the section dirty, so the next save point tries again;
// - a stored text that cannot be read is reported and kept beside the file, byte for byte, as "<name>.bad"
//   (then ".bad2" to ".bad9999") before anything can overwrite it; while it cannot be kept, the section
//   refuses to save, unless every name is taken: it is then left for the save to replace (SavedataAside).
class CSavedataBase : public engine::Ref
{
public:
    using FieldMap = savedatatext::FieldMap;

    ~CSavedataBase() override;

    // Writes the section when force is set or it is dirty. True when nothing had to be written or when
    // every step succeeded; false (still dirty) otherwise.
    virtual bool save(bool force);
    // Reads the section back: from the user-defaults copy, else from the file. True when a stored text was
    // read or there is none; false when the only text there is cannot be read (defaults then stay).
    virtual bool load();
    // Reads the section back as load does, with `text` in place of its file's, which could not be brought
    // up to date with it (a save journal's newer text); the section is then dirty, so that the next save
    // writes the file.
    bool loadInPlaceOfFile(const std::string& text);

    // One description of a section's stored fields, walked both to write them and to read them back, so the
    // two can never drift apart. Reading leaves a field unchanged when its key is absent.
    //
    // A save can be edited, so every value read is brought to one the game gives the field: an unsigned
    // field into its lowest value (0 unless said) to its cap (the type's largest value when it has none), a
    // float field into 0 to its cap, a choice into its list and an id to a row of its table. The caps are
    // the ones the section's setters keep, or the largest value the game itself gives a field that has no
    // setter cap; the lowest values are where the game starts a field that it never lowers. A value of
    // another JSON type than the field's reads as absent, but for a number given to a flag, which is true
    // unless 0; a fraction in a whole-number field reads as its whole part. Every key read otherwise than
    // stored, or absent, is noted; a value the game wrote reads as it always did.
    class FieldIO
    {
    public:
        // Why a value was not read as stored; the section's log line groups the keys by it.
        enum class Correction
        {
            Range,    // a number brought into its field's range
            Unknown,  // a choice outside its list or an id that names no row: the default, or empty
            Type,     // a value of another type than the field's
            Missing,  // no value stored: the field keeps its value (its default, at a load)
            Fraction, // a fraction in a whole-number field: its whole part
        };
        struct Corrected
        {
            std::string key;
            Correction why;
        };

        explicit FieldIO(FieldMap& out) : mOut(&out) {}
        explicit FieldIO(const FieldMap& in) : mIn(&in) {}

        bool isReading() const { return mIn != nullptr; }

        void field(const std::string& key, uint32_t& value, uint32_t cap = UINT32_MAX, uint32_t lowest = 0);
        void field(const std::string& key, uint64_t& value, uint64_t cap = UINT64_MAX, uint64_t lowest = 0);
        // Every float the game stores has a cap: none is read into the whole float range.
        void field(const std::string& key, float& value, float cap);
        void field(const std::string& key, bool& value);
        void field(const std::string& key, std::string& value);
        // One of count choices, 0 to count - 1: any other number reads as the field's default (its value
        // before reading).
        void choice(const std::string& key, uint32_t& value, uint32_t count);
        // The id of a row of a master table, 0 for none: an id that names no row reads as 0, so the game's
        // own rules fill the field again. While the table holds no row (it did not load) every id is kept.
        template <class Table> void rowId(const std::string& key, uint32_t& value, const Table& table)
        {
            field(key, value);
            if (mIn && value != 0 && !table.getRows().empty() && table.findData(value) == nullptr)
            {
                value = 0;
                note(key, Correction::Unknown);
            }
        }
        // The field of one record: "<key>_<id>".
        template <class T, class... Cap, class = std::enable_if_t<!std::is_const_v<T>>>
        void field(const std::string& key, uint32_t id, T& value, Cap... cap)
        {
            field(keyWithId(key, id), value, cap...);
        }
        void choice(const std::string& key, uint32_t id, uint32_t& value, uint32_t count)
        {
            choice(keyWithId(key, id), value, count);
        }
        template <class Table>
        void rowId(const std::string& key, uint32_t id, uint32_t& value, const Table& table)
        {
            rowId(keyWithId(key, id), value, table);
        }

        // A key read otherwise than stored, for the rules a section checks across its fields. A key noted
        // again keeps only its last reason.
        void note(const std::string& key, Correction why);
        // The keys read otherwise than stored, in the order read.
        const std::vector<Corrected>& getCorrections() const { return mCorrections; }

    private:
        // The stored number of a numeric field: false when the key is absent or holds another type (noted).
        bool readNumber(const std::string& key, double& number);
        // A number read into a whole-number field as value: noted when it lay outside lowest..cap or
        // held a fraction.
        void noteWhole(const std::string& key, double number, bool outside, bool belowLowest);

        FieldMap* mOut = nullptr;
        const FieldMap* mIn = nullptr;
        std::vector<Corrected> mCorrections;
        // Where each noted key is in mCorrections: an emptied map section notes every one of its keys.
        std::unordered_map<std::string, size_t> mNoted;
    };

    // Writes or reads every field through describeFields. A read that took a value otherwise than stored, or
    // found none, says which in one log line (each key with the value used; a stored text without any value
    // as that alone) and marks the section dirty, so the next save writes the values used.
    virtual void writeFields(FieldMap& fields);
    virtual void readFields(const FieldMap& fields);
    virtual std::string getFileName() const = 0;

    bool isDirty() const { return mDirty; }

    // The stored text of the current fields (what save writes in both places).
    std::string makeStoredText();
    // The names of the keys the section writes now, a record's without its "_<id>".
    std::unordered_set<std::string> keyNames();
    // Whether a stored text reads as this section's: it holds a key the section writes (a record's key with
    // any id) and none of `otherKeys` that the section does not write (the other sections' keyNames), so
    // that another section's text is never taken for it. A key no section writes now (a field dropped in an
    // update) is ignored, as a load ignores it.
    bool isOwnText(const std::string& text, const std::unordered_set<std::string>& otherKeys);

    // The steps of a save, for the container, which journals and flushes the user-defaults store once for
    // many sections. stageSave: whether the section must be written; if so, its text is returned. false in
    // *ok when it may not be written now. putInStore: once the journal holds the text, sets it in the
    // user-defaults store (not flushed; no other flush may take it there before the journal).
    bool stageSave(bool force, std::string& text, bool& ok);
    void putInStore(const std::string& text);
    // After the store was flushed: replaces the file; clears the dirty flag when that worked.
    bool finishSave(const std::string& text);

    // A save that could not finish: the section is written again at the next save point.
    void markFailed() { mDirty = true; }
    // Flushes the user-defaults store before any section file is written. True when the files may follow.
    static bool flushUserDefaults();

    // Writable path + file name.
    std::string getFilePath() const;

protected:
    CSavedataBase();

    void markDirty() { mDirty = true; }

    // Names every stored field of the section once, for both directions.
    virtual void describeFields(FieldIO& io);

    static void setUInt(FieldMap& fields, const std::string& key, uint32_t value);
    static void setUInt64(FieldMap& fields, const std::string& key, uint64_t value);
    static void setBool(FieldMap& fields, const std::string& key, bool value);
    static void setFloat(FieldMap& fields, const std::string& key, float value);
    static void setString(FieldMap& fields, const std::string& key, const std::string& value);
    static void setUIntWithId(FieldMap& fields, const std::string& key, uint32_t id, uint32_t value);
    static void setUInt64WithId(FieldMap& fields, const std::string& key, uint32_t id, uint64_t value);
    static void setBoolWithId(FieldMap& fields, const std::string& key, uint32_t id, bool value);
    static void setFloatWithId(FieldMap& fields, const std::string& key, uint32_t id, float value);

    // Each reader leaves target unchanged when the key is absent or holds another JSON type, and returns
    // whether it took a value. Numbers are truncated toward zero into the unsigned types (negative gives
    // 0, too large gives the type's largest value); floats are limited to the finite float range.
    static bool getUInt(const FieldMap& fields, const std::string& key, uint32_t& target);
    static bool getUInt64(const FieldMap& fields, const std::string& key, uint64_t& target);
    static bool getBool(const FieldMap& fields, const std::string& key, bool& target);
    static bool getFloat(const FieldMap& fields, const std::string& key, float& target);
    static bool getString(const FieldMap& fields, const std::string& key, std::string& target);
    static bool getUIntWithId(const FieldMap& fields, const std::string& key, uint32_t id, uint32_t& target);
    static bool getUInt64WithId(const FieldMap& fields, const std::string& key, uint32_t id,
                                uint64_t& target);
    static bool getBoolWithId(const FieldMap& fields, const std::string& key, uint32_t id, bool& target);
    static bool getFloatWithId(const FieldMap& fields, const std::string& key, uint32_t id, float& target);

    static std::string keyWithId(const std::string& key, uint32_t id);

    static void scramble(std::string& text) { savedatatext::scramble(text); }
    bool writeFile(const std::string& path, const std::string& text);
    void writeUserDefault(const std::string& key, const std::string& text);
    bool loadFromUserDefault(const std::string& key);
    bool loadFromFile(const std::string& path);
    // Reads a stored text into the fields; reports and keeps it when it cannot be read: `stored` whole
    // when given (the file's bytes the text was taken from), else the text.
    bool parse(const std::string& text, const std::string* stored = nullptr);

private:
    // Writes every unreadable text still waiting to be kept; false when one cannot be written.
    bool keepPendingTexts();
    SavedataAside::Result keepText(const std::string& text);

    bool mDirty = false;
    std::vector<std::string> mPendingTexts;
    // The section's file could not be read nor moved aside: saving would overwrite it.
    bool mFileToMoveAside = false;
    SavedataAside mAside;
};
