#include "app/drop_target.hpp"

#include "wire/json.hpp"

namespace qm::desktop::app {

void DropTarget::set_over(bool over) {
  if (over == over_) return;
  over_ = over;
  emit_("files://drag", over ? "true" : "false");
}

void DropTarget::dropped(const std::vector<std::filesystem::path>& paths) {
  auto registered = picked_.register_paths(paths);
  // The window has usually told the leave already; the page hears "false" once.
  set_over(false);
  if (!registered.empty()) emit_("files://dropped", wire::to_json(registered));
}

}  // namespace qm::desktop::app
