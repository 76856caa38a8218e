/*
 * Gives the file tests their shared surroundings and a way to wait for work done on other threads.
 * `FileHarness` connects a client to the server, while tests pass the sinks of `Recorded` to the
 * code they run. Events arrive through those sinks under a mutex, and the waiting methods sleep on
 * a condition variable until a match appears or the limit passes.
 */
#pragma once
// A loopback test server with stored files, a signed-in client of it, a runtime and a file
// hub whose downloads go to a temporary folder; events are recorded.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "api/api_client.hpp"
#include "files/file_hub.hpp"
#include "runtime/runtime.hpp"
#include "tests/support/temp_dir.hpp"
#include "testserver/files.hpp"
#include "testserver/test_server.hpp"
#include "wire/json.hpp"

namespace qm::desktop::files::testing {

namespace fs = std::filesystem;

using qm::testing::TempDir;

struct Recorded {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events, alerts;
  // The sinks hold `this`, so the record must stay in place and outlive the work that reports to
  // it.
  shell::Sinks sinks{[this](std::string_view, std::string json) {
                       {
                         std::lock_guard l(mutex);
                         events.push_back(std::move(json));
                       }
                       changed.notify_all();
                     },
                     [this](std::string title, std::string body, bool) {
                       // Alerts do not wake waiters; the waiting methods look at events alone.
                       std::lock_guard l(mutex);
                       alerts.push_back(title + "|" + body);
                     }};

  // Waits (bounded) for an event that contains `needle`.
  bool wait_for(std::string_view needle, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock l(mutex);
    // The whole history is searched, so an event that came before the call counts as well.
    return changed.wait_for(l, limit, [&] {
      for (const auto& e : events)
        if (e.find(needle) != std::string::npos) return true;
      return false;
    });
  }
  // Waits (bounded) for the end event of transfer `id` and answers it; empty when none came.
  std::string wait_end(const std::string& id, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string found;
    std::unique_lock l(mutex);
    changed.wait_for(l, limit, [&] {
      for (const auto& e : events)
        for (const char* kind : {"completed", "failed", "cancelled"})
          if (e.starts_with(std::string("{\"kind\":\"") + kind + "\",\"id\":\"" + id + "\"")) {
            found = e;
            return true;
          }
      return false;
    });
    return found;
  }
  std::vector<std::string> snapshot() {
    std::lock_guard l(mutex);
    return events;
  }
};

class FileHarness {
 public:
  FileHarness() {
    auto started = testserver::TestServer::start({.base_folder = home.path, .lifetime = std::chrono::seconds(120)});
    // ASSERT macros cannot be used in a constructor, so a failed setup throws.
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
    testserver::add_file_routes(*server, store);
    auto c = api::ApiClient::create(server->base_url(), server->token(), home.path);
    if (!c) throw std::runtime_error(c.error().debug());
    client.emplace(std::move(*c));
    hub.set_download_folder(downloads.path);
  }

  TempDir home{"qm-files"}, downloads{"qm-files"};
  std::unique_ptr<testserver::TestServer> server;
  std::shared_ptr<testserver::FileStore> store = std::make_shared<testserver::FileStore>();
  std::optional<api::ApiClient> client;
  Recorded recorded;
  FileHub hub;
  // Declared last and so destroyed first, while the hub, client and records its tasks refer to
  // still exist.
  runtime::Runtime rt{2, 2};
};

}  // namespace qm::desktop::files::testing
