#pragma once

// The game's advertisements: a banner at the top, a medium rectangle, two app icons and full-screen
// interstitials. The callers check the config section's "ad" switch first. The game shell installs the
// platform's ad view (`setAdService`); without one every call does nothing. Main thread.
class CAdService
{
public:
    virtual ~CAdService() = default;
    virtual void showBanner() = 0;
    virtual void dismissBanner() = 0;
    // Centre in points, origin at the top left.
    virtual void showRect(float x, float y) = 0;
    virtual void dismissRect() = 0;
    virtual void showIcon() = 0;
    virtual void dismissIcon() = 0;
    virtual void showPopup() = 0;
    virtual void resetPopup() = 0;
};

void setAdService(CAdService* service);
CAdService* getAdService();

void showBannerAd();
void dismissBannerAd();
// Design coordinates; the ad view works in points (half of them).
void showRectangleAd(float x, float y);
void dismissRectangleAd();
void showIconAd();
void dismissIconAd();
void showInterstitialAd();
void resetInterstitialAd();
// Nothing to apply on this platform: every show request checks the switch itself.
void applyAdSetting(bool adsOn);
