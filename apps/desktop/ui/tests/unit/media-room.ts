// A media room for the voice and call tests: it records what the store asks of it and lets
// a test play the room's events.
import type { CaptureOptions, MediaEvent, MediaPeer, MediaRoom } from "../../src/model/media";

/** A media room that records what the store asks of it. */
export class FakeRoom implements MediaRoom {
  calls: string[] = [];
  listeners = new Set<(e: MediaEvent) => void>();
  volumes: Record<string, number> = {};
  constructor(
    public others: MediaPeer[] = [],
    public publishMic = true,
  ) {}
  async connect(url: string, token: string) {
    this.calls.push(`connect ${url} ${token}`);
  }
  async leave() {
    this.calls.push("leave");
  }
  peers = () => this.others;
  canPublishMicrophone = () => this.publishMic;
  async setMicrophone(on: boolean) {
    this.calls.push(`mic ${on}`);
  }
  microphoneTrack = (): MediaStreamTrack | null => null;
  async setCamera(on: boolean) {
    this.calls.push(`camera ${on}`);
  }
  async setScreen(on: boolean) {
    this.calls.push(`screen ${on}`);
  }
  async switchDevice(kind: string, id: string) {
    this.calls.push(`device ${kind} ${id}`);
  }
  async setCapture(c: CaptureOptions) {
    this.calls.push(`capture ${c.noiseSuppression} ${c.echoCancellation} ${c.autoGainControl}`);
  }
  setPeerVolume(identity: string, v: number) {
    this.volumes[identity] = v;
  }
  setVideoSubscribed() {}
  attachVideo = () => () => {};
  canPlayAudio = () => true;
  async startAudio() {}
  on(fn: (e: MediaEvent) => void) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }
  emit(e: MediaEvent) {
    this.listeners.forEach((fn) => fn(e));
  }
  /** Sets who else is in the room and tells the listeners. */
  arrive(identities: string[]) {
    this.others = identities.map((identity) => ({ identity, micOn: true, cameraOn: false, screenOn: false }));
    this.emit({ kind: "peers" });
  }
}
