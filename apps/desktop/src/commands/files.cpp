// The file commands: downloads and transfers, picked and pasted files and their previews,
// uploads of picked files, and document previews.

#include "commands/args.hpp"
#include "commands/table.hpp"
#include "files/download.hpp"
#include "files/fetch.hpp"
#include "files/org_export.hpp"
#include "files/upload.hpp"
#include "wire/text.hpp"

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

// Shared body of reveal_download and open_download, which differ only in the FileShell member
// passed as `opener` and in the error prefix. The id is resolved to a path first, so a missing
// file answers "file_missing" even when there is no desktop shell. `failure` is a view read again
// after the co_await, so callers must pass text that outlives the task, as the two literals do.
runtime::Task<Outcome> with_download(Context& ctx, Invocation& inv, Opener opener, std::string_view failure) {
  auto id = Args(inv).required<wire::Uuid>("transferId");
  if (!id) co_return rejected_text(id.error());
  auto path = downloaded_path(ctx, *id);
  if (!path) co_return rejected(path.error());
  if (!ctx.file_shell) co_return rejected(CommandError::file(std::string(failure) + "no desktop"));
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  auto call = [shell = ctx.file_shell, opener, p = *path] { return (shell->*opener)(p); };
  auto done = co_await ctx.rt.blocking(std::move(call));
  if (!done) co_return rejected(CommandError::file(std::string(failure) + done.error()));
  co_return resolved_null();
}

// Compares names without regard to case and takes the first match when a header is repeated. The
// pointer refers into inv.headers, so it holds only while `inv` lives and its headers stay
// unchanged; null means the header is absent.
const std::string* raw_header(const Invocation& inv, std::string_view name) {
  for (const auto& [k, v] : inv.headers)
    if (wire::iequals(k, name)) return &v;
  return nullptr;
}

// Copies the id out while the session lock is held and lets the lock go on return. The user may
// therefore sign out before the caller uses the id.
runtime::Task<std::optional<wire::Uuid>> signed_in_user(shell::AppState& state) {
  auto slot = co_await state.lock_session();
  if (!*slot) co_return std::nullopt;
  co_return (*slot)->user_id;
}

}  // namespace

runtime::Task<Outcome> download_attachment(Context& ctx, Invocation& inv) {
  auto args = read_args<model::Attachment, std::optional<bool>, std::optional<wire::Uuid>>(inv, "attachment", "library",
                                                                                           "noticeId");
  if (!args) co_return rejected_text(args.error());
  auto& [attachment, library, notice] = *args;
  auto client = co_await current_client(ctx.state);
  if (!client) co_return rejected(client.error());
  // Chosen before the attachment is moved into start_download, because it reads attachment.id. A
  // missing "library" argument counts as false.
  auto where = files::AttachmentRef::choose(attachment.id, library.value_or(false), notice);
  // Not awaited: the call hands back an id, and that id is the command's answer. An error here
  // means the download did not start.
  auto id = files::start_download(ctx.rt, ctx.state.files(), ctx.state.sinks(), std::move(*client),
                                  std::move(attachment), where);
  if (!id) co_return rejected(CommandError::file(std::move(id.error())));
  co_return resolved(id->to_string());
}

// Answers null whether or not anything was stopped, so cancelling an unknown or already finished
// transfer is no error to the page.
runtime::Task<Outcome> cancel_transfer(Context& ctx, Invocation& inv) {
  auto id = Args(inv).required<wire::Uuid>("transferId");
  if (!id) co_return rejected_text(id.error());
  // A transfer the table holds without work (a peer-to-peer one) is the share hub's to stop.
  if (!ctx.state.files().transfers.cancel(*id)) {
    auto slot = co_await ctx.state.lock_session();
    // The slot is empty when nobody is signed in, and a session may have no hub, so both are
    // tested before the call.
    if (*slot && (*slot)->hub) (*slot)->hub->cancel_transfer(*id);
  }
  co_return resolved_null();
}

runtime::Task<Outcome> reveal_download(Context& ctx, Invocation& inv) {
  return with_download(ctx, inv, &files::FileShell::reveal, "폴더를 열 수 없습니다: ");
}

runtime::Task<Outcome> open_download(Context& ctx, Invocation& inv) {
  return with_download(ctx, inv, &files::FileShell::open, "파일을 열 수 없습니다: ");
}

// Answers with what register_paths returns for the chosen paths. Without a desktop shell the list
// stays empty and is registered all the same, so the page gets a normal answer and not an error.
runtime::Task<Outcome> pick_files(Context& ctx, Invocation&) {
  std::vector<std::filesystem::path> chosen;
  if (ctx.file_shell)
    chosen = co_await ctx.rt.lasting([shell = ctx.file_shell] {
      return shell->pick_files(files::OpenDialog{"보낼 파일 선택", true});
    });
  co_return resolved(ctx.state.files().picked.register_paths(chosen));
}

// Uploads the one picked file behind `token`. The token is looked up before the client, so an
// unknown token is reported ahead of a missing sign-in.
runtime::Task<Outcome> upload_picked(Context& ctx, Invocation& inv) {
  auto args = read_args<wire::Uuid, wire::Uuid>(inv, "channelId", "token");
  if (!args) co_return rejected_text(args.error());
  auto& [channel, token] = *args;
  auto picked = ctx.state.files().get_picked({token});
  if (!picked) co_return rejected(CommandError::file(std::move(picked.error())));
  auto client = co_await current_client(ctx.state);
  if (!client) co_return rejected(client.error());
  auto ids = co_await files::upload_picked_files(ctx.rt, ctx.state.files(), ctx.state.sinks(), std::move(*client),
                                                 channel, std::move(*picked));
  if (!ids) co_return rejected(CommandError::file(std::move(ids.error())));
  // The upload can succeed with no ids, and front() on an empty vector is undefined, so this test
  // must stay ahead of the answer below. One token was asked for, so the first id is the one to
  // return.
  if (ids->empty()) co_return rejected(CommandError::file("업로드한 파일을 찾을 수 없습니다."));
  co_return resolved(ids->front().to_string());
}

runtime::Task<Outcome> forget_files(Context& ctx, Invocation& inv) {
  auto tokens = Args(inv).required<std::vector<wire::Uuid>>("tokens");
  if (!tokens) co_return rejected_text(tokens.error());
  ctx.state.files().forget_picked(*tokens);
  co_return resolved_null();
}

runtime::Task<Outcome> preview_picked(Context& ctx, Invocation& inv) {
  auto token = Args(inv).required<wire::Uuid>("token");
  if (!token) co_return rejected_text(token.error());
  auto picked = ctx.state.files().get_picked({*token});
  if (!picked) co_return rejected_text(picked.error());
  // The file entry is copied into the closure, so the read on the blocking pool does not depend on
  // `picked`.
  auto read = [file = picked->front()] { return files::preview_picked_file(file); };
  auto bytes = co_await ctx.rt.blocking(std::move(read));
  if (!bytes) co_return rejected_text(bytes.error());
  co_return resolved_bytes(std::move(*bytes));
}

// Picks the attachment's API path by the same choice as download_attachment, but fetches the
// content into memory under kPreviewLimit and answers with raw bytes instead of a transfer id.
runtime::Task<Outcome> preview_document(Context& ctx, Invocation& inv) {
  auto args =
      read_args<wire::Uuid, std::optional<bool>, std::optional<wire::Uuid>>(inv, "attachmentId", "library", "noticeId");
  if (!args) co_return rejected_text(args.error());
  auto& [id, library, notice] = *args;
  auto client = co_await current_client(ctx.state);
  if (!client) co_return rejected(client.error());
  std::string path = files::AttachmentRef::choose(id, library.value_or(false), notice).api_path();
  // `client` and `path` may be captured by reference because they live in this coroutine's frame,
  // which stays suspended here until the fetch is done.
  auto fetched =
      co_await ctx.rt.lasting([&client, &path] { return files::fetch_limited(*client, path, files::kPreviewLimit); });
  if (!fetched) co_return rejected(CommandError::from_client_error(fetched.error()));
  co_return resolved_bytes(std::move(fetched->bytes));
}

// Opens a paste and answers with its token, which append_paste then expects in the "x-token"
// header. The sign-in is checked before the cache folder because the paste folder is derived from
// both the folder and the user's id.
runtime::Task<Outcome> begin_paste(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::uint64_t, std::string>(inv, "name", "size", "contentType");
  if (!args) co_return rejected_text(args.error());
  auto user = co_await signed_in_user(ctx.state);
  if (!user) co_return rejected_text("로그인이 필요합니다.");
  auto cache = ctx.state.files().cache_folder();
  if (!cache) co_return rejected_text(files::kPasteStorage);
  auto& [name, size, type] = *args;
  // The `folder` capture is computed here, when the closure is made; only pastes.begin runs on the
  // blocking pool. The other names are references into this frame, which outlives the job.
  auto create = [&, folder = files::paste_folder(*cache, *user)] {
    return ctx.state.files().pastes.begin(folder, name, size, type);
  };
  auto token = co_await ctx.rt.blocking(std::move(create));
  if (!token) co_return rejected_text(token.error());
  co_return resolved(token->to_string());
}

// Takes one chunk as the raw request body, with its token and offset in headers since there is no
// JSON argument object. Every malformed request gets the same kPasteUnreadable text; only a
// failure of the append itself brings its own.
runtime::Task<Outcome> append_paste(Context& ctx, Invocation& inv) {
  const std::string* token_text = raw_header(inv, "x-token");
  const std::string* offset_text = raw_header(inv, "x-offset");
  wire::Uuid token;
  std::optional<std::uint64_t> offset;
  // The order of the tests matters: the pointers are checked before they are dereferenced, and
  // `offset` is assigned in the last one. Past this block the body, both headers and the offset
  // are all present. A body that is present but empty still passes.
  if (!inv.body || !token_text || !offset_text || !api::valid_header_value(*token_text) ||
      !(offset = files::parse_offset(*offset_text)))
    co_return rejected_text(files::kPasteUnreadable);
  auto parsed = wire::Uuid::parse(*token_text);
  if (!parsed) co_return rejected_text(files::kPasteUnreadable);
  token = *parsed;
  auto done = co_await ctx.rt.blocking([&] { return ctx.state.files().pastes.append(token, *offset, *inv.body); });
  if (!done) co_return rejected_text(done.error());
  co_return resolved_null();
}

// Resolves true once the file is written and false when the user cancels the dialog, so a cancel
// is not an error. Every other ending is a rejection with a plain text.
runtime::Task<Outcome> save_org_export(Context& ctx, Invocation& inv) {
  auto args =
      read_args<files::ContactFile, std::string, std::optional<std::uint32_t>>(inv, "format", "content", "part");
  if (!args) co_return rejected_text(args.error());
  auto& [format, content, part] = *args;
  // Nothing is shown when the content has no form in the chosen format.
  auto bytes = files::encode_content(format, content);
  if (!bytes) co_return rejected_text(bytes.error());
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, whereas localtime may share one static buffer between
  // threads.
  localtime_r(&now, &local);
  auto f = files::contact_format(format);
  files::SaveDialog dialog{"조직도 연락처 내보내기", files::default_export_name(format, part, local),
                           std::string(f.filter_name), std::string(f.extension)};
  // Starting from SaveFailed makes a missing desktop shell end in the same "cannot open the
  // dialog" rejection as a dialog that failed.
  files::SaveAnswer answer = files::SaveFailed{};
  if (ctx.file_shell)
    answer = co_await ctx.rt.lasting([shell = ctx.file_shell, &dialog] { return shell->save_file(dialog); });
  if (std::holds_alternative<files::SaveCancelled>(answer)) co_return resolved(false);
  if (std::holds_alternative<files::SaveFailed>(answer)) co_return rejected_text("저장 창을 열 수 없습니다.");
  // Cancelled and failed are already handled, so null here means any remaining kind of answer, one
  // that carries no path to write to.
  const auto* chosen = std::get_if<files::SaveChosen>(&answer);
  if (!chosen) co_return rejected_text("이 위치에는 저장할 수 없습니다.");
  // Checked after the dialog because the user can change the suggested name there. An empty text
  // means the extension suits the format.
  if (auto problem = files::extension_problem(format, chosen->path); !problem.empty()) co_return rejected_text(problem);
  auto written = co_await ctx.rt.blocking([&] { return files::write_replacing(chosen->path, *bytes); });
  if (!written) co_return rejected_text(written.error());
  co_return resolved(true);
}

}  // namespace qm::desktop::commands
