#pragma once

#include "engine/core/Data.h"
#include "engine/math/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

// The platform half of a web view. Here the web view does not render in the window: http and https pages
// open in the desktop's browser through the platform URL opener (argument vector, never a shell), and HTML
// text, data and local files are written to (or are) a file opened the same way. Every other scheme is
// refused with a logged error and reported as a failed load. Navigations pass the script-interface scheme
// and the shouldStartLoading decision first, as the platform's delegate does; load results reach the
// callbacks on the main thread between frames. There is no script engine: evaluateJS only logs.
class UIWebViewWrapper
{
public:
    using ShouldStartLoading = std::function<bool(const std::string& url)>;
    using UrlCallback = std::function<void(const std::string& url)>;

    static std::unique_ptr<UIWebViewWrapper> webViewWrapper();

    UIWebViewWrapper();
    ~UIWebViewWrapper();
    UIWebViewWrapper(const UIWebViewWrapper&) = delete;
    UIWebViewWrapper& operator=(const UIWebViewWrapper&) = delete;

    void setShouldStartLoading(ShouldStartLoading callback) { _shouldStartLoading = std::move(callback); }
    ShouldStartLoading shouldStartLoading() const { return _shouldStartLoading; }
    void setDidFinishLoading(UrlCallback callback) { _didFinishLoading = std::move(callback); }
    UrlCallback didFinishLoading() const { return _didFinishLoading; }
    void setDidFailLoading(UrlCallback callback) { _didFailLoading = std::move(callback); }
    UrlCallback didFailLoading() const { return _didFailLoading; }
    void setOnJsCallback(UrlCallback callback) { _onJsCallback = std::move(callback); }
    UrlCallback onJsCallback() const { return _onJsCallback; }

    // Creates the web view when there is none.
    void setupWebView();
    bool hasWebView() const { return _webView != nullptr; }
    void setVisible(bool visible);
    void setFrameWithX(float x, float y, float width, float height);
    void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
    const std::string& jsScheme() const { return _jsScheme; }

    // These three need an existing web view and do nothing without one.
    void loadData(const Data& data, const std::string& mimeType, const std::string& textEncodingName,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // These create the web view when needed.
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void evaluateJS(const std::string& script);

    void stopLoading();
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void setScalesPageToFit(bool scales);

    // ---- state of the stand-in web view (for its owner and tests) ----
    bool isHidden() const;
    Rect frame() const;
    // The URL last opened (empty before any).
    std::string currentURL() const;

private:
    struct WebView;

    // The delegate's decision for a navigation; true when it may go ahead.
    bool shouldStartLoadWithRequest(const std::string& url);
    // Opens the URL (http, https or file) and reports the result; false when refused before opening.
    void navigate(const std::string& url, bool record);
    void loadContent(const char* bytes, size_t length, const std::string& extension,
                     const std::string& baseURL);
    void reportFinished(const std::string& url);
    void reportFailed(const std::string& url);

    std::shared_ptr<WebView> _webView;
    std::string _jsScheme;
    ShouldStartLoading _shouldStartLoading;
    UrlCallback _didFinishLoading;
    UrlCallback _didFailLoading;
    UrlCallback _onJsCallback;
    std::vector<std::string> _temporaryFiles;
};

} // namespace engine
