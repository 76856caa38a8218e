// One GStreamer pipeline holds every peer of every room. A publisher peer's incoming RTP goes
// into a tee per track (header extensions taken off, since their numbers were negotiated with
// the publisher alone); each subscriber of the track has a queue from that tee into its own
// subscriber peer. The server's own tone participants feed their tee from an encoder instead.
//
// webrtcbin's signals and promises arrive on its threads: they post the work back to the
// signalling thread, which alone touches the rooms. The pad of incoming media is linked to its
// tee at once on the streaming thread, since an unlinked pad would stop the stream.

#define GST_USE_UNSTABLE_API
#include "testserver/media/sfu.hpp"

#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "wire/json.hpp"

namespace qm::testserver::media {

namespace {

using livekit::SignalTarget;

// What a trickled candidate is on the wire: the page's RTCIceCandidateInit as JSON.
struct CandidateInit {
  std::string candidate;
  std::optional<std::uint32_t> sdpMLineIndex;
  std::optional<std::string> sdpMid;
  static constexpr std::string_view wire_name = "CandidateInit";
  static auto wire_fields() {
    return std::tuple{wire::field("candidate", &CandidateInit::candidate),
                      wire::field("sdpMLineIndex", &CandidateInit::sdpMLineIndex, wire::Omit::IfNone),
                      wire::field("sdpMid", &CandidateInit::sdpMid, wire::Omit::IfNone)};
  }
};

void note(std::string_view what) { std::cerr << "media: " << what << "\n"; }

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A promise whose reply is handed to `done` on the stack's thread (null when there is none).
void with_promise(GstElement* element, const char* action, gpointer argument,
                  std::function<void(const GstStructure*)> done) {
  auto* fn = new std::function<void(const GstStructure*)>(std::move(done));
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* p, gpointer data) {
        const GstStructure* reply =
            gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(p) : nullptr;
        (*static_cast<std::function<void(const GstStructure*)>*>(data))(reply);
      },
      fn, [](gpointer data) { delete static_cast<std::function<void(const GstStructure*)>*>(data); });
  if (argument)
    g_signal_emit_by_name(element, action, argument, promise);
  else
    g_signal_emit_by_name(element, action, nullptr, promise);
  gst_promise_unref(promise);
}

// The RTP caps a subscriber's transceiver offers for a track: the codec and the sender's SSRC
// (announced in the offer, so that the page routes the packets to this track).
std::string codec_caps(GstCaps* caps) {
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  GstStructure* out = gst_structure_new_empty("application/x-rtp");
  for (const char* key : {"media", "encoding-name", "clock-rate", "payload", "encoding-params", "ssrc"})
    if (const GValue* v = gst_structure_get_value(s, key)) gst_structure_set_value(out, key, v);
  gchar* text = gst_structure_to_string(out);
  std::string result = text;
  g_free(text);
  gst_structure_free(out);
  return result;
}

// Packets that carry sound: a speech encoder with discontinuous transmission sends only a
// comfort-noise packet of a few bytes now and then while its sender is silent.
constexpr guint kVoicedPayload = 12;
// Per speaker check (Sfu::check_speakers, every kSpeakerCheck): this many voiced packets make a
// speaker, twice as many the full level (20 ms packets: 15 in 300 ms while sound goes on).
constexpr unsigned kSpeakingPackets = 5;
constexpr float kFullPackets = 15;
using Voiced = std::atomic<unsigned>;

// Header extensions off each RTP packet on its way into a track's tee, and the voiced packets
// counted.
GstPadProbeReturn into_track(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer) return GST_PAD_PROBE_OK;
  buffer = gst_buffer_make_writable(buffer);
  GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
  if (gst_rtp_buffer_map(buffer, GST_MAP_READWRITE, &rtp)) {
    if (gst_rtp_buffer_get_extension(&rtp)) gst_rtp_buffer_remove_extension_data(&rtp);
    if (gst_rtp_buffer_get_payload_len(&rtp) > kVoicedPayload) ++**static_cast<std::shared_ptr<Voiced>*>(data);
    gst_rtp_buffer_unmap(&rtp);
  }
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  return GST_PAD_PROBE_OK;
}

// Only loopback candidates, without UPnP: the server is for tests on this machine.
void loopback_only(GstElement* webrtc) {
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (!ice) return;
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent) {
    g_object_set(agent, "upnp", FALSE, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    nice_address_set_from_string(&address, "127.0.0.1");
    nice_agent_add_local_address(agent, &address);
    g_object_unref(agent);
  }
  g_object_unref(ice);
}

// mid → the ids on its "a=msid:" line (stream and track), from an offer of the page.
std::map<std::string, std::vector<std::string>> msids(const GstSDPMessage* sdp) {
  std::map<std::string, std::vector<std::string>> out;
  for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
    const GstSDPMedia* m = gst_sdp_message_get_media(sdp, i);
    const gchar* mid = gst_sdp_media_get_attribute_val(m, "mid");
    const gchar* msid = gst_sdp_media_get_attribute_val(m, "msid");
    if (!mid || !msid) continue;
    std::string text = msid;
    auto space = text.find(' ');
    out[mid] = {text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1)};
  }
  return out;
}

// The description a promise of webrtcbin answered with, if any, freed with its last holder (a
// participant gone before it is used drops it unused).
std::shared_ptr<GstWebRTCSessionDescription> description_of(const GstStructure* reply, const char* field) {
  GstWebRTCSessionDescription* desc = nullptr;
  if (reply) gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
  if (!desc) return nullptr;
  return {desc, gst_webrtc_session_description_free};
}

// One entry of a speakers-changed message.
void add_speaker(livekit::SignalResponse& update, const std::string& sid, float level, bool active) {
  auto* s = update.mutable_speakers_changed()->add_speakers();
  s->set_sid(sid);
  s->set_level(level);
  s->set_active(active);
}

}  // namespace

struct Sfu::Impl : std::enable_shared_from_this<Impl> {
  struct Track {
    livekit::TrackInfo info;
    std::string owner;
    GstElement* tee = nullptr;
    std::string caps;
    std::shared_ptr<Voiced> voiced;  // packets with sound since the last speaker check
  };

  // A track's way into a subscriber peer: a queue off the track's tee into a sink pad of the
  // peer. The pad stays while the peer lives (its m-line cannot go); while the track is not
  // subscribed, a probe on the queue's input drops every packet.
  struct Outgoing {
    GstPad* sink = nullptr;
    GstElement* queue = nullptr;
    gulong stopped = 0;  // the dropping probe, 0 while forwarding
  };

  struct Peer {
    GstElement* webrtc = nullptr;
    SignalTarget target = SignalTarget::PUBLISHER;
    std::uint32_t offer_id = 0;  // subscriber: the last offer made; publisher: the last one answered
    bool offering = false, again = false;
    std::map<std::string, Outgoing> outgoing;                      // subscriber: track sid → its branch
    std::vector<std::string> order;                                // subscriber: the track of each m-line, in order
    std::map<std::string, std::vector<std::string>> remote_msids;  // publisher: mid → msid ids
  };

  struct Participant {
    livekit::ParticipantInfo info;
    std::string room;
    Link link;
    Peer publisher, subscriber;
    std::map<std::string, livekit::TrackInfo> pending;  // announced by cid, media not yet come
    std::set<std::string> subscribed;                   // track sids
  };

  // What a stack callback finds its peer by.
  struct Ref {
    std::weak_ptr<Impl> impl;
    std::string sid;
    bool subscriber = false;
  };

  Post post;
  GstElement* pipeline = nullptr;
  std::map<std::string, Participant> participants;
  std::map<std::string, Track> tracks;
  std::mt19937_64 random{std::random_device{}()};
  // room → the participant sids speaking, with their level
  std::map<std::string, std::map<std::string, float>> speaking;

  ~Impl() {
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
  }

  std::string new_id(std::string_view prefix) {
    static constexpr char kDigits[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string id(prefix);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
    for (int i = 0; i < 12; ++i) id += kDigits[pick(random)];
    return id;
  }

  // Runs `fn` on the signalling thread with the peer's participant, if both are still there.
  template <class Fn>
  void later(const Ref& ref, Fn fn) {
    auto self = ref.impl.lock();
    if (!self) return;
    self->post([weak = ref.impl, ref, fn = std::move(fn)]() mutable {
      auto impl = weak.lock();
      if (!impl) return;
      auto it = impl->participants.find(ref.sid);
      if (it == impl->participants.end()) return;
      fn(*impl, it->second, ref.subscriber ? it->second.subscriber : it->second.publisher);
    });
  }

  std::vector<Participant*> room_of(const std::string& room, const std::string& except = {}) {
    std::vector<Participant*> out;
    for (auto& [sid, p] : participants)
      if (p.room == room && sid != except) out.push_back(&p);
    return out;
  }

  livekit::ParticipantInfo info_of(Participant& p) {
    p.info.clear_tracks();
    for (auto& [sid, t] : tracks)
      if (t.owner == p.info.sid()) *p.info.add_tracks() = t.info;
    for (auto& [cid, info] : p.pending) *p.info.add_tracks() = info;
    return p.info;
  }

  // Tells the others in the room what became of `p`.
  void announce(Participant& p) {
    p.info.set_version(p.info.version() + 1);
    livekit::SignalResponse update;
    *update.mutable_update()->add_participants() = info_of(p);
    for (auto* other : room_of(p.room, p.info.sid())) other->link.send(update);
  }

  GstElement* make_peer(Participant& p, bool subscriber) {
    Peer& peer = subscriber ? p.subscriber : p.publisher;
    if (peer.webrtc) return peer.webrtc;
    peer.target = subscriber ? SignalTarget::SUBSCRIBER : SignalTarget::PUBLISHER;
    peer.webrtc = gst_element_factory_make("webrtcbin", nullptr);
    g_object_set(peer.webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    loopback_only(peer.webrtc);
    auto connect = [&](const char* signal, GCallback callback) {
      g_signal_connect_data(
          peer.webrtc, signal, callback, new Ref{weak_from_this(), p.info.sid(), subscriber},
          [](gpointer data, GClosure*) { delete static_cast<Ref*>(data); }, GConnectFlags{});
    };
    connect("on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* candidate, gpointer data) {
              Impl::later_candidate(*static_cast<Ref*>(data), mline, candidate);
            }));
    if (!subscriber)
      connect("pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                Impl::incoming(*static_cast<Ref*>(data), pad);
              }));
    gst_bin_add(GST_BIN(pipeline), peer.webrtc);
    gst_element_sync_state_with_parent(peer.webrtc);
    return peer.webrtc;
  }

  // A track's tee in the pipeline, fed from `source`, and its count of voiced packets.
  std::pair<GstElement*, std::shared_ptr<Voiced>> track_tee(GstPad* source) {
    GstElement* tee = gst_element_factory_make("tee", nullptr);
    g_object_set(tee, "allow-not-linked", TRUE, nullptr);
    gst_bin_add(GST_BIN(pipeline), tee);
    gst_element_sync_state_with_parent(tee);
    auto voiced = std::make_shared<Voiced>(0);
    GstPad* sink = gst_element_get_static_pad(tee, "sink");
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_BUFFER, into_track, new std::shared_ptr<Voiced>(voiced),
                      [](gpointer data) { delete static_cast<std::shared_ptr<Voiced>*>(data); });
    gst_pad_link(source, sink);
    gst_object_unref(sink);
    return {tee, voiced};
  }

  static void later_candidate(const Ref& ref, guint mline, const gchar* candidate) {
    auto self = ref.impl.lock();
    if (!self) return;
    CandidateInit init{.candidate = candidate, .sdpMLineIndex = mline, .sdpMid = std::nullopt};
    self->later(ref, [json = wire::to_json(init)](Impl&, Participant& p, Peer& peer) {
      livekit::SignalResponse response;
      response.mutable_trickle()->set_candidateinit(json);
      response.mutable_trickle()->set_target(peer.target);
      p.link.send(response);
    });
  }

  // A publisher's media arrived: into a tee now, named as a track on the signalling thread.
  static void incoming(const Ref& ref, GstPad* pad) {
    auto self = ref.impl.lock();
    if (!self || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    gchar* mid = nullptr;
    if (transceiver) {
      g_object_get(transceiver, "mid", &mid, nullptr);
      gst_object_unref(transceiver);
    }
    std::string mid_text = mid ? mid : "";
    g_free(mid);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    std::string codec = codec_caps(caps);
    const gchar* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
    bool video = media && std::string_view(media) == "video";
    gst_caps_unref(caps);

    auto [tee, voiced] = self->track_tee(pad);
    self->later(ref, [tee, voiced, codec, video, mid_text](Impl& impl, Participant& p, Peer& peer) {
      impl.arrived(p, peer, tee, voiced, codec, video, mid_text);
    });
  }

  void arrived(Participant& p, Peer& peer, GstElement* tee, std::shared_ptr<Voiced> voiced, const std::string& codec,
               bool video, const std::string& mid) {
    // the announced track this media is: by the ids of its "a=msid:" line, else the one of its kind
    auto match = p.pending.end();
    if (auto ids = peer.remote_msids.find(mid); ids != peer.remote_msids.end())
      for (const auto& id : ids->second)
        if (auto it = p.pending.find(id); it != p.pending.end()) match = it;
    if (match == p.pending.end())
      for (auto it = p.pending.begin(); it != p.pending.end(); ++it)
        if ((it->second.type() == livekit::VIDEO) == video) match = it;
    if (match == p.pending.end()) {
      note("media arrived for no announced track; dropped");
      return;
    }
    livekit::TrackInfo info = match->second;
    p.pending.erase(match);
    info.set_mid(mid);
    publish(p, std::move(info), tee, std::move(voiced), codec);
  }

  void publish(Participant& p, livekit::TrackInfo info, GstElement* tee, std::shared_ptr<Voiced> voiced,
               const std::string& codec) {
    std::string sid = info.sid();
    tracks[sid] = Track{.info = std::move(info), .owner = p.info.sid(), .tee = tee, .caps = codec, .voiced = voiced};
    announce(p);
    for (auto* other : room_of(p.room, p.info.sid()))
      if (other->subscribed.contains(sid)) forward(*other, sid);
  }

  // Sends the track to a subscriber: again where it was stopped, else on a new branch, offered.
  void forward(Participant& p, const std::string& track_sid) {
    if (auto out = p.subscriber.outgoing.find(track_sid); out != p.subscriber.outgoing.end()) {
      set_stopped(out->second, false);
      return;
    }
    auto it = tracks.find(track_sid);
    if (it == tracks.end() || !it->second.tee) return;
    GstElement* webrtc = make_peer(p, true);
    GstCaps* caps = gst_caps_from_string(it->second.caps.c_str());
    GstPadTemplate* templ = gst_element_get_pad_template(webrtc, "sink_%u");
    GstPad* sink = gst_element_request_pad(webrtc, templ, nullptr, caps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (sink) g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (!transceiver) {
      gst_caps_unref(caps);
      note("the subscriber peer refused a track");
      return;
    }
    // the offer is made before any packet has gone through: the codec comes from here
    g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences", caps,
                 nullptr);
    gst_object_unref(transceiver);
    gst_caps_unref(caps);
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    g_object_set(queue, "leaky", 2, "max-size-time", GST_SECOND / 2, nullptr);
    gst_bin_add(GST_BIN(pipeline), queue);
    GstPad* queue_src = gst_element_get_static_pad(queue, "src");
    gst_pad_link(queue_src, sink);
    gst_object_unref(queue_src);
    gst_element_sync_state_with_parent(queue);
    GstPad* branch = gst_element_request_pad_simple(it->second.tee, "src_%u");
    GstPad* queue_sink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(branch, queue_sink);
    gst_object_unref(queue_sink);
    gst_object_unref(branch);
    p.subscriber.outgoing[track_sid] = Outgoing{.sink = sink, .queue = queue};
    p.subscriber.order.push_back(track_sid);
    offer(p);
  }

  static void set_stopped(Outgoing& out, bool stop) {
    if (stop == (out.stopped != 0)) return;
    GstPad* input = gst_element_get_static_pad(out.queue, "sink");
    if (stop) {
      out.stopped = gst_pad_add_probe(
          input, GST_PAD_PROBE_TYPE_BUFFER, [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; },
          nullptr, nullptr);
    } else {
      gst_pad_remove_probe(input, out.stopped);
      out.stopped = 0;
    }
    gst_object_unref(input);
  }

  // The subscriber peer's next offer; one at a time, the next after the answer.
  void offer(Participant& p) {
    Peer& peer = p.subscriber;
    if (peer.offering) {
      peer.again = true;
      return;
    }
    peer.offering = true;
    Ref ref{weak_from_this(), p.info.sid(), true};
    with_promise(peer.webrtc, "create-offer", nullptr, [this, ref](const GstStructure* reply) {
      auto desc = description_of(reply, "offer");
      later(ref, [desc = std::move(desc)](Impl& impl, Participant& p, Peer& peer) {
        if (!desc) {
          note("the subscriber peer made no offer");
          peer.offering = false;
          return;
        }
        g_signal_emit_by_name(peer.webrtc, "set-local-description", desc.get(), nullptr);
        livekit::SignalResponse response;
        auto* sd = response.mutable_offer();
        sd->set_type("offer");
        sd->set_sdp(impl.named_offer(p, desc->sdp));
        sd->set_id(++peer.offer_id);
        p.link.send(response);
      });
    });
  }

  // The offer's text with each sent track named "participant sid|track sid" as the page's
  // library reads it, in place of the stack's own stream names.
  std::string named_offer(Participant& p, const GstSDPMessage* sdp) {
    GstSDPMessage* copy = nullptr;
    gst_sdp_message_copy(sdp, &copy);
    // transceivers are never removed, so the m-lines are in the order the tracks were added
    for (guint mline = 0; mline < p.subscriber.order.size() && mline < gst_sdp_message_medias_len(copy); ++mline) {
      const std::string& track_sid = p.subscriber.order[mline];
      auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(copy, mline));
      for (guint i = gst_sdp_media_attributes_len(media); i-- > 0;) {
        const GstSDPAttribute* a = gst_sdp_media_get_attribute(media, i);
        if (std::string_view(a->key) == "msid" || (std::string_view(a->key) == "ssrc" && a->value &&
                                                   std::string_view(a->value).find(" msid:") != std::string_view::npos))
          gst_sdp_media_remove_attribute(media, i);
      }
      const std::string owner = tracks.contains(track_sid) ? tracks[track_sid].owner : "";
      gst_sdp_media_add_attribute(media, "msid", (owner + "|" + track_sid + " " + track_sid).c_str());
    }
    gchar* text = gst_sdp_message_as_text(copy);
    std::string out = text;
    g_free(text);
    gst_sdp_message_free(copy);
    return out;
  }

  std::expected<void, std::string> on_offer(Participant& p, const livekit::SessionDescription& offer) {
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(offer.sdp().c_str(), &sdp) != GST_SDP_OK || !sdp)
      return std::unexpected("unreadable offer");
    GstElement* webrtc = make_peer(p, false);
    p.publisher.offer_id = offer.id();
    p.publisher.remote_msids = msids(sdp);
    auto* desc = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
    Ref ref{weak_from_this(), p.info.sid(), false};
    std::uint32_t id = offer.id();
    with_promise(webrtc, "set-remote-description", desc, [this, ref, id](const GstStructure*) {
      later(ref, [this, ref, id](Impl&, Participant&, Peer& peer) {
        with_promise(peer.webrtc, "create-answer", nullptr, [this, ref, id](const GstStructure* reply) {
          auto answer = description_of(reply, "answer");
          later(ref, [answer = std::move(answer), id](Impl&, Participant& p, Peer& peer) {
            if (!answer) {
              note("the publisher peer made no answer");
              p.link.close();
              return;
            }
            g_signal_emit_by_name(peer.webrtc, "set-local-description", answer.get(), nullptr);
            gchar* text = gst_sdp_message_as_text(answer->sdp);
            livekit::SignalResponse response;
            response.mutable_answer()->set_type("answer");
            response.mutable_answer()->set_sdp(text);
            response.mutable_answer()->set_id(id);
            g_free(text);
            p.link.send(response);
          });
        });
      });
    });
    gst_webrtc_session_description_free(desc);
    return {};
  }

  std::expected<void, std::string> on_answer(Participant& p, const livekit::SessionDescription& answer) {
    Peer& peer = p.subscriber;
    if (!peer.webrtc || !peer.offering) return std::unexpected("an answer to no offer");
    GstSDPMessage* sdp = nullptr;
    if (gst_sdp_message_new_from_text(answer.sdp().c_str(), &sdp) != GST_SDP_OK || !sdp)
      return std::unexpected("unreadable answer");
    auto* desc = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    g_signal_emit_by_name(peer.webrtc, "set-remote-description", desc, nullptr);
    gst_webrtc_session_description_free(desc);
    peer.offering = false;
    if (peer.again) {
      peer.again = false;
      offer(p);
    }
    return {};
  }

  std::expected<void, std::string> on_trickle(Participant& p, const livekit::TrickleRequest& trickle) {
    auto init = wire::from_text<CandidateInit>(trickle.candidateinit());
    if (!init) return std::unexpected("unreadable candidate");
    Peer& peer = trickle.target() == SignalTarget::SUBSCRIBER ? p.subscriber : p.publisher;
    if (!peer.webrtc) return std::unexpected("a candidate for no peer");
    if (init->candidate.empty()) return {};  // the end of the page's candidates
    g_signal_emit_by_name(peer.webrtc, "add-ice-candidate", init->sdpMLineIndex.value_or(0), init->candidate.c_str());
    return {};
  }

  std::expected<void, std::string> on_add_track(Participant& p, const livekit::AddTrackRequest& add) {
    if (add.cid().empty()) return std::unexpected("a track without a client id");
    livekit::TrackInfo info;
    info.set_sid(new_id("TR_"));
    info.set_type(add.type());
    info.set_name(add.name());
    info.set_source(add.source());
    info.set_muted(add.muted());
    info.set_width(add.width());
    info.set_height(add.height());
    info.set_mime_type(add.type() == livekit::AUDIO ? "audio/opus" : "video/VP8");
    info.set_stream(add.stream());
    p.pending[add.cid()] = info;
    livekit::SignalResponse response;
    response.mutable_track_published()->set_cid(add.cid());
    *response.mutable_track_published()->mutable_track() = info;
    p.link.send(response);
    announce(p);
    return {};
  }

  void set_muted(Participant& p, const std::string& track_sid, bool muted) {
    auto it = tracks.find(track_sid);
    if (it == tracks.end() || it->second.owner != p.info.sid()) {
      for (auto& [cid, info] : p.pending)
        if (info.sid() == track_sid) info.set_muted(muted);
    } else {
      it->second.info.set_muted(muted);
    }
    announce(p);
  }

  void subscribe(Participant& p, const livekit::UpdateSubscription& update) {
    std::vector<std::string> sids(update.track_sids().begin(), update.track_sids().end());
    for (const auto& pt : update.participant_tracks())
      sids.insert(sids.end(), pt.track_sids().begin(), pt.track_sids().end());
    for (const auto& sid : sids) {
      if (!update.subscribe()) {
        p.subscribed.erase(sid);
        if (auto out = p.subscriber.outgoing.find(sid); out != p.subscriber.outgoing.end())
          set_stopped(out->second, true);
        continue;
      }
      p.subscribed.insert(sid);
      forward(p, sid);
    }
  }

  // What a participant resuming their connection says they hold: what of it the server never
  // read on the lost connection (a subscription, the answer to its last offer, a newer offer) is
  // taken now; what it already has is left as it is.
  std::expected<void, std::string> sync(Participant& p, const livekit::SyncState& state) {
    // the answer first: a subscription taken now makes a new offer
    if (state.has_answer() && p.subscriber.offering && state.answer().id() == p.subscriber.offer_id)
      if (auto answered = on_answer(p, state.answer()); !answered) return answered;
    if (state.has_offer() && state.offer().id() > p.publisher.offer_id)
      if (auto offered = on_offer(p, state.offer()); !offered) return offered;
    if (state.subscription().subscribe()) subscribe(p, state.subscription());
    return {};
  }

  // Publishes media made by the server itself (a gst-launch description ending in an RTP
  // payloader) as one of `p`'s tracks.
  std::expected<void, std::string> publish_own(Participant& p, livekit::TrackInfo info, const std::string& description,
                                               const std::string& rtp_caps) {
    auto ssrc = static_cast<std::uint32_t>(random());
    GError* error = nullptr;
    GstElement* bin =
        gst_parse_bin_from_description((description + " ssrc=" + std::to_string(ssrc)).c_str(), TRUE, &error);
    if (!bin) {
      std::string text = error ? error->message : "no media of the server's own";
      if (error) g_error_free(error);
      return std::unexpected(text);
    }
    gst_bin_add(GST_BIN(pipeline), bin);
    GstPad* out = gst_element_get_static_pad(bin, "src");
    auto [tee, voiced] = track_tee(out);
    gst_object_unref(out);
    gst_element_sync_state_with_parent(bin);
    info.set_sid(new_id("TR_"));
    publish(p, std::move(info), tee, voiced, rtp_caps + ", ssrc=(uint)" + std::to_string(ssrc));
    return {};
  }

  // Takes the queue that feeds a subscriber's sink pad off its track's tee, and lets the pad go.
  void drop_branch(GstPad* sink) {
    if (GstPad* queue_src = gst_pad_get_peer(sink)) {
      GstElement* queue = gst_pad_get_parent_element(queue_src);
      GstPad* queue_sink = gst_element_get_static_pad(queue, "sink");
      if (GstPad* branch = gst_pad_get_peer(queue_sink)) {
        GstElement* tee = gst_pad_get_parent_element(branch);
        gst_pad_unlink(branch, queue_sink);
        gst_element_release_request_pad(tee, branch);
        gst_object_unref(tee);
        gst_object_unref(branch);
      }
      gst_object_unref(queue_sink);
      gst_object_unref(queue_src);
      gst_element_set_state(queue, GST_STATE_NULL);
      gst_bin_remove(GST_BIN(pipeline), queue);
      gst_object_unref(queue);
    }
    gst_object_unref(sink);
  }

  void remove(const std::string& sid) {
    auto it = participants.find(sid);
    if (it == participants.end()) return;
    Participant& p = it->second;
    for (auto t = tracks.begin(); t != tracks.end();) t = t->second.owner == sid ? tracks.erase(t) : std::next(t);
    p.info.set_state(livekit::ParticipantInfo::DISCONNECTED);
    announce(p);
    // The peers stop first: a branch whose packets wait at a sink pad not yet negotiated is let
    // go by the pad's flushing, and its queue can stop.
    for (auto* peer : {&p.publisher, &p.subscriber})
      if (peer->webrtc) gst_element_set_state(peer->webrtc, GST_STATE_NULL);
    for (auto& [track_sid, out] : p.subscriber.outgoing) drop_branch(out.sink);
    for (auto* peer : {&p.publisher, &p.subscriber})
      if (peer->webrtc) gst_bin_remove(GST_BIN(pipeline), peer->webrtc);
    participants.erase(it);
  }
};

std::expected<std::unique_ptr<Sfu>, std::string> Sfu::create(Post post) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    std::string text = error ? error->message : "GStreamer cannot start";
    if (error) g_error_free(error);
    return std::unexpected(text);
  }
  for (const char* name : {"webrtcbin", "tee", "queue", "audiotestsrc", "opusenc", "rtpopuspay"})
    if (GstElementFactory* f = gst_element_factory_find(name))
      gst_object_unref(f);
    else
      return std::unexpected(std::string("the GStreamer element ") + name + " is missing");
  auto impl = std::make_shared<Impl>();
  impl->post = std::move(post);
  impl->pipeline = gst_pipeline_new("media-rooms");
  if (gst_element_set_state(impl->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    return std::unexpected("the media pipeline does not start");
  return std::unique_ptr<Sfu>(new Sfu(std::move(impl)));
}

Sfu::Sfu(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Sfu::~Sfu() {
  gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
  impl_->participants.clear();
}

std::string Sfu::join(const Grant& grant, Link link) {
  auto& impl = *impl_;
  for (auto* same : impl.room_of(grant.room))
    if (same->info.identity() == grant.identity) {
      same->link.close();
      impl.remove(same->info.sid());
      break;
    }
  std::string sid = impl.new_id("PA_");
  auto& p = impl.participants[sid];
  p.room = grant.room;
  p.link = std::move(link);
  p.info.set_sid(sid);
  p.info.set_identity(grant.identity);
  p.info.set_name(grant.name);
  p.info.set_state(livekit::ParticipantInfo::ACTIVE);
  p.info.set_joined_at(now_ms() / 1000);
  p.info.set_joined_at_ms(now_ms());
  p.info.set_version(1);
  auto* permission = p.info.mutable_permission();
  permission->set_can_subscribe(true);
  permission->set_can_publish(true);
  permission->set_can_publish_data(true);

  livekit::SignalResponse response;
  auto* join = response.mutable_join();
  join->mutable_room()->set_sid("RM_" + grant.room);
  join->mutable_room()->set_name(grant.room);
  *join->mutable_participant() = p.info;
  for (auto* other : impl.room_of(grant.room, sid)) *join->add_other_participants() = impl.info_of(*other);
  join->set_server_version("1.9.0");
  join->set_subscriber_primary(false);
  join->set_ping_timeout(15);
  join->set_ping_interval(5);
  join->mutable_server_info()->set_version("1.9.0");
  join->mutable_server_info()->set_protocol(16);
  p.link.send(response);
  // the speaking set is sent only as it changes: a joiner is told who speaks already
  livekit::SignalResponse speakers;
  for (const auto& [speaker, level] : impl.speaking[grant.room])
    if (speaker != sid) add_speaker(speakers, speaker, level, true);
  if (speakers.has_speakers_changed()) p.link.send(speakers);
  impl.announce(p);
  return sid;
}

std::expected<void, std::string> Sfu::request(const std::string& sid, const livekit::SignalRequest& request) {
  auto& impl = *impl_;
  auto it = impl.participants.find(sid);
  if (it == impl.participants.end()) return std::unexpected("no such participant");
  auto& p = it->second;
  using R = livekit::SignalRequest;
  switch (request.message_case()) {
    case R::kOffer:
      return impl.on_offer(p, request.offer());
    case R::kAnswer:
      return impl.on_answer(p, request.answer());
    case R::kTrickle:
      return impl.on_trickle(p, request.trickle());
    case R::kAddTrack:
      return impl.on_add_track(p, request.add_track());
    case R::kMute:
      impl.set_muted(p, request.mute().sid(), request.mute().muted());
      return {};
    case R::kSubscription:
      impl.subscribe(p, request.subscription());
      return {};
    case R::kSyncState:
      return impl.sync(p, request.sync_state());
    case R::kPingReq: {
      livekit::SignalResponse pong;
      pong.mutable_pong_resp()->set_last_ping_timestamp(request.ping_req().timestamp());
      pong.mutable_pong_resp()->set_timestamp(now_ms());
      p.link.send(pong);
      return {};
    }
    case R::kPing: {
      livekit::SignalResponse pong;
      pong.set_pong(now_ms());
      p.link.send(pong);
      return {};
    }
    case R::kLeave: {
      auto link = p.link;
      impl.remove(sid);
      link.close();
      return {};
    }
    case R::MESSAGE_NOT_SET:
      return std::unexpected("an empty signalling message");
    default:
      return {};  // settings of quality, layers and the like: the test server sends every layer it has
  }
}

void Sfu::leave(const std::string& sid) { impl_->remove(sid); }

bool Sfu::has(const std::string& sid) const { return impl_->participants.contains(sid); }

void Sfu::check_speakers() {
  auto& impl = *impl_;
  // who speaks now: an unmuted microphone that sent enough sound since the last check
  std::map<std::string, std::map<std::string, float>> now;  // room → participant sid → level
  for (auto& [sid, t] : impl.tracks) {
    // a screen share's sound is no one speaking
    if (t.info.source() != livekit::TrackSource::MICROPHONE || !t.voiced) continue;
    unsigned packets = t.voiced->exchange(0);
    auto owner = impl.participants.find(t.owner);
    if (owner == impl.participants.end() || t.info.muted() || packets < kSpeakingPackets) continue;
    now[owner->second.room][t.owner] = std::min(1.0f, static_cast<float>(packets) / kFullPackets);
  }
  std::set<std::string> rooms;
  for (auto& [sid, p] : impl.participants) rooms.insert(p.room);
  for (const auto& room : rooms) {
    auto& before = impl.speaking[room];
    auto& current = now[room];
    livekit::SignalResponse update;
    for (const auto& [sid, level] : current)
      if (!before.contains(sid)) add_speaker(update, sid, level, true);
    for (const auto& [sid, level] : before)
      if (!current.contains(sid)) add_speaker(update, sid, 0, false);
    before = std::move(current);
    if (!update.has_speakers_changed()) continue;
    for (auto* p : impl.room_of(room)) p->link.send(update);
  }
}

void Sfu::remove(const std::string& identity, const std::string& room) {
  for (auto* p : impl_->room_of(room))
    if (p->info.identity() == identity) {
      livekit::SignalResponse leave;
      leave.mutable_leave()->set_reason(livekit::PARTICIPANT_REMOVED);
      leave.mutable_leave()->set_action(livekit::LeaveRequest::DISCONNECT);
      leave.mutable_leave()->set_can_reconnect(false);
      auto link = p->link;
      link.send(leave);
      impl_->remove(p->info.sid());
      link.close();
      return;
    }
}

bool Sfu::cut_media(const std::string& identity, const std::string& room) {
  for (auto* p : impl_->room_of(room))
    if (p->info.identity() == identity) {
      for (auto* peer : {&p->publisher, &p->subscriber})
        if (peer->webrtc) gst_element_set_state(peer->webrtc, GST_STATE_NULL);
      return true;
    }
  return false;
}

std::expected<void, std::string> Sfu::add_tone(const Grant& grant, double hz) {
  std::string sid = join(grant, Link{.send = [](const livekit::SignalResponse&) {}, .close = [] {}});
  livekit::TrackInfo info;
  info.set_type(livekit::AUDIO);
  info.set_source(livekit::TrackSource::MICROPHONE);
  info.set_name("microphone");
  info.set_mime_type("audio/opus");
  return impl_->publish_own(impl_->participants[sid], std::move(info),
                            "audiotestsrc is-live=true wave=sine volume=0.3 freq=" + std::to_string(hz) +
                                " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! opusenc ! "
                                "rtpopuspay pt=111",
                            "application/x-rtp, media=(string)audio, encoding-name=(string)OPUS, "
                            "clock-rate=(int)48000, payload=(int)111, encoding-params=(string)2");
}

std::expected<void, std::string> Sfu::add_pattern(const std::string& identity, const std::string& room, int width,
                                                  int height, int fps) {
  auto members = impl_->room_of(room);
  auto own = std::ranges::find_if(members, [&](const auto* p) { return p->info.identity() == identity; });
  if (own == members.end()) return std::unexpected("no such participant of the server's own");
  livekit::TrackInfo info;
  info.set_type(livekit::VIDEO);
  info.set_source(livekit::TrackSource::CAMERA);
  info.set_name("camera");
  info.set_mime_type("video/VP8");
  info.set_width(static_cast<std::uint32_t>(width));
  info.set_height(static_cast<std::uint32_t>(height));
  return impl_->publish_own(
      **own, std::move(info),
      "videotestsrc is-live=true pattern=smpte ! video/x-raw,format=I420,width=" + std::to_string(width) +
          ",height=" + std::to_string(height) + ",framerate=" + std::to_string(fps) +
          "/1 ! vp8enc deadline=1 cpu-used=8 keyframe-max-dist=" + std::to_string(2 * fps) +
          " target-bitrate=1500000 lag-in-frames=0 ! rtpvp8pay pt=96 "
          "picture-id-mode=15-bit",
      "application/x-rtp, media=(string)video, encoding-name=(string)VP8, clock-rate=(int)90000, payload=(int)96");
}

}  // namespace qm::testserver::media
