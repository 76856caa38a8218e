/*
 * Takes events from the gateway, keeps a small cache of what alerts need, and passes events on to
 * the page. forward_gateway_event() is the way in: under the cache lock it applies the event and
 * then builds an alert from the updated cache, and after unlocking it sends the alert and the page
 * event. The order matters, as a notification carries only ids, and its text comes from a message
 * and a channel cached earlier. Do-not-disturb holds back alerts but not page events.
 */
#include "shell/bridge.hpp"

#include <time.h>

#include <cstring>
#include <type_traits>

namespace qm::desktop::shell {

namespace {

using model::ServerEvent;
using namespace std::chrono;

template <class T>
const T* as(const ServerEvent& e) {
  return std::get_if<T>(&e.value);
}

// "HH:MM" as the offset since midnight; none when it does not read.
std::optional<milliseconds> time_of_day(std::string_view text) {
  // Reads one or two digits and moves `i` past them; no digit, or a value at or over the limit,
  // fails. So "9:05" gives 9 h 5 min, while "24:00" and "12:345" give none.
  auto number = [&](std::size_t& i, unsigned limit) -> std::optional<unsigned> {
    std::size_t start = i;
    unsigned v = 0;
    while (i < text.size() && i - start < 2 && text[i] >= '0' && text[i] <= '9') v = v * 10 + unsigned(text[i++] - '0');
    if (i == start || v >= limit) return std::nullopt;
    return v;
  };
  std::size_t i = 0;
  auto h = number(i, 24);
  if (!h || i >= text.size() || text[i++] != ':') return std::nullopt;
  auto m = number(i, 60);
  if (!m || i != text.size()) return std::nullopt;
  return hours(*h) + minutes(*m);
}

// Empty text is blank too.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

// The first `count` code points of UTF-8 text.
std::string first_code_points(std::string_view s, std::size_t count) {
  // Each round takes a lead byte and then its continuation bytes (10xxxxxx), so the cut never
  // splits a character.
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size() && n < count; ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(s.substr(0, i));
}

// Takes the first thing there is to show: the text, an attachment's name, a shared file's name,
// then the first embed's title or description.
std::string notify_body(const model::Message& m) {
  if (!blank(m.content)) return first_code_points(m.content, 200);
  if (!m.attachments.empty()) return "📎 " + m.attachments.front().filename;
  if (!m.p2p_files.empty()) return "📎 " + m.p2p_files.front().filename;
  if (!m.embeds.empty()) {
    const auto& e = m.embeds.front();
    return e.title ? *e.title : e.description ? *e.description : std::string();
  }
  return {};
}

std::string notify_title(model::NotificationKind reason, const GatewayCache::ChannelInfo& channel,
                         const std::string& author) {
  using model::NotificationKind;
  bool dm = channel.kind == model::ChannelKind::Dm;
  if (reason == NotificationKind::Thread)
    return dm ? "주제 대화 · " + author : "주제 대화 · #" + channel.name + " · " + author;
  if (dm) return author;
  if (reason == NotificationKind::Channel) return "#" + channel.name + " · " + author + " (@channel)";
  return "#" + channel.name + " · " + author;
}

void emit(const Sinks& sinks, const gateway::GatewayEvent& item) {
  auto page = gateway::to_page_event(item);
  sinks.emit(page.name, std::move(page.payload));
}

}  // namespace

std::size_t UuidHash::operator()(const wire::Uuid& id) const {
  // Ids are random or time-ordered: their last eight bytes are random already.
  std::uint64_t v;
  // memcpy reads the number without requiring the bytes to be aligned.
  std::memcpy(&v, id.bytes.data() + 8, sizeof v);
  return std::hash<std::uint64_t>{}(v);
}

Clock system_clock() {
  Clock c;
  c.local_time_of_day = [] {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The fraction of a second is the same in UTC and local time, so it can come from the epoch
    // value.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()) % 1000;
    return hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec) + ms;
  };
  return c;
}

// Ready replaces the user, channels and members outright, so nothing from before a reconnect
// lingers; cached messages are kept.
void apply_event_to_cache(GatewayCache& cache, const ServerEvent& event) {
  if (const auto* ready = as<ServerEvent::Ready>(event)) {
    const auto& snap = ready->value;
    cache.me = snap.me;
    cache.channels.clear();
    for (const auto& c : snap.channels) cache.channels[c.id] = {c.kind, c.name};
    cache.members.clear();
    cache.my_profile.reset();
    for (const auto& m : snap.members) {
      cache.members[m.user.id] = m.user.display_name;
      if (m.user.id == snap.me.user.id) cache.my_profile = m.profile;
    }
  } else if (const auto* created = as<ServerEvent::MessageCreate>(event)) {
    // Drops the oldest message at the limit, so the cache stays bounded.
    if (cache.messages.size() >= GatewayCache::kMessages) cache.messages.pop_front();
    cache.messages.push_back(created->value);
  } else if (const auto* channel = as<ServerEvent::ChannelUpsert>(event)) {
    cache.channels[channel->value.id] = {channel->value.kind, channel->value.name};
  } else if (const auto* removed = as<ServerEvent::ChannelRemove>(event)) {
    cache.channels.erase(removed->id);
  } else if (const auto* member = as<ServerEvent::MemberUpsert>(event)) {
    const auto& m = member->value;
    cache.members[m.user.id] = m.user.display_name;
    if (cache.me && cache.me->user.id == m.user.id) cache.my_profile = m.profile;
  } else if (const auto* me = as<ServerEvent::MeUpdate>(event)) {
    cache.me = me->value;
  }
}

// A running "until" time decides first; once it has passed, the daily schedule still applies.
bool dnd_active(const GatewayCache& cache, const Clock& clock) {
  if (!cache.my_profile) return false;
  const auto& p = *cache.my_profile;
  if (p.dnd_until) {
    auto now = duration_cast<nanoseconds>(clock.utc().time_since_epoch());
    auto until = seconds(p.dnd_until->seconds) + nanoseconds(p.dnd_until->nanos);
    if (now < until) return true;
  }
  if (p.dnd_schedule) {
    auto start = time_of_day(p.dnd_schedule->start), end = time_of_day(p.dnd_schedule->end);
    // A schedule that does not read counts as no do-not-disturb.
    if (!start || !end) return false;
    auto t = clock.local_time_of_day();
    // The start is included and the end is not; equal times give an empty span, never active.
    if (*start <= *end) return *start <= t && t < *end;
    // The span crosses midnight: with 22:00 to 07:00, 23:30 and 06:59 are inside and 07:00 is
    // outside.
    return t >= *start || t < *end;
  }
  return false;
}

// Expects the event to be in the cache already. Only a call ringing for this user and a
// notification can give an alert.
std::optional<Alert> build_alert(const GatewayCache& cache, const ServerEvent& event, const Clock& clock) {
  if (const auto* call = as<ServerEvent::DmCall>(event)) {
    if (call->status != model::CallStatus::Ringing || !cache.me || call->callee_id != cache.me->user.id ||
        dnd_active(cache, clock))
      return std::nullopt;
    auto caller = cache.members.find(call->caller_id);
    std::string name = caller != cache.members.end() ? caller->second : "상대방";
    return Alert{name + "님의 음성 통화 요청", "앱을 열어 통화를 받거나 거절하세요.", false};
  }
  if (const auto* notify = as<ServerEvent::Notify>(event)) {
    if (dnd_active(cache, clock)) return std::nullopt;
    // Searches from the newest, where the message most likely is. One that has left the cache, or
    // never reached it, gives no alert.
    auto message = std::find_if(cache.messages.rbegin(), cache.messages.rend(),
                                [&](const model::Message& m) { return m.id == notify->message_id; });
    if (message == cache.messages.rend()) return std::nullopt;
    auto channel = cache.channels.find(notify->channel_id);
    if (channel == cache.channels.end()) return std::nullopt;
    return Alert{notify_title(notify->reason, channel->second, message->author.name), notify_body(*message), true};
  }
  return std::nullopt;
}

void forward_gateway_event(BridgeContext& ctx, const gateway::GatewayEvent& item) {
  try {
    if (const auto* status = std::get_if<gateway::ConnectionStatus>(&item.value)) {
      // The token is gone for good: the next start must not try it again.
      if (*status == gateway::ConnectionStatus::Unauthorized) (void)ctx.store.clear_stored_session();
      return emit(ctx.sinks, item);
    }
    const auto* event = std::get_if<ServerEvent>(&item.value);
    if (!event) return emit(ctx.sinks, item);
    if (as<ServerEvent::Signal>(*event)) {
      // Peer signalling belongs to the file-sharing engine (server-storage fallback first,
      // then the sharing hub); the page never sees it.
      return;
    }
    if (as<ServerEvent::ClientConfigChanged>(*event)) {
      ctx.config_refresh->wake();
      return emit(ctx.sinks, item);
    }
    if (as<ServerEvent::Ready>(*event)) ctx.idle_refresh->wake();
    std::optional<Alert> alert;
    {
      // Held only for the cache work, so the sinks run without the lock.
      std::lock_guard lock(*ctx.cache_mutex);
      apply_event_to_cache(*ctx.cache, *event);
      alert = build_alert(*ctx.cache, *event, ctx.clock);
    }
    if (alert) ctx.sinks.alert(std::move(alert->title), std::move(alert->body), alert->flash);
    emit(ctx.sinks, item);
  } catch (const std::exception&) {
    // A failing sink (the page gone, an alert refused) never stops the gateway task.
  }
}

}  // namespace qm::desktop::shell
