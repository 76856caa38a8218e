#pragma once
// The update server's routes (plain HTTPS, not sealed): the check at
// "/updates/check/<target>/<arch>/<version>" and release files under "/releases/<name>". What
// they answer is set by the test and may change between requests.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "testserver/test_server.hpp"

namespace qm::testserver {

class UpdateRoutes {
 public:
  // Adds the routes to `server`; they answer 404 until told otherwise.
  static std::shared_ptr<UpdateRoutes> add_to(TestServer& server);

  // The check's reply: a manifest (status 200), 204 for no update, or an error status.
  void set_check(Reply reply);
  // The file served at "/releases/<name>", with its framing.
  void set_file(const std::string& name, Reply reply);
  // "<base>/releases/<name>"
  static std::string file_url(const TestServer& server, const std::string& name);

 private:
  Reply check() const;
  Reply file(const std::string& name) const;

  mutable std::mutex mutex_;
  Reply check_ = Reply::error(404, "not_found", "no release");
  std::map<std::string, Reply> files_;
};

}  // namespace qm::testserver
