#pragma once
// What the conversation areas share: channels and who is in them, read marks, and posting a
// message (from a request, a scheduled message coming due, or the second member).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testserver/demo/demo.hpp"

namespace qm::testserver::demo {

std::optional<Value> find_channel(const Demo& demo, std::string_view id);
bool in_channel(const Demo& demo, std::string_view channel, std::string_view user);
// The user ids of a channel's members.
std::vector<std::string> channel_members(const Demo& demo, std::string_view channel);
void join_channel(Demo& demo, std::string_view channel, std::string_view user);
// The channel as `user` sees it: with that user's own settings ("membership"), null when not in it.
Value channel_view(const Demo& demo, Value channel, std::string_view user);
// The channels a user is in, as they see them.
Value channels_of(const Demo& demo, std::string_view user);

// A message stored in `channel`; none when it is not there.
std::optional<Value> find_message(const Demo& demo, std::string_view channel, std::string_view id);

// Posts `body` (content, reply_to, attachment_ids, thread_id, also_in_channel, embeds, buttons)
// by `user` in `channel`: checks it, stores the message, moves the read marks and the thread,
// and sends the events. The stored message, or the reply to refuse with.
std::expected<Value, Reply> post_message(Demo& demo, std::string_view channel, std::string_view user,
                                         const Value& body);
// Posts `content` in the channel of the incoming webhook `hook`, with the webhook as its author.
std::expected<Value, Reply> post_as_webhook(Demo& demo, const Value& hook, std::string content);
// Marks `channel` read by `user` up to `message` (the newest when empty); the read state.
Value mark_read(Demo& demo, std::string_view channel, std::string_view user, std::string_view message = {});
// Sets a message's reaction of `user` (on or off) and tells the channel; false when unknown.
bool set_reaction(Demo& demo, std::string_view channel, std::string_view message, std::string_view user,
                  std::string_view emoji, bool on);

void add_channel_routes(Demo& demo);
void add_message_routes(Demo& demo);
void add_search_routes(Demo& demo);
void add_upload_routes(Demo& demo);

}  // namespace qm::testserver::demo
