/*
 * Turns starts, screen views and events into JSON objects and appends each as one line to a log
 * file. The senders fill in their own fields and hand the object to appendHit, which stamps the
 * time and opens, writes and closes the file for every hit.
 */
#include "game/services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformPaths.h"
#include "game/services/PlatformBridge.h"

#include <picojson.h>

#include <cstdio>
#include <ctime>

namespace
{

bool s_warned = false;

void appendHit(picojson::object hit)
{
    hit["time"] = picojson::value(static_cast<double>(std::time(nullptr)));
    // The serializer escapes line breaks inside strings and adds none of its own, so a hit stays
    // on one line whatever its label holds.
    const std::string line = picojson::value(hit).serialize() + "\n";
    const std::string path = getAnalyticsLogPath();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    // A short write counts as a failure just like a file that did not open; the hit is then
    // dropped without a retry.
    const bool written = file && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    if (file)
    {
        std::fclose(file);
    }
    // Analytics never bothers the game: a log that cannot be written is mentioned once.
    if (!written && !s_warned)
    {
        s_warned = true;
        engine::log("Analytics: cannot write %s", path.c_str());
    }
}

} // namespace

std::string getAnalyticsLogPath()
{
    return engine::PlatformPaths::getCachesPath() + "analytics.jsonl";
}

void startAnalytics()
{
    picojson::object hit;
    hit["type"] = picojson::value("start");
    hit["version"] = picojson::value(getAppVersion());
    hit["device"] = picojson::value(getDeviceModelName());
    appendHit(std::move(hit));
}

void sendAnalyticsScreenView(const std::string& screenName)
{
    picojson::object hit;
    hit["type"] = picojson::value("screen");
    hit["screen"] = picojson::value(screenName);
    appendHit(std::move(hit));
}

void sendAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                        int value)
{
    picojson::object hit;
    hit["type"] = picojson::value("event");
    hit["category"] = picojson::value(category);
    hit["action"] = picojson::value(action);
    if (!label.empty())
    {
        hit["label"] = picojson::value(label);
    }
    // Numbers go into the JSON value as doubles, which hold any 32-bit int exactly.
    hit["value"] = picojson::value(static_cast<double>(value));
    hit["dimension1"] = picojson::value(getDeviceModelName());
    appendHit(std::move(hit));
}

void sendAnalyticsCommonEvent(const std::string& action)
{
    sendAnalyticsEvent("共通", action, "", 0);
}
