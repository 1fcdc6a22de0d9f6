/*
 * Captures log output through a forwarder that refers to a local string, so each test removes it
 * before returning; a cut line has 16380 characters plus its newline.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

TEST(Log, ForwardsEachLineWithNewline)
{
    std::string seen;
    engine::setLogForwarder([&](const std::string& line) { seen += line; });
    engine::log("value %d", 7);
    engine::setLogForwarder(nullptr);
    EXPECT_EQ(seen, "value 7\n");
}

TEST(Log, CutsOverlongLines)
{
    std::string seen;
    engine::setLogForwarder([&](const std::string& line) { seen = line; });
    std::string big(20000, 'x');
    engine::log("%s", big.c_str());
    engine::setLogForwarder(nullptr);
    EXPECT_EQ(seen.size(), 16380u + 1);
}
