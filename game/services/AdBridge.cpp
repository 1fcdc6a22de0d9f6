/*
 * Forwards the game's ad requests to the one installed service, held in a file-wide pointer that
 * is borrowed and never deleted here. The show, dismiss and reset calls test that pointer first,
 * so a request made before installation is dropped, not queued.
 */
#include "game/services/AdBridge.h"

namespace
{

CAdService* s_service = nullptr;

} // namespace

void setAdService(CAdService* service)
{
    s_service = service;
}

CAdService* getAdService()
{
    return s_service;
}

void showBannerAd()
{
    if (s_service)
    {
        s_service->showBanner();
    }
}

void dismissBannerAd()
{
    if (s_service)
    {
        s_service->dismissBanner();
    }
}

void showRectangleAd(float x, float y)
{
    if (s_service)
    {
        // A centre at (320, 480) reaches the service as (160, 240).
        s_service->showRect(x / 2.0f, y / 2.0f);
    }
}

void dismissRectangleAd()
{
    if (s_service)
    {
        s_service->dismissRect();
    }
}

void showIconAd()
{
    if (s_service)
    {
        s_service->showIcon();
    }
}

void dismissIconAd()
{
    if (s_service)
    {
        s_service->dismissIcon();
    }
}

void showInterstitialAd()
{
    if (s_service)
    {
        s_service->showPopup();
    }
}

void resetInterstitialAd()
{
    if (s_service)
    {
        s_service->resetPopup();
    }
}

void applyAdSetting(bool /*adsOn*/) {}
