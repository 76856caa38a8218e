// Messages built and encoded by the media client library's own code (the npm package
// @livekit/protocol) go through the generated C++ messages and back:
//   node roundtrip.mjs UI_DIR CODEC
// For each case the library's bytes are read in C++ and must give the library's JSON of the
// message, and the C++ bytes of that JSON must read in the library as the very same message.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { isDeepStrictEqual } from "node:util";

const [uiDir, codecPath] = process.argv.slice(2);
const p = createRequire(resolve(uiDir, "package.json"))("@livekit/protocol");

const sdp = "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n";
const track = {
  sid: "TR_AMbc", type: p.TrackType.VIDEO, name: "camera", muted: true, width: 1280, height: 720,
  simulcast: true, source: p.TrackSource.CAMERA, mimeType: "video/VP8", mid: "1", stereo: false,
  layers: [
    { quality: p.VideoQuality.LOW, width: 320, height: 180, bitrate: 150000, ssrc: 4000000001 },
    { quality: p.VideoQuality.HIGH, width: 1280, height: 720, bitrate: 1700000, ssrc: 4000000003 },
  ],
  codecs: [{ mimeType: "video/VP8", mid: "1", cid: "c1", layers: [{ quality: p.VideoQuality.MEDIUM, width: 640 }] }],
  audioFeatures: [p.AudioTrackFeature.TF_ECHO_CANCELLATION, p.AudioTrackFeature.TF_NOISE_SUPPRESSION],
};
const participant = {
  sid: "PA_x1", identity: "00000000-0000-4000-8000-000000000001", name: "김서연", state: p.ParticipantInfo_State.ACTIVE,
  metadata: "{\"a\":1}", joinedAt: 1767225600n, joinedAtMs: 1767225600123n, version: 7, kind: p.ParticipantInfo_Kind.STANDARD,
  attributes: { role: "owner", "x-y": "1" }, isPublisher: true, tracks: [track],
  permission: { canSubscribe: true, canPublish: true, canPublishData: true, canPublishSources: [p.TrackSource.MICROPHONE] },
  disconnectReason: p.DisconnectReason.CLIENT_INITIATED,
};

/** [name, message type, fields]: each a message the library sends or expects. */
const CASES = [
  ["offer", p.SignalRequest, { message: { case: "offer", value: { type: "offer", sdp, id: 3 } } }],
  ["answer", p.SignalResponse, { message: { case: "answer", value: { type: "answer", sdp, id: 3 } } }],
  ["trickle", p.SignalRequest, {
    message: { case: "trickle", value: { candidateInit: "{\"candidate\":\"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host\",\"sdpMid\":\"0\"}", target: p.SignalTarget.SUBSCRIBER, final: true } },
  }],
  ["add track", p.SignalRequest, {
    message: { case: "addTrack", value: {
      cid: "mic-1", name: "microphone", type: p.TrackType.AUDIO, source: p.TrackSource.MICROPHONE, disableDtx: false,
      stereo: false, disableRed: true, encryption: p.Encryption_Type.NONE, stream: "camera",
      audioFeatures: [p.AudioTrackFeature.TF_AUTO_GAIN_CONTROL], layers: track.layers,
      simulcastCodecs: [{ codec: "vp8", cid: "c1" }],
    } },
  }],
  ["mute", p.SignalRequest, { message: { case: "mute", value: { sid: "TR_AMbc", muted: true } } }],
  ["subscription", p.SignalRequest, {
    message: { case: "subscription", value: { subscribe: true, trackSids: ["TR_1", "TR_2"], participantTracks: [{ participantSid: "PA_x1", trackSids: ["TR_1"] }] } },
  }],
  ["track setting", p.SignalRequest, { message: { case: "trackSetting", value: { trackSids: ["TR_1"], disabled: false, quality: p.VideoQuality.MEDIUM, width: 640, height: 360, fps: 30, priority: 2 } } }],
  ["leave request", p.SignalRequest, { message: { case: "leave", value: { canReconnect: false, reason: p.DisconnectReason.CLIENT_INITIATED, action: p.LeaveRequest_Action.DISCONNECT } } }],
  ["ping", p.SignalRequest, { message: { case: "pingReq", value: { timestamp: 1767225600123n, rtt: 42n } } }],
  ["legacy ping", p.SignalRequest, { message: { case: "ping", value: -5n } }],
  ["join", p.SignalResponse, {
    message: { case: "join", value: {
      room: { sid: "RM_1", name: "회의실", emptyTimeout: 300, maxParticipants: 50, creationTime: 1767225600n, numParticipants: 2, activeRecording: false, enabledCodecs: [{ mime: "audio/opus" }, { mime: "video/VP8", fmtpLine: "x" }] },
      participant, otherParticipants: [{ ...participant, sid: "PA_x2", identity: "u2", tracks: [] }],
      serverVersion: "1.9.0", iceServers: [{ urls: ["stun:127.0.0.1:3478"], username: "u", credential: "c" }],
      subscriberPrimary: true, clientConfiguration: { resumeConnection: p.ClientConfigSetting.DISABLED, forceRelay: p.ClientConfigSetting.UNSET },
      pingTimeout: 15, pingInterval: 5, serverInfo: { edition: p.ServerInfo_Edition.Standard, version: "1.9.0", protocol: 16, nodeId: "n1" },
      sifTrailer: new Uint8Array([1, 2, 255]), enabledPublishCodecs: [{ mime: "audio/opus" }], fastPublish: false,
    } },
  }],
  ["participant update", p.SignalResponse, { message: { case: "update", value: { participants: [participant, { sid: "PA_gone", identity: "u3", state: p.ParticipantInfo_State.DISCONNECTED }] } } }],
  ["track published", p.SignalResponse, { message: { case: "trackPublished", value: { cid: "mic-1", track } } }],
  ["speakers", p.SignalResponse, { message: { case: "speakersChanged", value: { speakers: [{ sid: "PA_x1", level: 0.5, active: true }, { sid: "PA_x2", level: 0, active: false }] } } }],
  ["connection quality", p.SignalResponse, { message: { case: "connectionQuality", value: { updates: [{ participantSid: "PA_x1", quality: p.ConnectionQuality.EXCELLENT, score: 4.5 }] } } }],
  ["server trickle", p.SignalResponse, { message: { case: "trickle", value: { candidateInit: "{}", target: p.SignalTarget.PUBLISHER } } }],
  ["leave", p.SignalResponse, { message: { case: "leave", value: { canReconnect: true, reason: p.DisconnectReason.PARTICIPANT_REMOVED, action: p.LeaveRequest_Action.RECONNECT, regions: { regions: [{ region: "local", url: "ws://127.0.0.1:1", distance: 3n }] } } } }],
  ["pong", p.SignalResponse, { message: { case: "pongResp", value: { lastPingTimestamp: 1767225600123n, timestamp: 1767225600200n } } }],
  ["refresh token", p.SignalResponse, { message: { case: "refreshToken", value: "a.b.c" } }],
  ["mute from server", p.SignalResponse, { message: { case: "mute", value: { sid: "TR_AMbc", muted: false } } }],
  ["subscribed quality", p.SignalResponse, { message: { case: "subscribedQualityUpdate", value: { trackSid: "TR_1", subscribedQualities: [{ quality: p.VideoQuality.HIGH, enabled: true }], subscribedCodecs: [{ codec: "vp8", qualities: [{ quality: p.VideoQuality.LOW, enabled: false }] }] } } }],
  ["permission", p.SignalResponse, { message: { case: "subscriptionPermissionUpdate", value: { participantSid: "PA_x1", trackSid: "TR_1", allowed: true } } }],
  ["user packet", p.DataPacket, { kind: p.DataPacket_Kind.RELIABLE, participantIdentity: "u1", destinationIdentities: ["u2"], value: { case: "user", value: { payload: new Uint8Array([0, 1, 2, 250]), topic: "chat" } } }],
  ["wrapped join", p.WrappedJoinRequest, { compression: p.WrappedJoinRequest_Compression.GZIP, joinRequest: new Uint8Array([31, 139, 8, 0]) }],
];

const codec = spawn(codecPath, [], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: codec.stdout })[Symbol.asyncIterator]();
const ask = async (line) => {
  codec.stdin.write(line + "\n");
  const { value, done } = await lines.next();
  if (done) throw new Error("the codec stopped");
  return value;
};
const hex = (bytes) => Buffer.from(bytes).toString("hex");

let failures = 0;
const fail = (name, what) => {
  failures++;
  console.error(`FAIL ${name}: ${what}`);
};
for (const [name, Type, fields] of CASES) {
  const message = new Type(fields);
  const json = message.toJson();
  const decoded = await ask(`decode ${Type.typeName} ${hex(message.toBinary())}`);
  if (decoded.startsWith("error")) fail(name, `C++ could not read the library's bytes: ${decoded}`);
  else if (!isDeepStrictEqual(JSON.parse(decoded), json))
    fail(name, `C++ read\n  ${decoded}\nwhere the library wrote\n  ${JSON.stringify(json)}`);
  const encoded = await ask(`encode ${Type.typeName} ${JSON.stringify(json)}`);
  if (encoded.startsWith("error")) fail(name, `C++ could not write the message: ${encoded}`);
  else {
    const back = Type.fromBinary(Buffer.from(encoded, "hex"));
    if (!back.equals(message)) fail(name, `the library read C++'s bytes as\n  ${JSON.stringify(back.toJson())}`);
  }
}
codec.stdin.end();
if (failures) process.exit(1);
console.log(`${CASES.length} messages read and written alike`);
