/*
 * Stands in for a web view by handing pages to the desktop and keeping a browser-like record of
 * where it has been. loadUrl, loadFile, reload and the history moves go through navigate, which
 * asks the delegate, opens the URL by its scheme and updates the record; HTML and data go through
 * loadContent, which writes a temporary file and opens that. Both end in reportFinished or
 * reportFailed, which queue the callback for the main thread. The shared WebView object carries
 * the load counter that decides whether a queued report still counts, and its lifetime guards the
 * wrapper's own.
 */
#include "engine/widgets/UIWebViewWrapper.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/UrlOpener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace engine
{

// The stand-in for the platform's web view: what it shows and where it has been.
struct UIWebViewWrapper::WebView
{
    Rect frame;
    bool hidden = false;
    bool scalesPageToFit = false;
    // Both lists are stacks with the nearest page at the end. The page being shown is in current
    // and in neither list.
    std::vector<std::string> back;
    std::vector<std::string> forward;
    std::string current;
    // Loads still to report; a stop drops their reports.
    unsigned loadGeneration = 0;
};

namespace
{

// The scheme of a URL (letters, digits, '+', '-', '.' before the first ':'), lower-cased; empty when none.
std::string schemeOf(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    {
        return std::string();
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
    {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
        {
            return std::string();
        }
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// The absolute path of a file URL on this machine ("file:///p" or "file://localhost/p"), percent-decoded;
// empty for any other form (a remote host, a relative path, a NUL byte).
std::string pathOfFileURL(const std::string& url)
{
    std::string rest = url.substr(5); // after "file:"
    if (rest.compare(0, 2, "//") != 0)
    {
        return std::string();
    }
    rest = rest.substr(2);
    if (rest.compare(0, 9, "localhost") == 0)
    {
        rest = rest.substr(9);
    }
    if (rest.empty() || rest[0] != '/')
    {
        return std::string();
    }
    // The query and fragment are cut before decoding, so an escaped "%3F" in a file name stays
    // part of the path as '?'.
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos)
    {
        rest.resize(end);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        // An escape is decoded only when two hex digits follow: "%41" gives 4 * 16 + 1 = 65, the
        // letter 'A'. A malformed one such as "%zz" is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && StringUtils::hexDigitValue(rest[i + 1]) >= 0 &&
            StringUtils::hexDigitValue(rest[i + 2]) >= 0)
        {
            const char decoded = static_cast<char>(StringUtils::hexDigitValue(rest[i + 1]) * 16 +
                                                   StringUtils::hexDigitValue(rest[i + 2]));
            if (decoded == '\0')
            {
                return std::string();
            }
            path += decoded;
            i += 2;
            continue;
        }
        path += rest[i];
    }
    return path;
}

// What a data load may be opened as; empty for a type the desktop should not be handed.
std::string extensionForMimeType(const std::string& mimeType)
{
    // Parameters and case are dropped before comparing, so "Text/HTML; charset=utf-8" is matched
    // as "text/html".
    std::string type;
    for (char c : mimeType)
    {
        if (c == ';' || c == ' ')
        {
            break;
        }
        type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (type == "text/html" || type == "application/xhtml+xml")
    {
        return ".html";
    }
    if (type == "text/plain")
    {
        return ".txt";
    }
    if (type == "image/png")
    {
        return ".png";
    }
    if (type == "image/jpeg")
    {
        return ".jpg";
    }
    if (type == "image/gif")
    {
        return ".gif";
    }
    if (type == "application/pdf")
    {
        return ".pdf";
    }
    return std::string();
}

} // namespace

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::webViewWrapper()
{
    return std::make_unique<UIWebViewWrapper>();
}

UIWebViewWrapper::UIWebViewWrapper() = default;

UIWebViewWrapper::~UIWebViewWrapper()
{
    // Reports still queued find the web view gone and are dropped.
    _webView.reset();
    // The temporary pages live as long as the wrapper, since the program that was asked to open
    // one may read it after the load call has returned.
    for (const std::string& path : _temporaryFiles)
    {
        ::unlink(path.c_str());
    }
}

void UIWebViewWrapper::setupWebView()
{
    if (_webView == nullptr)
    {
        _webView = std::make_shared<WebView>();
    }
}

void UIWebViewWrapper::setVisible(bool visible)
{
    if (_webView != nullptr)
    {
        _webView->hidden = !visible;
    }
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height)
{
    setupWebView();
    const Rect frame(x, y, width, height);
    if (!_webView->frame.equals(frame))
    {
        _webView->frame = frame;
    }
}

bool UIWebViewWrapper::isHidden() const
{
    return _webView == nullptr || _webView->hidden;
}

Rect UIWebViewWrapper::frame() const
{
    return _webView != nullptr ? _webView->frame : Rect();
}

std::string UIWebViewWrapper::currentURL() const
{
    return _webView != nullptr ? _webView->current : std::string();
}

void UIWebViewWrapper::setScalesPageToFit(bool scales)
{
    if (_webView != nullptr)
    {
        _webView->scalesPageToFit = scales;
    }
}

// ---- delegate ----

bool UIWebViewWrapper::shouldStartLoadWithRequest(const std::string& url)
{
    const std::string scheme = schemeOf(url);
    // schemeOf returns lower case, so _jsScheme has to be set in lower case to match. A matching
    // URL is a message for the callback, never a page to open, and so it always ends the
    // navigation.
    if (!_jsScheme.empty() && scheme == _jsScheme)
    {
        if (_onJsCallback)
        {
            _onJsCallback(url);
        }
        return false;
    }
    if (_shouldStartLoading && !url.empty())
    {
        return _shouldStartLoading(url);
    }
    return true;
}

void UIWebViewWrapper::reportFinished(const std::string& url)
{
    // The web view must exist here. The queued function captures this, but touches it only after
    // the weak pointer has locked, which fails once the destructor has reset the web view. The
    // generation check drops reports overtaken by a stop or a newer load: with A queued at 1,
    // loading B raises the counter to 2 and A stays silent.
    std::weak_ptr<WebView> view = _webView;
    const unsigned generation = _webView->loadGeneration;
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [this, view, generation, url]
        {
            std::shared_ptr<WebView> alive = view.lock();
            if (alive != nullptr && alive->loadGeneration == generation && _didFinishLoading)
            {
                _didFinishLoading(url);
            }
        });
}

void UIWebViewWrapper::reportFailed(const std::string& url)
{
    std::weak_ptr<WebView> view = _webView;
    const unsigned generation = _webView->loadGeneration;
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [this, view, generation, url]
        {
            std::shared_ptr<WebView> alive = view.lock();
            if (alive != nullptr && alive->loadGeneration == generation && _didFailLoading && !url.empty())
            {
                _didFailLoading(url);
            }
        });
}

// ---- loading ----

void UIWebViewWrapper::navigate(const std::string& url, bool record)
{
    if (!shouldStartLoadWithRequest(url))
    {
        return;
    }
    const std::string scheme = schemeOf(url);
    bool opened = false;
    if (scheme == "http" || scheme == "https")
    {
        opened = UrlOpener::openURL(url);
    }
    else if (scheme == "file")
    {
        const std::string path = pathOfFileURL(url);
        if (path.empty())
        {
            log("UIWebViewWrapper: refused a file URL that names no local path: %s", url.c_str());
        }
        else
        {
            opened = UrlOpener::openLocalFile(path);
        }
    }
    else
    {
        log("UIWebViewWrapper: refused to load \"%s\": only http, https and file URLs are opened",
            url.c_str());
    }
    // Raised before either report below, so that the report carries the new number and those of
    // earlier loads become stale. A navigation refused by the delegate returns above and leaves
    // earlier reports valid.
    ++_webView->loadGeneration;
    if (!opened)
    {
        reportFailed(url);
        return;
    }
    // Only a new address enters the history: opening B from A pushes A to back and empties
    // forward. Reloads and history moves pass record as false, because they must not disturb the
    // two stacks.
    if (record && !_webView->current.empty() && _webView->current != url)
    {
        _webView->back.push_back(_webView->current);
        _webView->forward.clear();
    }
    _webView->current = url;
    reportFinished(url);
}

void UIWebViewWrapper::loadUrl(const std::string& url)
{
    setupWebView();
    navigate(url, true);
}

void UIWebViewWrapper::loadFile(const std::string& path)
{
    setupWebView();
    if (path.empty() || path[0] != '/')
    {
        log("UIWebViewWrapper: refused to load a file without an absolute path: %s", path.c_str());
        ++_webView->loadGeneration;
        reportFailed(path.empty() ? std::string("file:") : "file:" + path);
        return;
    }
    navigate(UrlOpener::fileURL(path), true);
}

void UIWebViewWrapper::loadContent(const char* bytes, size_t length, const std::string& extension,
                                   const std::string& baseURL)
{
    const std::string reported = baseURL.empty() ? std::string("about:blank") : baseURL;
    const std::string& caches = PlatformPaths::getCachesPath();
    // mkstemps replaces the six X characters in place and needs the length of what follows them, 5
    // for ".html". The buffer is a separate, null-terminated copy because the call writes into it.
    // No separator is added, so the caches path has to end in a slash for the file to land inside
    // it.
    std::string pattern = (caches.empty() ? std::string("/tmp/") : caches) + "web-XXXXXX" + extension;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
    bool written = fd >= 0;
    if (written)
    {
        // Noted before anything is written, so the destructor also removes a file whose writing
        // failed halfway.
        _temporaryFiles.emplace_back(name.data());
        size_t done = 0;
        while (done < length)
        {
            // write() may take fewer bytes than offered, so the loop continues from the count
            // already done.
            const ssize_t n = ::write(fd, bytes + done, length - done);
            if (n <= 0)
            {
                written = false;
                break;
            }
            done += static_cast<size_t>(n);
        }
        // close() stands first in the condition so that it runs after a failed write too; a
        // failing close also counts as a failed write.
        written = ::close(fd) == 0 && written;
    }
    ++_webView->loadGeneration;
    if (!written)
    {
        log("UIWebViewWrapper: cannot write the page to a temporary file");
        reportFailed(reported);
        return;
    }
    if (!UrlOpener::openLocalFile(name.data()))
    {
        reportFailed(reported);
        return;
    }
    _webView->current = reported;
    reportFinished(reported);
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    if (_webView == nullptr)
    {
        return;
    }
    loadContent(html.data(), html.size(), ".html", baseURL);
}

void UIWebViewWrapper::loadData(const Data& data, const std::string& mimeType,
                                const std::string& /*textEncodingName*/, const std::string& baseURL)
{
    if (_webView == nullptr)
    {
        return;
    }
    const std::string extension = extensionForMimeType(mimeType);
    if (extension.empty())
    {
        log("UIWebViewWrapper: refused to open data of type \"%s\"", mimeType.c_str());
        ++_webView->loadGeneration;
        reportFailed(baseURL.empty() ? std::string("about:blank") : baseURL);
        return;
    }
    loadContent(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()),
                extension, baseURL);
}

void UIWebViewWrapper::evaluateJS(const std::string& /*script*/)
{
    setupWebView();
    log("UIWebViewWrapper: no script engine here; a script was not run");
}

// ---- navigation ----

void UIWebViewWrapper::stopLoading()
{
    if (_webView != nullptr)
    {
        ++_webView->loadGeneration;
    }
}

void UIWebViewWrapper::reload()
{
    // Content loaded without a base URL is recorded as "about:blank", which has no address to open
    // again.
    if (_webView != nullptr && !_webView->current.empty() && _webView->current != "about:blank")
    {
        navigate(_webView->current, false);
    }
}

bool UIWebViewWrapper::canGoBack() const
{
    return _webView != nullptr && !_webView->back.empty();
}

bool UIWebViewWrapper::canGoForward() const
{
    return _webView != nullptr && !_webView->forward.empty();
}

void UIWebViewWrapper::goBack()
{
    if (!canGoBack())
    {
        return;
    }
    // The target is copied because pop_back destroys the entry. With back [A] and current B, the
    // result is back [], forward [B] and current A; goForward mirrors this. As current is already
    // the target and record is false, navigate leaves the stacks alone.
    const std::string target = _webView->back.back();
    _webView->back.pop_back();
    _webView->forward.push_back(_webView->current);
    _webView->current = target;
    navigate(target, false);
}

void UIWebViewWrapper::goForward()
{
    if (!canGoForward())
    {
        return;
    }
    const std::string target = _webView->forward.back();
    _webView->forward.pop_back();
    _webView->back.push_back(_webView->current);
    _webView->current = target;
    navigate(target, false);
}

} // namespace engine
