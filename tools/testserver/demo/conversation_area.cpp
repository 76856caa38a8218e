/*
 * Registers the routes of the four conversation areas, in order: channels, messages, search, then
 * uploads.
 */
#include "testserver/demo/areas.hpp"
#include "testserver/demo/conversation.hpp"

namespace qm::testserver::demo {

void add_conversation_routes(Demo& demo) {
  add_channel_routes(demo);
  add_message_routes(demo);
  add_search_routes(demo);
  add_upload_routes(demo);
}

}  // namespace qm::testserver::demo
