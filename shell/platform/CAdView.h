#pragma once

#include "game/services/AdBridge.h"

#include <cstdint>

namespace engine
{
class LayerColor;
namespace plugin
{
class PluginWindow;
}
} // namespace engine

// The ad view here: a local stand-in with the platform ad view's rules (the view is attached to the root
// view while a banner or the rectangle is up; icons ride on it; an interstitial is always loading or ready,
// and each show or unready show request replaces it), driven by the Director's scheduler. No ad network
// is reached. In interactive runs the banner, rectangle and icons show as plain rectangles and an
// interstitial as a full-screen window that takes the touches for its play time. Settings:
// "AdInterstitialLoadSeconds" (default 2; below 0: never ready) and "AdInterstitialSeconds" (default 3).
// Main thread.
class CAdView : public CAdService
{
public:
    static constexpr float kBannerWidth = 320.0f;
    static constexpr float kBannerHeight = 50.0f;
    static constexpr float kRectWidth = 300.0f;
    static constexpr float kRectHeight = 250.0f;
    static constexpr float kRectScale = 0.6f;
    static constexpr float kIconSize = 75.0f;

    static CAdView* sharedInstance();

    // The name of the banner's, rectangle's and icons' stand-ins on the scene: the platform's view over the
    // game, not the game's own drawing.
    static constexpr const char* kStandInName = "ad-stand-in";

    // Dresses the video ad's window, while it plays, as the game's own panel over a dark screen: its title
    // and the seconds left, counting down in the game's pixel digits (other windows stay plain).
    static void installVideoAdDress();
    // The panel's name on the placeholder, its countdown label's and its title.
    static constexpr const char* kVideoPanelName = "video-ad-panel";
    static constexpr const char* kVideoCountdownName = "video-ad-countdown";
    static constexpr const char* kVideoTitle = "赞助商视频";

    void showBanner() override;
    void dismissBanner() override;
    void showRect(float x, float y) override;
    void dismissRect() override;
    void showIcon() override;
    void dismissIcon() override;
    void showPopup() override;
    void resetPopup() override;
    // The interstitial's close callback.
    void interstitialDidDismissScreen();

    void loadScriptFromSettings();
    void setInterstitialTimes(float loadSeconds, float showSeconds);

    bool isAttached() const { return mAttached; }
    bool isBannerShown() const { return mBanner; }
    bool isRectShown() const { return mRect; }
    float getRectX() const { return mRectX; }
    float getRectY() const { return mRectY; }
    // Icons count as shown while their cells are on the attached view.
    bool areIconsShown() const { return mIcons && mAttached; }
    bool isPopupReady() const { return mPopupReady; }
    bool isPopupShowing() const { return mPopupWindow != nullptr; }
    int getPopupShowCount() const { return mPopupShows; }
    int getPopupLoadCount() const { return mPopupLoads; }

private:
    CAdView();

    void prepareToShow();
    void prepareToDismiss();
    void refreshPlaceholders();

    bool mAttached = false;
    bool mBanner = false;
    bool mRect = false;
    float mRectX = 0.0f;
    float mRectY = 0.0f;
    bool mIcons = false;
    bool mPopupReady = false;
    uint64_t mPopupSerial = 0;
    int mPopupShows = 0;
    int mPopupLoads = 0;
    float mLoadSeconds = 2.0f;
    float mShowSeconds = 3.0f;
    engine::plugin::PluginWindow* mPopupWindow = nullptr;
    engine::LayerColor* mBannerPlaceholder = nullptr;
    engine::LayerColor* mRectPlaceholder = nullptr;
    engine::LayerColor* mIconPlaceholders[2] = {nullptr, nullptr};
};
