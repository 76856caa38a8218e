// The room's short sounds: sine notes through the page's one audio context, each rising in
// 12 ms and fading over 0.32 s. Peer sounds are thinned so a crowd arriving stays quiet.

export type SoundName = "join" | "leave" | "peerJoin" | "peerLeave";

interface Tone {
  notes: number[];
  step: number;
  volume: number;
  delay: number;
}

const ROOM = [523.25, 659.25, 783.99];
const PEER = [659.25, 880];

export const SOUNDS: Record<SoundName, Tone> = {
  join: { notes: ROOM, step: 0.09, volume: 0.16, delay: 0.1 },
  leave: { notes: [...ROOM].reverse(), step: 0.09, volume: 0.16, delay: 0.1 },
  peerJoin: { notes: PEER, step: 0.08, volume: 0.1, delay: 0.02 },
  peerLeave: { notes: [...PEER].reverse(), step: 0.08, volume: 0.1, delay: 0.02 },
};

export const PEER_GAP_MS = 250;
export const AFTER_RECONNECT_MS = 2000;
export const RESUME_WAIT_MS = 2500;
const RISE = 0.012;
const FADE = 0.32;

export interface PeerSoundState {
  deafened: boolean;
  reconnecting: boolean;
  /** When the last peer sound played, and when the room last reconnected (ms), if ever. */
  lastAt: number | null;
  reconnectedAt: number | null;
}

/** Whether a peer sound may play at `now`. */
export function peerSoundAllowed(s: PeerSoundState, now: number): boolean {
  if (s.deafened || s.reconnecting) return false;
  if (s.lastAt !== null && now - s.lastAt < PEER_GAP_MS) return false;
  return s.reconnectedAt === null || now - s.reconnectedAt >= AFTER_RECONNECT_MS;
}

let shared: AudioContext | null = null;

/** The page's one audio context for playback and sounds, made on first use. */
export function audioContext(): AudioContext | null {
  if (!shared && typeof AudioContext === "function") shared = new AudioContext();
  return shared;
}

/** Plays one sound; a context that stays suspended for 2.5 s plays nothing. */
export async function playSound(name: SoundName, ctx: AudioContext | null = audioContext()): Promise<void> {
  if (!ctx) return;
  if (ctx.state === "suspended") {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const resumed = await Promise.race([
      ctx.resume().then(
        () => true,
        () => false,
      ),
      new Promise<boolean>((r) => (timer = setTimeout(() => r(false), RESUME_WAIT_MS))),
    ]);
    clearTimeout(timer);
    if (!resumed) return;
  }
  const tone = SOUNDS[name];
  const begin = ctx.currentTime + tone.delay;
  tone.notes.forEach((frequency, i) => {
    const at = begin + i * tone.step;
    const osc = ctx.createOscillator();
    osc.type = "sine";
    osc.frequency.value = frequency;
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(0, at);
    gain.gain.linearRampToValueAtTime(tone.volume, at + RISE);
    gain.gain.exponentialRampToValueAtTime(0.0001, at + RISE + FADE);
    osc.connect(gain).connect(ctx.destination);
    osc.start(at);
    osc.stop(at + RISE + FADE + 0.02);
  });
}
