#pragma once
// The peer-to-peer signalling messages that travel through the gateway while a shared file
// is requested, connected and moved: one union tagged by "type".

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "model/enums.hpp"
#include "model/pending.hpp"
#include "wire/tagged.hpp"

namespace qm::model {

using wire::Uuid;

// The variants with fields; their names are those of the variants.
namespace signal {

struct Request {
  Uuid offer_id;
  static constexpr std::string_view wire_name = "Request";
  static auto wire_fields() { return std::tuple{wire::field("offer_id", &Request::offer_id)}; }
  bool operator==(const Request&) const = default;
};

// A session description of the direct connection: offer and answer have the same form.
template <wire::FixedName Name>
struct Description {
  std::string sdp;
  static constexpr std::string_view wire_name = Name.view();
  static auto wire_fields() { return std::tuple{wire::field("sdp", &Description::sdp)}; }
  bool operator==(const Description&) const = default;
};
using Offer = Description<"Offer">;
using Answer = Description<"Answer">;

struct Candidate {
  std::string candidate;
  std::optional<std::string> sdp_mid;
  std::optional<std::uint16_t> sdp_mline_index;
  static constexpr std::string_view wire_name = "Candidate";
  static auto wire_fields() {
    using wire::field;
    return std::tuple{field("candidate", &Candidate::candidate), field("sdp_mid", &Candidate::sdp_mid),
                      field("sdp_mline_index", &Candidate::sdp_mline_index)};
  }
  bool operator==(const Candidate&) const = default;
};

struct Reject {
  RejectReason reason{};
  static constexpr std::string_view wire_name = "Reject";
  static auto wire_fields() { return std::tuple{wire::field("reason", &Reject::reason)}; }
  bool operator==(const Reject&) const = default;
};

struct CloudRequest {
  Uuid offer_id;
  static constexpr std::string_view wire_name = "CloudRequest";
  static auto wire_fields() { return std::tuple{wire::field("offer_id", &CloudRequest::offer_id)}; }
  bool operator==(const CloudRequest&) const = default;
};

struct CloudProgress {
  std::uint64_t bytes = 0;
  static constexpr std::string_view wire_name = "CloudProgress";
  static auto wire_fields() { return std::tuple{wire::field("bytes", &CloudProgress::bytes)}; }
  bool operator==(const CloudProgress&) const = default;
};

struct CloudReady {
  pending::Attachment attachment;
  static constexpr std::string_view wire_name = "CloudReady";
  static auto wire_fields() { return std::tuple{wire::field("attachment", &CloudReady::attachment)}; }
  bool operator==(const CloudReady&) const = default;
};

struct CloudFailed {
  std::string message;
  static constexpr std::string_view wire_name = "CloudFailed";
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
  using Cancel = wire::Unit<"Cancel">;
  using Relay = wire::Unit<"Relay">;
  using CloudRequest = signal::CloudRequest;
  using CloudProgress = signal::CloudProgress;
  using CloudReady = signal::CloudReady;
  using CloudFailed = signal::CloudFailed;

  static constexpr std::string_view wire_name = "RtcSignal";
  static constexpr std::string_view wire_tag = "type";
  using wire_cases = wire::Cases<wire::Case<"request", Request>, wire::Case<"offer", Offer>,
                                 wire::Case<"answer", Answer>, wire::Case<"candidate", Candidate>,
                                 wire::Case<"reject", Reject>, wire::Case<"cancel", Cancel>,
                                 wire::Case<"relay", Relay>, wire::Case<"cloud_request", CloudRequest>,
                                 wire::Case<"cloud_progress", CloudProgress>,
                                 wire::Case<"cloud_ready", CloudReady>, wire::Case<"cloud_failed", CloudFailed>>;
  wire_cases::variant value;

  bool operator==(const RtcSignal&) const = default;
};

}  // namespace qm::model
