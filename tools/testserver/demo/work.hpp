#pragma once
// What the demo's work and assistant areas (areas.hpp) share with each other and with the
// conversation: a user's activity entries, reading an attachment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testserver/demo/demo.hpp"
#include "wire/base64.hpp"

namespace qm::testserver::demo {

// An entry of a user's activity (a mention, a reply in a followed thread, a reaction), sent to
// that user's connections with the new unseen count. `item` holds kind, actor_id, channel_id,
// message_id and optionally thread_id and emoji; id and created_at are added.
void record_activity(Demo& demo, const std::string& user, Value item);
// Sends the new unseen count to each member of `channel` in whose activity the stored message
// `m` makes an entry (a mention of them, a reply in a thread they started or follow).
void message_activity(Demo& demo, std::string_view channel, const Value& m);

// The stored bytes of a message's attachment; none when there is no such file.
std::optional<std::string> attachment_bytes(Demo& demo, std::string_view attachment);

// ---- small readers shared by the areas ----------------------------------------------------

// A whole number, as the reader holds it (unsigned or negative).
std::optional<std::int64_t> integer(const Value* v);
using wire::decode_base64;

}  // namespace qm::testserver::demo
