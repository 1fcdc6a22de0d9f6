/*
 * Gives savedata tests an isolated place to save in, a record of reported errors, and direct
 * access to both storage places. SetUp() points the paths into a temporary folder, drops the old
 * store instance and installs reporters that append to the fixture's vectors. TearDown() puts the
 * former reporters back, drops the store and resets the paths, so tests do not affect one another.
 */
#pragma once

#include "engine/platform/PlatformPaths.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/savedata/SavedataText.h"

#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace savedatatest
{

// A section made with new and released when it goes.
struct Release
{
    // The section is given up through release() instead of delete. unique_ptr does not call this
    // for a null pointer.
    void operator()(CSavedataBase* section) const { section->release(); }
};
using Section = std::unique_ptr<CSavedataBase, Release>;

// The fields the section writes now.
inline CSavedataBase::FieldMap fieldsOf(CSavedataBase& section)
{
    // Skips the JSON and the scrambling, so values can be compared directly.
    CSavedataBase::FieldMap fields;
    section.writeFields(fields);
    return fields;
}

// A fresh writable folder and user-defaults store per test, and every load- and save-error report collected.
class SavedataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mFolder.path().empty());
        ASSERT_TRUE(engine::PlatformPaths::setWritablePath(mFolder.path() + "data/"));
        ASSERT_TRUE(engine::PlatformPaths::setCachesPath(mFolder.path() + "caches/"));
        // Comes after the paths are set, so the next getInstance() starts a store for this test's
        // folder.
        engine::UserDefault::destroyInstance();
        // The function holds this fixture's address, so it must be replaced before the fixture
        // goes.
        mPrevious = setSavedataLoadReporter([this](const std::string& file, const char* value)
                                            { mReports.emplace_back(file, value); });
        mPreviousSave = setSavedataSaveReporter(
            [this](const std::string& file, SaveFailureCause cause)
            {
                // Both vectors grow together: the same index means the same report.
                mSaveReports.push_back(file);
                mSaveCauses.push_back(cause);
            });
    }

    void TearDown() override
    {
        setSavedataLoadReporter(std::move(mPrevious));
        setSavedataSaveReporter(std::move(mPreviousSave));
        engine::UserDefault::destroyInstance();
        engine::PlatformPaths::reset();
    }

    std::string path(const std::string& name) const { return mFolder.path() + "data/" + name; }

    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        // Tells a file that is not there from one that is empty.
        if (!in)
            return "<missing>";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void writeFile(const std::string& file, const std::string& text)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // The JSON text of a stored (scrambled) text.
    static std::string plain(std::string stored)
    {
        // Works on the by-value copy, so the caller's text stays as it was. Scrambling undoes
        // itself, which is why stored() makes the same call.
        savedatatext::scramble(stored);
        return stored;
    }

    static std::string stored(std::string json)
    {
        savedatatext::scramble(json);
        return json;
    }

    std::string userDefault(const std::string& key)
    {
        // Tests read an empty result as nothing stored.
        return engine::UserDefault::getInstance()->getStringForKey(key.c_str());
    }

    void setUserDefault(const std::string& key, const std::string& text)
    {
        engine::UserDefault::getInstance()->setStringForKey(key.c_str(), text);
    }

    qxtest::TemporaryFolder mFolder;
    std::vector<std::pair<std::string, std::string>> mReports;
    SavedataLoadReporter mPrevious;
    std::vector<std::string> mSaveReports;
    std::vector<SaveFailureCause> mSaveCauses;
    SavedataSaveReporter mPreviousSave;
};

} // namespace savedatatest
