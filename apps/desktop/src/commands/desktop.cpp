// The commands of the desktop itself: the unread badge, desktop notifications and the build's
// information.

#include "commands/args.hpp"
#include "commands/table.hpp"
#include "context/app_context.hpp"
#include "context/build_info.hpp"

namespace qm::desktop::commands {

namespace {

constexpr std::string_view kNotifyFailed = "알림을 요청하지 못했습니다.";
constexpr std::string_view kSettingsFailed =
    "시스템 설정을 열 수 없습니다. 알림 설정에서 Vantrel Vedov를 확인해 주세요.";
constexpr std::string_view kTestBody = "테스트 알림입니다. 이 PC에서 알림을 받을 수 있습니다.";

// The reply of notification_status, with the JSON keys taken from wire_fields:
// {"platform":"linux","permission":"unknown"} when no desktop runs.
struct NotificationStatus {
  std::string platform;
  std::string permission;
  static constexpr std::string_view wire_name = "NotificationStatus";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("platform", &NotificationStatus::platform),
                      field("permission", &NotificationStatus::permission)};
  }
};

// The desktop call on the blocking pool, so that no worker waits on D-Bus or the window.
template <class F>
runtime::Task<std::invoke_result_t<F, shell::Desktop&>> on_desktop(Context& ctx, F fn) {
  // ctx.desktop is dereferenced without a check here, so each caller tests it first. The job holds
  // ctx by reference, so ctx must outlive it; fn is copied in.
  co_return co_await ctx.rt.blocking([&ctx, fn] { return fn(*ctx.desktop); });
}

}  // namespace

runtime::Task<Outcome> set_tray_unread(Context& ctx, Invocation& inv) {
  auto count = Args(inv).required<std::uint32_t>("count");
  if (!count) co_return rejected_text(count.error());
  // Tested after the argument, so an unreadable count is reported as such even where no desktop
  // runs.
  if (!ctx.desktop) co_return rejected_text("main window unavailable");
  auto r = co_await on_desktop(ctx, [n = *count](shell::Desktop& d) { return d.set_tray_unread(n); });
  co_return r ? resolved_null() : rejected_text(r.error());
}

runtime::Task<Outcome> notification_status(Context& ctx, Invocation& inv) {
  // The permission is only read, never asked for: `request` changes nothing.
  if (auto request = Args(inv).optional<bool>("request"); !request) co_return rejected_text(request.error());
  // Stays the answer when there is no desktop to ask.
  std::string permission = "unknown";
  // The lambda returns a std::string, so the result owns its text when it comes back from the pool
  // thread.
  if (ctx.desktop)
    permission = co_await on_desktop(ctx, [](shell::Desktop& d) { return std::string(d.notification_permission()); });
  co_return resolved(NotificationStatus{"linux", permission});
}

runtime::Task<Outcome> test_notification(Context& ctx, Invocation&) {
  // The && short-circuits: without a desktop nothing is awaited, shown stays false, and the caller
  // gets the same text as when the desktop refuses.
  bool shown = ctx.desktop && co_await on_desktop(ctx, [](shell::Desktop& d) {
                 return d.show_notification(std::string(context::kProductName), std::string(kTestBody), true);
               });
  co_return shown ? resolved_null() : rejected_text(kNotifyFailed);
}

runtime::Task<Outcome> open_notification_settings(Context& ctx, Invocation&) {
  bool opened =
      ctx.desktop && co_await on_desktop(ctx, [](shell::Desktop& d) { return d.open_notification_settings(); });
  co_return opened ? resolved_null() : rejected_text(kSettingsFailed);
}

// Returns a plain Outcome, the shape of CommandEntry::now, so it has no way to await and must stay
// short.
Outcome build_info(Context& ctx, Invocation&) { return resolved(context::build_info(ctx.state.default_server())); }

}  // namespace qm::desktop::commands
