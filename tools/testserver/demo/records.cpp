/*
 * Looks up members and builds new messages from them: message_record asks display_name for the
 * author's name, which in turn reads the member record. Nothing here writes to the store, so a
 * caller who wants the message kept has to save it.
 */
#include "testserver/demo/records.hpp"

namespace qm::testserver::demo {

std::optional<Value> member_record(const Demo& demo, std::string_view user) { return demo.store.get("members", user); }

std::string display_name(const Demo& demo, std::string_view user) {
  auto m = member_record(demo, user);
  const Value* u = m ? member(*m, "user") : nullptr;
  return u ? text(*u, "display_name") : std::string();
}

Value message_record(const Demo& demo, std::string_view channel, std::string_view user, std::string content) {
  // The name is copied into the message, so a later rename does not alter this copy.
  Value author = parse_json(R"({"webhook_id":null,"avatar_url":null,"is_bot":false})");
  set(author, "user_id", std::string(user));
  set(author, "name", display_name(demo, user));
  Value m = parse_json(
      R"({"embeds":[],"mentions":[],"mention_everyone":false,"reply_to":null,"attachments":[],"p2p_files":[],)"
      R"("edited_at":null,"thread_id":null,"also_in_channel":false,"thread":null,"reactions":[],"mention_here":false,)"
      R"("buttons":[],"command":null,"deleted":null,"reply_preview":null,"forwarded_from":null,"chat_tool":null})");
  set(m, "id", new_id());
  set(m, "channel_id", std::string(channel));
  set(m, "author", std::move(author));
  set(m, "content", std::move(content));
  set(m, "created_at", now());
  return m;
}

}  // namespace qm::testserver::demo
