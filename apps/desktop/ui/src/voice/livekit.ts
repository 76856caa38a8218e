// The one module that speaks to the media server's client library. It turns a library room
// into our MediaRoom: peers, microphone, camera, screen, devices, per-person volume, video
// subscription and the few events the interface follows. The access token is handed to the
// library's connection and kept nowhere else.
import {
  AudioPresets,
  DisconnectReason,
  RemoteParticipant,
  Room,
  RoomEvent,
  RemoteTrackPublication,
  Track,
  type AudioCaptureOptions,
} from "livekit-client";
import type { CaptureOptions, MediaEvent, MediaPeer, MediaRoom, VideoSource } from "../model/media";
import { audioContext } from "./sounds";

/** The library's own simulated room: participants and dummy media without a server. */
interface SimulationOptions {
  participants?: { count?: number; audio?: boolean; video?: boolean };
  publish?: { audio?: boolean; video?: boolean };
}

/** The protocol's number for a microphone source in the publish permissions. */
const MICROPHONE_SOURCE = 2;

const SOURCE: Record<VideoSource, Track.Source> = { camera: Track.Source.Camera, screen: Track.Source.ScreenShare };

const device = (id: string) => (id ? { deviceId: id } : {});

/** The microphone's capture settings. */
const audioCapture = (o: CaptureOptions): AudioCaptureOptions => ({
  ...device(o.audioinput),
  noiseSuppression: o.noiseSuppression,
  echoCancellation: o.echoCancellation,
  autoGainControl: o.autoGainControl,
  channelCount: 1,
});

function peerOf(p: RemoteParticipant): MediaPeer {
  const on = (s: Track.Source) => {
    const pub = p.getTrackPublication(s);
    return !!pub && !pub.isMuted;
  };
  return {
    identity: p.identity,
    name: p.name || undefined,
    micOn: on(Track.Source.Microphone),
    cameraOn: on(Track.Source.Camera),
    screenOn: on(Track.Source.ScreenShare),
  };
}

export function livekitRoom(existing?: Room): MediaRoom & { library: Room } {
  let room = existing ?? null;
  const listeners = new Set<(e: MediaEvent) => void>();
  /** Who a visible tile shows, by identity and source. */
  const wanted = new Set<string>();
  const emit = (e: MediaEvent) => listeners.forEach((fn) => fn(e));
  /** Capture settings changed while the microphone was off: applied when it goes on again. */
  let pendingCapture: AudioCaptureOptions | null = null;
  const microphone = () => room?.localParticipant.getTrackPublication(Track.Source.Microphone)?.track;

  const lib = (): Room => {
    if (!room) throw new Error("not connected");
    return room;
  };

  const syncSubscription = (p: RemoteParticipant, pub: RemoteTrackPublication) => {
    if (pub.kind === Track.Kind.Audio) {
      pub.setSubscribed(true);
      return;
    }
    const source = pub.source === Track.Source.ScreenShare ? "screen" : "camera";
    const visible = typeof document === "undefined" || document.visibilityState === "visible";
    pub.setSubscribed(!pub.isMuted && visible && wanted.has(`${p.identity}|${source}`));
  };
  const syncAll = () => {
    for (const p of room?.remoteParticipants.values() ?? [])
      for (const pub of p.trackPublications.values()) syncSubscription(p, pub);
  };

  function make(options: CaptureOptions): Room {
    const r = new Room({
      adaptiveStream: { pixelDensity: 1, pauseVideoInBackground: true },
      dynacast: true,
      webAudioMix: audioContext() ? { audioContext: audioContext()! } : false,
      audioCaptureDefaults: audioCapture(options),
      videoCaptureDefaults: device(options.videoinput),
      audioOutput: device(options.audiooutput),
      publishDefaults: { audioPreset: AudioPresets.speech, dtx: true, red: true, forceStereo: false },
    });
    wire(r);
    return r;
  }

  function wire(r: Room): void {
    const peers = () => emit({ kind: "peers" });
    r.on(RoomEvent.ParticipantConnected, peers)
      .on(RoomEvent.ParticipantDisconnected, peers)
      .on(RoomEvent.TrackPublished, (pub, p) => {
        syncSubscription(p, pub);
        peers();
      })
      .on(RoomEvent.TrackUnpublished, peers)
      .on(RoomEvent.TrackSubscribed, peers)
      .on(RoomEvent.TrackMuted, (pub, p) => {
        if (p instanceof RemoteParticipant && pub instanceof RemoteTrackPublication) syncSubscription(p, pub);
        peers();
      })
      .on(RoomEvent.TrackUnmuted, (pub, p) => {
        if (p instanceof RemoteParticipant && pub instanceof RemoteTrackPublication) syncSubscription(p, pub);
        peers();
      })
      .on(RoomEvent.ParticipantPermissionsChanged, peers)
      .on(RoomEvent.AudioPlaybackStatusChanged, peers)
      .on(RoomEvent.ActiveSpeakersChanged, (speakers) =>
        emit({ kind: "speaking", identities: speakers.map((s) => s.identity) }),
      )
      .on(RoomEvent.Reconnecting, () => emit({ kind: "reconnecting" }))
      .on(RoomEvent.Reconnected, () => emit({ kind: "reconnected" }))
      .on(RoomEvent.Disconnected, (reason) =>
        emit({ kind: reason === DisconnectReason.PARTICIPANT_REMOVED ? "removed" : "disconnected" }),
      );
    if (typeof document !== "undefined") document.addEventListener("visibilitychange", syncAll);
  }

  if (room) wire(room);

  const remote = (identity: string) => room?.remoteParticipants.get(identity);

  return {
    get library() {
      return lib();
    },
    async connect(url, token, capture) {
      if (!room) room = make(capture);
      // browser tests fill the room with the library's simulated participants instead
      const simulated = (globalThis as { __qmTestSimulate?: SimulationOptions }).__qmTestSimulate;
      if (simulated) {
        await (
          room as unknown as { simulateParticipants: (o: SimulationOptions) => Promise<void> }
        ).simulateParticipants(simulated);
        return;
      }
      await room.connect(url, token, { autoSubscribe: false });
    },
    async leave() {
      if (typeof document !== "undefined") document.removeEventListener("visibilitychange", syncAll);
      const r = room;
      listeners.clear();
      if (r) await r.disconnect();
    },
    peers: () => [...(room?.remoteParticipants.values() ?? [])].map(peerOf),
    canPublishMicrophone() {
      const perms = room?.localParticipant.permissions;
      if (!perms) return true;
      if (!perms.canPublish) return false;
      return perms.canPublishSources.length === 0 || (perms.canPublishSources as number[]).includes(MICROPHONE_SOURCE);
    },
    async setMicrophone(on) {
      await lib().localParticipant.setMicrophoneEnabled(on);
      const track = microphone();
      if (on && pendingCapture && track?.kind === Track.Kind.Audio) await track.restartTrack(pendingCapture);
      if (on) pendingCapture = null;
    },
    microphoneTrack: () => microphone()?.mediaStreamTrack ?? null,
    async setCamera(on) {
      await lib().localParticipant.setCameraEnabled(on);
    },
    async setScreen(on) {
      await lib().localParticipant.setScreenShareEnabled(on, { audio: true });
    },
    async switchDevice(kind, deviceId) {
      if (room) await room.switchActiveDevice(kind, deviceId || "default");
    },
    async setCapture(capture) {
      if (!room) return;
      room.options.audioCaptureDefaults = audioCapture(capture);
      // a restart without a device id would capture with the browser's own settings
      const audio = { deviceId: "default", ...audioCapture(capture) };
      const track = microphone();
      if (track?.kind !== Track.Kind.Audio) return;
      if (track.isMuted) pendingCapture = audio;
      else await track.restartTrack(audio);
    },
    setPeerVolume(identity, volume) {
      const p = remote(identity);
      p?.setVolume(volume, Track.Source.Microphone);
      p?.setVolume(volume, Track.Source.ScreenShareAudio);
    },
    setVideoSubscribed(identity, source, on) {
      const key = `${identity}|${source}`;
      if (on) wanted.add(key);
      else wanted.delete(key);
      const p = remote(identity);
      const pub = p?.getTrackPublication(SOURCE[source]);
      if (p && pub) syncSubscription(p, pub);
    },
    attachVideo(identity, source, element) {
      const owner = identity ? remote(identity) : room?.localParticipant;
      const track = owner?.getTrackPublication(SOURCE[source])?.track;
      if (!track) return () => {};
      track.attach(element);
      return () => track.detach(element);
    },
    canPlayAudio: () => room?.canPlaybackAudio ?? true,
    async startAudio() {
      await room?.startAudio();
    },
    on(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
