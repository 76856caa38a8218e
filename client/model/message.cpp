#include "model/message.hpp"

#include "model/read_state.hpp"
#include "model/shares.hpp"
#include "model/types.hpp"

namespace qm::model {

std::span<const WireType> message_wire_types() {
  static const WireType types[] = {
      wire_type<Message>("Message"),
      wire_type<MessageAuthor>("MessageAuthor"),
      wire_type<ForwardedFrom>("ForwardedFrom"),
      wire_type<MessageDeletion>("MessageDeletion"),
      wire_type<Embed>("Embed"),
      wire_type<EmbedField>("EmbedField"),
      wire_type<Attachment>("Attachment"),
      wire_type<AttachmentRetention>("AttachmentRetention"),
      wire_type<P2pFile>("P2pFile"),
      wire_type<SharedFile>("SharedFile"),
      wire_type<UploadTarget>("UploadTarget"),
      wire_type<Reaction>("Reaction"),
      wire_type<Button>("Button"),
      wire_type<CommandInvocation>("CommandInvocation"),
      wire_type<ReplyPreview>("ReplyPreview"),
      wire_type<ThreadSummary>("ThreadSummary"),
      wire_type<ReadState>("ReadState"),
      wire_type<SavedItem>("SavedItem"),
      wire_type<ScheduledMessage>("ScheduledMessage"),
      wire_type<ChatTool>("ChatTool"),
  };
  return types;
}

}  // namespace qm::model
