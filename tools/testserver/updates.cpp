/*
 * Serves preset replies for update checks and release downloads: the setters store them, and the
 * two route handlers copy them out under the same mutex, so replies can change between requests.
 */
#include "testserver/updates.hpp"

namespace qm::testserver {

std::shared_ptr<UpdateRoutes> UpdateRoutes::add_to(TestServer& server) {
  auto routes = std::make_shared<UpdateRoutes>();
  // Both handlers capture the shared_ptr, keeping the object alive even if the caller drops the
  // returned one.
  server.route(
      "GET", "/updates/check/*/*/*", [routes](const Request&) { return routes->check(); }, false);
  server.route(
      "GET", "/releases/*", [routes](const Request& r) { return routes->file(r.params[0]); }, false);
  return routes;
}

void UpdateRoutes::set_check(Reply reply) {
  std::lock_guard lock(mutex_);
  check_ = std::move(reply);
}

void UpdateRoutes::set_file(const std::string& name, Reply reply) {
  std::lock_guard lock(mutex_);
  // A repeated name replaces the earlier reply.
  files_[name] = std::move(reply);
}

std::string UpdateRoutes::file_url(const TestServer& server, const std::string& name) {
  return server.base_url() + "/releases/" + name;
}

Reply UpdateRoutes::check() const {
  std::lock_guard lock(mutex_);
  return check_;
}

Reply UpdateRoutes::file(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = files_.find(name);
  return found != files_.end() ? found->second : Reply::error(404, "not_found", "no such release file");
}

}  // namespace qm::testserver
