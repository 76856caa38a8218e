// The voice room commands: join and leave the media room, the microphone, deafen, a peer's
// volume, the media settings applied live, the videos the page shows, the user's own camera and
// screen shared, and the devices to choose from. The room itself is the shell's media owner.

#include "commands/args.hpp"
#include "commands/table.hpp"

namespace qm::desktop::commands {

namespace {

// The page's capture settings: the chosen devices and the microphone's sound processing.
struct Capture {
  std::string audioinput, videoinput, audiooutput;
  bool noise_suppression = true, echo_cancellation = true, auto_gain_control = true;
  static constexpr std::string_view wire_name = "CaptureOptions";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("audioinput", &Capture::audioinput),
                      field("videoinput", &Capture::videoinput),
                      field("audiooutput", &Capture::audiooutput),
                      field("noiseSuppression", &Capture::noise_suppression),
                      field("echoCancellation", &Capture::echo_cancellation),
                      field("autoGainControl", &Capture::auto_gain_control)};
  }
};

media_room::CaptureChoice choice_of(const Capture& c) {
  return {.microphone = c.audioinput,
          .camera = c.videoinput,
          .output = c.audiooutput,
          .processing = {c.noise_suppression, c.echo_cancellation, c.auto_gain_control}};
}

CommandError media_error(std::string message) { return {"media", std::move(message)}; }

template <class T>
Outcome answered(const std::expected<T, std::string>& r) {
  if (!r) return rejected(media_error(r.error()));
  if constexpr (std::is_void_v<T>)
    return resolved_null();
  else
    return resolved(*r);
}

}  // namespace

runtime::Task<Outcome> media_join(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::string, Capture, bool>(inv, "url", "token", "capture", "muted");
  if (!args) co_return rejected_text(args.error());
  // A room belongs to a signed-in user: signing out leaves it. A sign-in still under way may
  // take long: the join takes its place first and lets what the page asks next go ahead
  // meanwhile; a leave (or another join) sent during the wait calls this one off.
  auto place = ctx.state.media().place_join();
  inv.turn.release();
  if (auto client = co_await current_client(ctx.state); !client) co_return rejected(client.error());
  auto& [url, token, capture, muted] = *args;
  media_room::JoinRequest request{.url = url,
                                  .token = token,
                                  .microphone = capture.audioinput,
                                  .camera = capture.videoinput,
                                  .output = capture.audiooutput,
                                  .processing = choice_of(capture).processing,
                                  .muted = muted,
                                  .base_folder = ctx.state.session_settings().base_folder};
  auto joining = ctx.state.media().join(ctx.rt, std::move(request), place);
  co_return answered(co_await std::move(joining));
}

runtime::Task<Outcome> media_leave(Context& ctx, Invocation&) {
  co_await ctx.state.media().leave();
  co_return resolved_null();
}

runtime::Task<Outcome> media_microphone(Context& ctx, Invocation& inv) {
  auto on = Args(inv).required<bool>("on");
  if (!on) co_return rejected_text(on.error());
  co_return answered(co_await ctx.state.media().set_microphone(*on));
}

runtime::Task<Outcome> media_deafen(Context& ctx, Invocation& inv) {
  auto deafened = Args(inv).required<bool>("deafened");
  if (!deafened) co_return rejected_text(deafened.error());
  co_return answered(co_await ctx.state.media().set_deafened(*deafened));
}

runtime::Task<Outcome> media_volume(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, double>(inv, "identity", "volume");
  if (!args) co_return rejected_text(args.error());
  auto& [identity, volume] = *args;
  co_return answered(ctx.state.media().set_volume(identity, volume));
}

runtime::Task<Outcome> media_capture(Context& ctx, Invocation& inv) {
  auto capture = Args(inv).required<Capture>("capture");
  if (!capture) co_return rejected_text(capture.error());
  // once the change has its place, what the page asks next does not wait for a device to open
  auto setting = ctx.state.media().set_capture(choice_of(*capture), [turn = inv.turn] { turn.release(); });
  co_return answered(co_await std::move(setting));
}

// Answered at once when nothing of the room is under way: a tile put up again leaves its video
// and watches it again at once.
Outcome media_video(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, std::string, bool>(inv, "identity", "source", "on");
  if (!args) return rejected_text(args.error());
  auto& [identity, source, on] = *args;
  return answered(ctx.state.media().watch_video(identity, source, on));
}

runtime::Task<Outcome> media_share(Context& ctx, Invocation& inv) {
  auto args = read_args<std::string, bool>(inv, "source", "on");
  if (!args) co_return rejected_text(args.error());
  auto& [source, on] = *args;
  // once the share has its place, what the page asks next goes ahead of the user's pick of a
  // screen, which may take minutes (a leave calls the pick off)
  auto sharing = ctx.state.media().share_video(source, on, [turn = inv.turn] { turn.release(); });
  co_return answered(co_await std::move(sharing));
}

runtime::Task<Outcome> media_devices(Context& ctx, Invocation&) {
  co_return resolved(co_await ctx.rt.blocking(&media_room::list_media_devices));
}

}  // namespace qm::desktop::commands
