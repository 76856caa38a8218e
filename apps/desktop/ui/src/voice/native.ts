// The media room of the desktop window, whose web engine has no peer connections: the native
// media engine joins the room, captures and plays the sound, and tells the page who is there
// through "media://event". The page holds only what the events said last. The user's own camera
// and screen are the engine's too: shared through it, and drawn in the own tile from the frames it
// sends (the empty identity).
import { commands } from "../contract/commands";
import { on as onEvent, type NativeMediaEvent } from "../contract/events";
import type { CaptureOptions, DeviceKind, MediaEvent, MediaPeer, MediaRoom } from "../model/media";
import { nativeVideos } from "./nativeVideo";

const clampVolume = (v: number) => Math.min(2, Math.max(0, v));

function peerOf(p: NonNullable<NativeMediaEvent["peers"]>[number]): MediaPeer {
  return {
    identity: p.identity,
    name: p.name || undefined,
    micOn: p.micOn,
    cameraOn: p.cameraOn,
    screenOn: p.screenOn,
  };
}

/** Only the capture settings of a larger record (the stored media settings). */
const captureOf = (c: CaptureOptions): CaptureOptions => ({
  audioinput: c.audioinput,
  videoinput: c.videoinput,
  audiooutput: c.audiooutput,
  noiseSuppression: c.noiseSuppression,
  echoCancellation: c.echoCancellation,
  autoGainControl: c.autoGainControl,
});

/** A device to choose, by the id the engine opens it with. */
export interface DeviceChoice {
  deviceId: string;
  label: string;
}

/** The devices the native engine can open, by kind. */
export async function nativeDevices(): Promise<Record<DeviceKind, DeviceChoice[]>> {
  const all = await commands.media_devices();
  const of = (kind: DeviceKind) => all.filter((d) => d.kind === kind).map((d) => ({ deviceId: d.id, label: d.label }));
  return { audioinput: of("audioinput"), audiooutput: of("audiooutput"), videoinput: of("videoinput") };
}

export function nativeRoom(): MediaRoom {
  const listeners = new Set<(e: MediaEvent) => void>();
  const emit = (e: MediaEvent) => listeners.forEach((fn) => fn(e));
  let peers: MediaPeer[] = [];
  /** Who speaks now: the engine tells only changes, which may come before anyone listens. */
  let speaking: string[] = [];
  let stopEvents: (() => void) | null = null;
  /** The media settings the engine was last given. */
  let capture: CaptureOptions | null = null;
  const applyCapture = async (next: CaptureOptions) => {
    if (!capture) return;
    capture = captureOf(next);
    await commands.media_capture({ capture });
  };
  const videos = nativeVideos((identity, source, on) => {
    commands.media_video({ identity, source, on }).catch((e: unknown) => {
      console.warn(`video not ${on ? "watched" : "left"}: ${JSON.stringify(e)}`);
    });
  });

  /** What each engine event becomes for the room's listeners; null for none. */
  const translate = (e: NativeMediaEvent): MediaEvent | null => {
    switch (e.kind) {
      case "peers":
        peers = (e.peers ?? []).map(peerOf);
        return { kind: "peers" };
      case "speaking":
        speaking = e.identities ?? [];
        return { kind: "speaking", identities: speaking };
      case "reconnecting":
      case "reconnected":
      case "removed":
        return { kind: e.kind };
      case "disconnected":
        return { kind: "disconnected" };
      case "video":
        if (e.identity !== undefined && e.source && e.data !== undefined)
          videos.frame({
            identity: e.identity,
            source: e.source,
            keyframe: !!e.keyframe,
            timestamp: e.timestamp ?? 0,
            data: e.data,
          });
        return null;
      case "device_error":
        return { kind: "deviceError", message: e.message ?? "" };
      default:
        return null;
    }
  };
  const onNative = (e: NativeMediaEvent) => {
    const out = translate(e);
    if (out) emit(out);
  };
  const stopListening = () => {
    stopEvents?.();
    stopEvents = null;
  };

  return {
    async connect(url, token, options) {
      capture = captureOf(options);
      peers = [];
      speaking = [];
      // the room's first events may come before the join's answer
      stopListening();
      stopEvents = onEvent("media://event", onNative);
      try {
        // the microphone is published off; the room turns it on as it decides
        await commands.media_join({ url, token, capture: options, muted: true });
      } catch (e) {
        stopListening();
        throw e;
      }
    },
    async leave() {
      stopListening();
      listeners.clear();
      videos.clear();
      capture = null;
      peers = [];
      speaking = [];
      await commands.media_leave();
    },
    peers: () => peers,
    canPublishMicrophone: () => true,
    async setMicrophone(on) {
      await commands.media_microphone({ on });
    },
    microphoneTrack: () => null,
    async setCamera(on) {
      await commands.media_share({ source: "camera", on });
    },
    async setScreen(on) {
      await commands.media_share({ source: "screen", on });
    },
    // applied at once; the camera's choice waits for a camera this window can publish
    switchDevice: (kind, deviceId) => (capture ? applyCapture({ ...capture, [kind]: deviceId }) : Promise.resolve()),
    setCapture: applyCapture,
    setPeerVolume(identity, volume) {
      commands.media_volume({ identity, volume: clampVolume(volume) }).catch((e: unknown) => {
        console.warn(`volume not set: ${JSON.stringify(e)}`);
      });
    },
    setVideoSubscribed: (identity, source, on) => videos.setWanted(identity, source, on),
    attachVideo(identity, source, element) {
      if (identity) return videos.attach(identity, source, element);
      // the own tile watches what the engine sends of the user's own video while it is there
      videos.setWanted("", source, true);
      const detach = videos.attach("", source, element);
      return () => {
        detach();
        videos.setWanted("", source, false);
      };
    },
    canPlayAudio: () => true,
    startAudio: () => Promise.resolve(),
    on(listener) {
      listeners.add(listener);
      // a listener that comes after the room's first news learns who speaks already
      const now = speaking;
      if (now.length > 0)
        queueMicrotask(() => listeners.has(listener) && listener({ kind: "speaking", identities: now }));
      return () => listeners.delete(listener);
    },
  };
}
