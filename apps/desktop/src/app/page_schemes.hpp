#pragma once
// The page's own address schemes. "app" serves the embedded interface, for app://localhost
// only, and hands the page's bridge (app://localhost/__calls and __stream) to the bridge; "qmfile" serves
// attachment images through the file service, on the runtime, each request answered once on
// the main thread. Both count as secure and allow CORS.

#include <webkit2/webkit2.h>

#include <functional>

#include "context/assets.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_state.hpp"

namespace qm::desktop::app {

// Where the page posts its calls, and where it reads its events and answers.
inline constexpr const char* kCallsPath = "/__calls";
inline constexpr const char* kStreamPath = "/__stream";

// Finishes a scheme request with an answer built in memory.
void respond(WebKitURISchemeRequest* request, const context::AssetResponse& r);

class PageSchemes {
 public:
  using Calls = std::function<void(WebKitURISchemeRequest*)>;

  PageSchemes(const context::AssetProvider& assets, runtime::Runtime& rt, shell::AppState& state, Calls calls)
      : assets_(assets), rt_(rt), state_(state), calls_(std::move(calls)) {}
  PageSchemes(const PageSchemes&) = delete;
  PageSchemes& operator=(const PageSchemes&) = delete;

  // Registers both schemes with `web`, which must not outlive this object.
  void register_with(WebKitWebContext* web);

 private:
  void serve_app(WebKitURISchemeRequest* request);
  void serve_image(WebKitURISchemeRequest* request);

  const context::AssetProvider& assets_;
  runtime::Runtime& rt_;
  shell::AppState& state_;
  Calls calls_;
};

}  // namespace qm::desktop::app
