// The media room as the interface sees it. Only the adapter in voice/livekit.ts knows the media
// server's client library; everything else speaks this small interface, so tests can drive a
// room of their own.

export type VideoSource = "camera" | "screen";

export interface MediaPeer {
  /** The participant's identity in the room: the user id. */
  identity: string;
  name?: string;
  micOn: boolean;
  cameraOn: boolean;
  screenOn: boolean;
}

export type MediaEvent =
  | { kind: "peers" }
  | { kind: "speaking"; identities: string[] }
  | { kind: "reconnecting" }
  | { kind: "reconnected" }
  | { kind: "removed" }
  | { kind: "disconnected" }
  /** A device failed while in the room; the text says which and why. */
  | { kind: "deviceError"; message: string };

export interface CaptureOptions {
  audioinput: string;
  videoinput: string;
  audiooutput: string;
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
}

export type DeviceKind = "audioinput" | "audiooutput" | "videoinput";

export interface MediaRoom {
  connect(url: string, token: string, capture: CaptureOptions): Promise<void>;
  leave(): Promise<void>;
  /** The other participants, in arrival order. */
  peers(): MediaPeer[];
  /** Whether the server lets this user publish a microphone in the room. */
  canPublishMicrophone(): boolean;
  setMicrophone(on: boolean): Promise<void>;
  /** The user's own microphone track while it is published, else null. */
  microphoneTrack(): MediaStreamTrack | null;
  setCamera(on: boolean): Promise<void>;
  setScreen(on: boolean): Promise<void>;
  switchDevice(kind: DeviceKind, deviceId: string): Promise<void>;
  /** Noise suppression, echo cancellation and gain control, for the live microphone and later ones. */
  setCapture(capture: CaptureOptions): Promise<void>;
  /** The playback volume of one participant's microphone and screen sound, 0 to 2. */
  setPeerVolume(identity: string, volume: number): void;
  /** Receives one participant's camera or screen only while a tile shows it. */
  setVideoSubscribed(identity: string, source: VideoSource, on: boolean): void;
  /** Shows a participant's video (the user's own for an empty identity); returns the detach. */
  attachVideo(identity: string, source: VideoSource, element: HTMLVideoElement): () => void;
  /** False while the page may not play sound yet; startAudio asks again after a click. */
  canPlayAudio(): boolean;
  startAudio(): Promise<void>;
  on(listener: (e: MediaEvent) => void): () => void;
}
