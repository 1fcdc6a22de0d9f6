#pragma once

#include "engine/platform/ApplicationProtocol.h"

namespace engine
{

// The base of the game's one application object. `run` calls the launch handler and, when it succeeds,
// starts the frame driver; the process's frame loop (MainLoop) then calls the Director each frame.
class Application : public ApplicationProtocol
{
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    // Returns 0 whether or not launching succeeded; after a failed launch the frame loop never starts.
    int run();

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    // At most two ASCII letters, in a buffer the next call overwrites; empty when the language component
    // is longer or not plain ASCII.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    // http, https and mailto URLs only (see UrlOpener).
    bool openURL(const std::string& url) override;
    virtual void setStartupScriptFilename(const std::string&) {}

    // The table lookup behind getCurrentLanguage, for a language component such as "pt".
    static LanguageType languageTypeForCode(const std::string& code);
};

} // namespace engine
