/*
 * Answers the page's two address schemes. register_with ties both to this object's methods; the
 * embedded interface is answered inside the scheme callback itself, while an image request is kept
 * alive by a reference, served by a detached runtime task and finished through post_main. Both of
 * these end in respond, which builds a WebKit response from bytes in memory. The bridge's two
 * paths skip respond and go to the calls_ callback with the request still unanswered.
 */
#include "app/page_schemes.hpp"

#include <libsoup/soup.h>

#include <string>

#include "app/main_thread.hpp"
#include "app/memory.hpp"
#include "files/image_scheme.hpp"

namespace qm::desktop::app {

namespace {

// The image task runs on the runtime; its one reply is handed back on the main thread.
runtime::Task<> image_task(runtime::Runtime& rt, shell::AppState& state, std::string path,
                           WebKitURISchemeRequest* request) {
  files::SchemeReply reply;
  try {
    // Named, not temporaries inside the co_await: g++ 12 destroys such temporaries twice.
    files::SignedInClient signed_in = [&state] { return state.signed_in_client(); };
    reply = co_await files::serve_image(rt, state.files().previews, std::move(signed_in), std::move(path));
  } catch (...) {
    reply = files::SchemeReply{404, {}, {}};
  }
  // The reference taken in serve_image is dropped here, after the answer, so the request stays
  // alive across the runtime task. An exception still leads here, because the catch above has
  // turned it into a 404 reply.
  post_main([request, reply = std::move(reply)] {
    respond(request, {reply.status, reply.headers, std::string(reply.body.begin(), reply.body.end())});
    g_object_unref(request);
  });
}

}  // namespace

void respond(WebKitURISchemeRequest* request, const context::AssetResponse& r) {
  // The stream gets its own copy, freed by g_free, because WebKit may read the body after this
  // function has returned and r is gone.
  GInputStream* body = g_memory_input_stream_new_from_data(g_memdup2(r.body.data(), r.body.size()),
                                                           static_cast<gssize>(r.body.size()), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : r.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void PageSchemes::register_with(WebKitWebContext* web) {
  webkit_web_context_register_uri_scheme(
      web, "app", +[](WebKitURISchemeRequest* r, gpointer p) { static_cast<PageSchemes*>(p)->serve_app(r); }, this,
      nullptr);
  webkit_web_context_register_uri_scheme(
      web, "qmfile", +[](WebKitURISchemeRequest* r, gpointer p) { static_cast<PageSchemes*>(p)->serve_image(r); }, this,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  for (const char* scheme : {"app", "qmfile"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

void PageSchemes::serve_image(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  g_object_ref(request);
  rt_.spawn_detached(image_task(rt_, state_, std::move(path), request));
}

void PageSchemes::serve_app(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  // A failed parse leaves uri null, which makes ours false and leads to the 404. The ENCODED flag
  // keeps percent escapes as they were sent, so the path is compared and looked up in that form.
  const bool ours = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (!ours) return respond(request, {404, {{"Content-Type", "text/plain; charset=utf-8"}}, "asset not found"});
  if (path == kCallsPath || path == kStreamPath) return calls_(request);
  respond(request, assets_.respond(path));
  // The answer holds the decoded bytes; the compressed ones are read again if asked again.
  if (const auto* served = assets_.resolve(path)) release_pages(served->stream);
}

}  // namespace qm::desktop::app
