/*
 * Describes the messages two peers exchange about an offered file as one variant, with a record
 * type for each message that carries data and a Unit for the two that carry none. Each record
 * gives its fields to the wire layer through wire_fields() and its name through wire_name.
 * RtcSignal ties them together: its "type" tag takes its text from wire_variants, which lists the
 * names in the order of the variant's alternatives. A new message therefore needs its type and its
 * name at the same position in both lists.
 */
#pragma once
// The peer-to-peer signalling messages that travel through the gateway while a shared file
// is requested, connected and moved: one union tagged by "type".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "model/attachment.hpp"
#include "model/enums.hpp"
#include "wire/union.hpp"
#include "wire/variants.hpp"

namespace qm::model {

using wire::Uuid;

// The variants with fields, named as struct variants of the union in messages.
namespace signal {

struct Request {
  Uuid offer_id;
  static constexpr std::string_view wire_name = "variant RtcSignal::Request";
  static auto wire_fields() { return std::tuple{wire::field("offer_id", &Request::offer_id)}; }
  bool operator==(const Request&) const = default;
};

// A session description of the direct connection: offer and answer have the same form.
template <wire::FixedName Name>
struct Description {
  // The name is a template argument so that Offer and Answer become two distinct types; as one
  // type they could not be told apart in the variant by type.
  std::string sdp;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field("sdp", &Description::sdp)}; }
  bool operator==(const Description&) const = default;
};
using Offer = Description<"variant RtcSignal::Offer">;
using Answer = Description<"variant RtcSignal::Answer">;

struct Candidate {
  std::string candidate;
  // Both positions are optional, and an absent one stays distinct from an empty sdp_mid or from
  // index 0.
  std::optional<std::string> sdp_mid;
  std::optional<std::uint16_t> sdp_mline_index;
  static constexpr std::string_view wire_name = "variant RtcSignal::Candidate";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("candidate", &Candidate::candidate), field("sdp_mid", &Candidate::sdp_mid),
                      field("sdp_mline_index", &Candidate::sdp_mline_index)};
  }
  bool operator==(const Candidate&) const = default;
};

struct Reject {
  // The braces give the enum its zero value; without them a default-made Reject would hold an
  // indeterminate reason.
  RejectReason reason{};
  static constexpr std::string_view wire_name = "variant RtcSignal::Reject";
  static auto wire_fields() { return std::tuple{wire::field("reason", &Reject::reason)}; }
  bool operator==(const Reject&) const = default;
};

// Has the same single field as Request, but is a type of its own, so the variant's alternative
// alone tells which of the two was meant.
struct CloudRequest {
  Uuid offer_id;
  static constexpr std::string_view wire_name = "variant RtcSignal::CloudRequest";
  static auto wire_fields() { return std::tuple{wire::field("offer_id", &CloudRequest::offer_id)}; }
  bool operator==(const CloudRequest&) const = default;
};

struct CloudProgress {
  std::uint64_t bytes = 0;
  static constexpr std::string_view wire_name = "variant RtcSignal::CloudProgress";
  static auto wire_fields() { return std::tuple{wire::field("bytes", &CloudProgress::bytes)}; }
  bool operator==(const CloudProgress&) const = default;
};

struct CloudReady {
  // Carries the whole attachment record rather than just an id, so its wire form follows that of
  // Attachment.
  Attachment attachment;
  static constexpr std::string_view wire_name = "variant RtcSignal::CloudReady";
  static auto wire_fields() { return std::tuple{wire::field("attachment", &CloudReady::attachment)}; }
  bool operator==(const CloudReady&) const = default;
};

struct CloudFailed {
  std::string message;
  static constexpr std::string_view wire_name = "variant RtcSignal::CloudFailed";
  static auto wire_fields() { return std::tuple{wire::field("message", &CloudFailed::message)}; }
  bool operator==(const CloudFailed&) const = default;
};

}  // namespace signal

struct RtcSignal {
  using Request = signal::Request;
  using Offer = signal::Offer;
  using Answer = signal::Answer;
  using Candidate = signal::Candidate;
  using Reject = signal::Reject;
  using Cancel = wire::Unit<"variant RtcSignal::Cancel">;
  using Relay = wire::Unit<"variant RtcSignal::Relay">;
  using CloudRequest = signal::CloudRequest;
  using CloudProgress = signal::CloudProgress;
  using CloudReady = signal::CloudReady;
  using CloudFailed = signal::CloudFailed;

  // A default-made RtcSignal holds the first alternative, a Request with a default offer id, so
  // reordering the list also changes that default.
  std::variant<Request, Offer, Answer, Candidate, Reject, Cancel, Relay, CloudRequest, CloudProgress, CloudReady,
               CloudFailed>
      value;

  static constexpr std::string_view wire_name = "RtcSignal";
  static constexpr std::string_view wire_tag = "type";
  // Must stay in step with the alternatives above: "cancel" is at index 5, as Cancel is. The
  // array's size is written out, and a shorter list would compile with empty names at its end.
  static constexpr std::array<std::string_view, 11> wire_variants{
      "request", "offer",         "answer",         "candidate",   "reject",      "cancel",
      "relay",   "cloud_request", "cloud_progress", "cloud_ready", "cloud_failed"};
  bool operator==(const RtcSignal&) const = default;
};

}  // namespace qm::model
