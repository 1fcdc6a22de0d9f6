#pragma once

#include <string>

// Screen views and events of the game. Here the tracker is a local JSON-lines log, "analytics.jsonl" in the
// caches path: one object per line with "type" ("start", "screen" or "event"), "time" (UNIX seconds) and the
// hit's fields. The tracker's property id and the crash reporter's key are never written.
void startAnalytics();
void sendAnalyticsScreenView(const std::string& screenName);
// An empty label is sent as none (the line has no "label").
void sendAnalyticsEvent(const std::string& category, const std::string& action, const std::string& label,
                        int value);
// sendAnalyticsEvent("共通", action, "", 0).
void sendAnalyticsCommonEvent(const std::string& action);

std::string getAnalyticsLogPath();
