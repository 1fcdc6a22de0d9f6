/*
 * Declares six independent abstract classes through which a platform plug-in is driven without its
 * concrete type being known. They hold no state and share no base, and apart from the destructors
 * every method is pure, so a plug-in class must define all methods of each interface it takes on.
 * Calls go one way, into the plug-in; results come back separately, for ads through AdsWrapper.
 */
#pragma once

#include "engine/core/Value.h"

#include <cstdint>
#include <string>

// The platform protocols a platform plug-in class implements, one per plug-in family. Dictionaries arrive as
// text-valued maps made by PluginUtils::makeDictionary.

class InterfaceAds
{
public:
    virtual ~InterfaceAds() = default;
    virtual void configDeveloperInfo(const engine::ValueMap& devInfo) = 0;
    // A plug-in that places its own view can pass position on to AdsWrapper::addAdView, where
    // numbers outside 1 to 6 mean centred.
    virtual void showAds(const engine::ValueMap& adInfo, int position) = 0;
    virtual void hideAds(const engine::ValueMap& adInfo) = 0;
    virtual void queryPoints() = 0;
    virtual void spendPoints(int points) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceAnalytics
{
public:
    virtual ~InterfaceAnalytics() = default;
    virtual void startSession(const std::string& appKey) = 0;
    virtual void stopSession() = 0;
    // 64 bits wide because a signed 32-bit count of milliseconds runs out after about 24 days.
    virtual void setSessionContinueMillis(int64_t millis) = 0;
    virtual void setCaptureUncaughtException(bool capture) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual void logError(const std::string& errorId, const std::string& message) = 0;
    virtual void logEvent(const std::string& eventId) = 0;
    // Both overloads are pure, so a class that defines only one of them stays abstract.
    virtual void logEvent(const std::string& eventId, const engine::ValueMap& params) = 0;
    virtual void logTimedEventBegin(const std::string& eventId) = 0;
    virtual void logTimedEventEnd(const std::string& eventId) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceIAP
{
public:
    virtual ~InterfaceIAP() = default;
    virtual void configDeveloperInfo(const engine::ValueMap& devInfo) = 0;
    // Returns nothing, so the outcome of a purchase has to reach the game by a separate report.
    virtual void payForProduct(const engine::ValueMap& productInfo) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceShare
{
public:
    virtual ~InterfaceShare() = default;
    virtual void configDeveloperInfo(const engine::ValueMap& devInfo) = 0;
    virtual void share(const engine::ValueMap& shareInfo) = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceSocial
{
public:
    virtual ~InterfaceSocial() = default;
    virtual void configDeveloperInfo(const engine::ValueMap& devInfo) = 0;
    virtual void submitScore(const std::string& leaderboardId, int64_t score) = 0;
    virtual void showLeaderboard(const std::string& leaderboardId) = 0;
    virtual void unlockAchievement(const engine::ValueMap& achievementInfo) = 0;
    virtual void showAchievements() = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};

class InterfaceUser
{
public:
    virtual ~InterfaceUser() = default;
    virtual void configDeveloperInfo(const engine::ValueMap& devInfo) = 0;
    // As login and logout return nothing, a caller cannot take the call's return as success;
    // isLogined is the query for the state.
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual bool isLogined() = 0;
    virtual std::string getSessionID() = 0;
    virtual void setDebugMode(bool debug) = 0;
    virtual std::string getSDKVersion() = 0;
    virtual std::string getPluginVersion() = 0;
};
