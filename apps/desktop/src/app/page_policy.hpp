#pragma once
// What the webview may load and what its pages may ask for. The main frame stays on the
// application's own page; web, mail and phone addresses go to their default handlers; anything
// else is refused. Microphone, camera and device-list requests are granted to the application's
// own page and refused to any other; other kinds of request keep WebKit's default answer.

#include <webkit2/webkit2.h>

#include <string_view>

namespace qm::desktop::app {

// The application's own page: the interface served from memory.
inline constexpr std::string_view kOrigin = "app://localhost/";

// Whether `uri` is an address of the application's own page.
bool is_own_page(const char* uri);

// Connects the view's navigation and permission decisions.
void apply_page_policy(WebKitWebView* view);

}  // namespace qm::desktop::app
