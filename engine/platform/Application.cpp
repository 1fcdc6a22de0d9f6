/*
 * Registers the application object as the current instance, runs its launch step and answers
 * questions about language and device family through platform helpers. Launching comes first, and
 * only its success starts the shared DirectorCaller. Both language methods start from the language
 * component of the preferred identifier: one maps it to an enum value, the other copies it into a
 * static buffer.
 */
#include "engine/platform/Application.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/linux/Locale.h"

#include <cstring>

namespace engine
{

namespace
{

Application* gApplication = nullptr;

} // namespace

ApplicationProtocol::~ApplicationProtocol()
{
    // No script engine exists here; the pool manager goes with the application.
    PoolManager::destroyInstance();
}

Application::Application()
{
    // Set before a subclass's constructor body runs, so getInstance already returns the object
    // while the subclass is still being built.
    gApplication = this;
}

Application::~Application()
{
    // Cleared before the base destructor destroys the pool manager, so getInstance returns null
    // during that step.
    gApplication = nullptr;
}

Application* Application::getInstance()
{
    return gApplication;
}

int Application::run()
{
    if (applicationDidFinishLaunching())
    {
        if (DirectorCaller* caller = DirectorCaller::sharedDirectorCaller())
        {
            caller->startMainLoop();
        }
    }
    return 0;
}

void Application::setAnimationInterval(double interval)
{
    // No copy of the interval is kept here: without a caller object the value is dropped.
    if (DirectorCaller* caller = DirectorCaller::sharedDirectorCaller())
    {
        caller->setAnimationInterval(interval);
    }
}

LanguageType Application::languageTypeForCode(const std::string& code)
{
    static const struct
    {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},    {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},     {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
    };
    // Matches are exact and case-sensitive: "pt" gives PORTUGUESE, while "PT" or "sv" falls
    // through to ENGLISH.
    for (const auto& language : kLanguages)
    {
        if (code == language.code)
        {
            return language.type;
        }
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage()
{
    return languageTypeForCode(Locale::getLanguageComponent(Locale::getPreferredLanguageIdentifier()));
}

const char* Application::getCurrentLanguageCode()
{
    // Room for two characters and the terminator. Clearing all three bytes on each call keeps the
    // last code's tail from showing behind a shorter one.
    static char code[3];
    std::memset(code, 0, sizeof(code));
    const std::string language = Locale::getLanguageComponent(Locale::getPreferredLanguageIdentifier());
    // A three-letter component such as "fil" yields the empty string rather than a misleading
    // "fi".
    if (language.size() > 2)
    {
        return code;
    }
    for (size_t i = 0; i < language.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(language[i]);
        if (c < 0x20 || c > 0x7e)
        {
            // Wipes what was already copied, so a bad second byte does not leave a one-letter
            // code.
            std::memset(code, 0, sizeof(code));
            return code;
        }
        code[i] = static_cast<char>(c);
    }
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform()
{
    return PlatformSettings::getIdiom() == PlatformSettings::Idiom::Tablet ? OS_IPAD : OS_IPHONE;
}

bool Application::openURL(const std::string& url)
{
    return UrlOpener::openURL(url);
}

} // namespace engine
