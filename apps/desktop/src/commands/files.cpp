// The commands of downloads and transfers: starting a download, cancelling any transfer, and
// showing or opening a finished download.

#include "commands/args.hpp"
#include "commands/table.hpp"
#include "files/download.hpp"

namespace qm::desktop::commands {

namespace {

constexpr std::string_view kFileMissing = "파일을 찾을 수 없습니다 (이동되었거나 삭제됨)";

// The saved path of a finished download, or the "file_missing" error.
std::expected<std::filesystem::path, CommandError> downloaded_path(Context& ctx, const wire::Uuid& id) {
  auto path = ctx.state.files().transfers.completed_path(id);
  if (!path) return std::unexpected(CommandError{"file_missing", std::string(kFileMissing)});
  return *path;
}

using Opener = std::expected<void, std::string> (files::FileShell::*)(const std::filesystem::path&);

runtime::Task<Outcome> with_download(Context& ctx, Invocation& inv, Opener opener, std::string_view failure) {
  auto id = Args(inv).required<wire::Uuid>("transferId");
  if (!id) co_return rejected_text(id.error());
  auto path = downloaded_path(ctx, *id);
  if (!path) co_return rejected(path.error());
  if (!ctx.file_shell) co_return rejected(CommandError::file(std::string(failure) + "no desktop"));
  auto done = co_await ctx.rt.blocking([shell = ctx.file_shell, opener, p = *path] { return (shell->*opener)(p); });
  if (!done) co_return rejected(CommandError::file(std::string(failure) + done.error()));
  co_return resolved_null();
}

}  // namespace

runtime::Task<Outcome> download_attachment(Context& ctx, Invocation& inv) {
  auto args = read_args<model::Attachment, std::optional<bool>, std::optional<wire::Uuid>>(inv, "attachment",
                                                                                             "library", "noticeId");
  if (!args) co_return rejected_text(args.error());
  auto& [attachment, library, notice] = *args;
  auto client = co_await current_client(ctx.state);
  if (!client) co_return rejected(client.error());
  auto where = files::AttachmentRef::choose(attachment.id, library.value_or(false), notice);
  auto id = files::start_download(ctx.rt, ctx.state.files(), ctx.state.sinks(), std::move(*client),
                                  std::move(attachment), where);
  if (!id) co_return rejected(CommandError::file(std::move(id.error())));
  co_return resolved(id->to_string());
}

runtime::Task<Outcome> cancel_transfer(Context& ctx, Invocation& inv) {
  auto id = Args(inv).required<wire::Uuid>("transferId");
  if (!id) co_return rejected_text(id.error());
  // A transfer the table holds without work (a peer-to-peer one) is the share hub's to stop,
  // once a session has one.
  ctx.state.files().transfers.cancel(*id);
  co_return resolved_null();
}

runtime::Task<Outcome> reveal_download(Context& ctx, Invocation& inv) {
  return with_download(ctx, inv, &files::FileShell::reveal, "폴더를 열 수 없습니다: ");
}

runtime::Task<Outcome> open_download(Context& ctx, Invocation& inv) {
  return with_download(ctx, inv, &files::FileShell::open, "파일을 열 수 없습니다: ");
}

}  // namespace qm::desktop::commands
