#include "app/page_policy.hpp"

#include <string>

#include "app/logging.hpp"
#include "context/permissions.hpp"
#include "platform/desktop_services.hpp"
#include "runtime/log.hpp"

namespace qm::desktop::app {

namespace {

gboolean decide_media(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) && !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
    return FALSE;
  if (is_own_page(webkit_web_view_get_uri(view)))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

gboolean decide_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // WebKit names no frame for an ordinary navigation, of the top frame or of a subframe, so
  // the address decides: the interface's own origin, and the documents the page writes into
  // its frames itself (srcdoc, blank). Anything else leaves through the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (uri.starts_with(kOrigin) || uri == "about:srcdoc" || uri == "about:blank")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (context::Permissions::opener_allows(uri) && !platform::open_uri(uri))
    runtime::log(runtime::LogLevel::Warn, kLogTarget, "no handler for the address");
  return TRUE;
}

}  // namespace

bool is_own_page(const char* uri) { return uri != nullptr && g_str_has_prefix(uri, kOrigin.data()); }

void apply_page_policy(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(decide_media), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_navigation), nullptr);
}

}  // namespace qm::desktop::app
