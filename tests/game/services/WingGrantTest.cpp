#include "game/services/WingGrant.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataText.h"
#include "support/GameSaveFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

// What a restart finds of one hand-out's save, by where a kill stopped it: the store is flushed first, then
// the files, user.dat before account.dat; a store lost afterwards leaves the files alone to be read.
struct Restart
{
    const char* what;
    bool newStore;
    bool newUser;
    bool newAccount;
    bool storeLost;
};

const Restart kRestarts[] = {
    {"killed before the store's flush", false, false, false, false},
    {"killed after the store's flush, before any file", true, false, false, false},
    {"killed between user.dat and account.dat", true, true, false, false},
    {"saved", true, true, true, false},
    {"killed before any file, then the store lost", false, false, false, true},
    {"saved, then the store lost", true, true, true, true},
};

class WingGrantTest : public qxtest::GameSaveTest
{
protected:
    // The files of one save's moment that hold feathers; a missing file as "".
    using Disk = std::map<std::string, std::string>;

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }
    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }

    std::string sectionPath(const char* file) const { return app->writablePath() + file; }
    static std::string storePath() { return engine::UserDefault::getStoreFilePath(); }

    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Disk disk() const
    {
        return {{storePath(), readFile(storePath())},
                {sectionPath("user.dat"), readFile(sectionPath("user.dat"))},
                {sectionPath("account.dat"), readFile(sectionPath("account.dat"))}};
    }

    static void put(const std::string& file, const std::string& text)
    {
        if (text.empty())
            std::remove(file.c_str());
        else
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // A new process on the disk the kill left: nothing of memory survives, the store and every section are
    // read afresh.
    void restartFrom(const Disk& before, const Disk& after, const Restart& restart)
    {
        engine::UserDefault::destroyInstance();
        put(storePath(), restart.storeLost ? "" : (restart.newStore ? after : before).at(storePath()));
        for (const auto& [file, isNew] :
             {std::make_pair("user.dat", restart.newUser), std::make_pair("account.dat", restart.newAccount)})
            put(sectionPath(file), (isNew ? after : before).at(sectionPath(file)));
        save()->createParts();
        save()->load();
    }

    // A number of a section file as written.
    double stored(const char* file, const char* key) const
    {
        CSavedataBase::FieldMap fields;
        if (savedatatext::decode(readFile(sectionPath(file)), fields) != savedatatext::DecodeResult::Ok)
            return -1.0;
        const auto found = fields.find(key);
        return found != fields.end() && found->second.is<double>() ? found->second.get<double>() : -1.0;
    }

    static std::string lastMessage()
    {
        const auto& entries = engine::MessageBoxLog::getEntries();
        return entries.empty() ? std::string() : entries.back().message;
    }
};

// The held feathers are handed out as far as they fit, the rest stay held. Feathers in hand plus held keep
// their total in memory, in the store and in account.dat, and after a restart from wherever a kill stopped
// the save: the next login then ends where one uninterrupted hand-out would, nothing given twice.
TEST_F(WingGrantTest, HeldFeathersAreHandedOutAsFarAsTheyFitAndKeepTheirTotalThroughAKill)
{
    const struct
    {
        unsigned held;
        unsigned inHand;
        unsigned given;
        const char* message;
    } cases[] = {
        {15000, 0, 9999, "保管中的9999枚天使之羽已发放，仍有5001枚继续保管。"},
        {9000, 5000, 4999, "保管中的4999枚天使之羽已发放，仍有4001枚继续保管。"},
        {4999, 5000, 4999, "保管中的4999枚天使之羽已发放。"},
        {9000, 9999, 0, nullptr},
        {0, 5000, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.held) + " held, " + std::to_string(c.inHand) + " in hand");
        const unsigned total = c.held + c.inHand;
        const unsigned settled = std::min(total, 9999u);
        user()->setWing(c.inHand);
        engine::UserDefault::getInstance()->setIntegerForKey(CSavedataAccount::kHeldWingsKey,
                                                             static_cast<int>(c.held));
        ASSERT_TRUE(save()->save(true));
        const Disk before = disk();
        EXPECT_EQ(stored("user.dat", "wing") + stored("account.dat", "wingheld"), double(total));
        // Something else waits for the next save point: a hand-out that gives nothing does not save it.
        user()->setName(user()->getName());
        engine::MessageBoxLog::clear();

        EXPECT_EQ(grantHeldWings(), c.given);
        EXPECT_EQ(user()->getWing(), c.inHand + c.given);
        EXPECT_EQ(getHeldWings(), c.held - c.given);
        EXPECT_EQ(user()->isDirty(), c.given == 0);
        EXPECT_EQ(lastMessage(), c.message ? c.message : "");
        const Disk after = disk();
        if (c.given == 0)
            EXPECT_EQ(after, before);
        else
            EXPECT_EQ(stored("user.dat", "wing") + stored("account.dat", "wingheld"), double(total));

        for (const Restart& restart : kRestarts)
        {
            SCOPED_TRACE(restart.what);
            restartFrom(before, after, restart);
            const unsigned inHand = user()->getWing();
            EXPECT_TRUE(inHand == c.inHand || inHand == c.inHand + c.given) << inHand;
            EXPECT_EQ(inHand + getHeldWings(), total);
            EXPECT_EQ(inHand + save()->getSavedataAccount()->getHeldWings(), total);

            // The next login.
            grantHeldWings();
            EXPECT_EQ(user()->getWing(), settled);
            EXPECT_EQ(getHeldWings(), total - settled);
        }
    }
}

// A grant past the cap is held whole while the held feathers have room for it. At their limit only what fits
// is held, the count never passes the limit, and the message says how many were held and how many not,
// never the whole grant as held.
TEST_F(WingGrantTest, AGrantAtTheHeldLimitHoldsWhatFitsAndSaysSo)
{
    const struct
    {
        unsigned held;
        unsigned heldAfter;
        const char* message;
    } cases[] = {
        {997000, 1000000, "天使之羽已达到持有上限，3000枚天使之羽暂时保管，持有数减少后将自动发放。"},
        {999000, 1000000,
         "天使之羽已达到持有上限，1000枚天使之羽暂时保管，持有数减少后将自动发放。"
         "保管数也已达到上限，其余2000枚天使之羽无法保管。"},
        {1000000, 1000000, "天使之羽的持有数和保管数均已达到上限，这3000枚天使之羽无法保管。"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.held) + " held");
        user()->setWing(9999);
        engine::UserDefault* store = engine::UserDefault::getInstance();
        store->setIntegerForKey(CSavedataAccount::kHeldWingsKey, static_cast<int>(c.held));
        engine::MessageBoxLog::clear();

        EXPECT_FALSE(grantWings(3000));
        EXPECT_EQ(user()->getWing(), 9999u);
        EXPECT_EQ(store->getIntegerForKey(CSavedataAccount::kHeldWingsKey), static_cast<int>(c.heldAfter));
        EXPECT_EQ(lastMessage(), c.message);
    }
}

} // namespace
