// The remote videos of the native media room: the engine hands each watched camera or screen
// over the bridge as it was sent (VP8), and every tile that shows it decodes the frames itself
// (WebCodecs) onto a canvas put in place of the tile's video element.
import type { VideoSource } from "../model/media";

/** One frame as the engine sends it: "data" is Base64, "timestamp" in microseconds. */
export interface EncodedVideo {
  identity: string;
  source: VideoSource;
  keyframe: boolean;
  timestamp: number;
  data: string;
}

/** A tile that draws one participant's video. */
interface Drawing {
  decoder: VideoDecoder;
  canvas: HTMLCanvasElement;
  /** Nothing can be decoded before the first key frame. */
  awaitingKey: boolean;
}

const keyOf = (identity: string, source: VideoSource) => `${identity}|${source}`;

function bytesOf(base64: string): Uint8Array {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

/** Puts a canvas in the element's place (the element stays, hidden) and decodes onto it. */
function startDrawing(element: HTMLVideoElement, identity: string, source: VideoSource): Drawing {
  const canvas = document.createElement("canvas");
  canvas.className = element.className;
  canvas.dataset.testid = "voice-video";
  canvas.dataset.identity = identity;
  canvas.dataset.source = source;
  element.after(canvas);
  element.hidden = true;
  const context = canvas.getContext("2d");
  const decoder = new VideoDecoder({
    output(frame) {
      // drawn at the size the tile shows, which costs less than the frame's own (measured)
      const shown = Math.round((canvas.clientWidth || frame.displayWidth) * (globalThis.devicePixelRatio || 1));
      const width = Math.min(frame.displayWidth, shown);
      const height = Math.round((frame.displayHeight * width) / frame.displayWidth);
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      canvas.dataset.frame = `${frame.displayWidth}x${frame.displayHeight}`;
      context?.drawImage(frame, 0, 0, width, height);
      frame.close();
    },
    error(e) {
      console.warn(`video not decoded: ${e.message}`);
    },
  });
  decoder.configure({ codec: "vp8", optimizeForLatency: true });
  return { decoder, canvas, awaitingKey: true };
}

function stopDrawing(d: Drawing, element: HTMLVideoElement) {
  if (d.decoder.state !== "closed") d.decoder.close();
  d.canvas.remove();
  element.hidden = false;
}

/** The tiles that draw the engine's videos, and which videos are wanted of it. */
export function nativeVideos(want: (identity: string, source: VideoSource, on: boolean) => void) {
  const drawings = new Map<string, Set<Drawing>>();
  /** How many tiles want each video: the engine is told only when the first comes, the last goes. */
  const wanted = new Map<string, number>();

  return {
    setWanted(identity: string, source: VideoSource, on: boolean) {
      const key = keyOf(identity, source);
      const before = wanted.get(key) ?? 0;
      const after = Math.max(0, before + (on ? 1 : -1));
      if (after === 0) wanted.delete(key);
      else wanted.set(key, after);
      if ((before === 0) !== (after === 0)) want(identity, source, on);
    },
    attach(identity: string, source: VideoSource, element: HTMLVideoElement): () => void {
      if (typeof VideoDecoder === "undefined") return () => {};
      const key = keyOf(identity, source);
      const d = startDrawing(element, identity, source);
      const set = drawings.get(key) ?? new Set<Drawing>();
      set.add(d);
      drawings.set(key, set);
      return () => {
        set.delete(d);
        if (set.size === 0) drawings.delete(key);
        stopDrawing(d, element);
      };
    },
    /** One frame of the engine's, to every tile that shows its video. */
    frame(v: EncodedVideo) {
      const set = drawings.get(keyOf(v.identity, v.source));
      if (!set) return;
      const data = bytesOf(v.data);
      for (const d of set) {
        if (d.decoder.state !== "configured") continue;
        if (d.awaitingKey && !v.keyframe) continue;
        d.awaitingKey = false;
        d.decoder.decode(new EncodedVideoChunk({ type: v.keyframe ? "key" : "delta", timestamp: v.timestamp, data }));
      }
    },
    /** Every tile stops drawing (the room was left). */
    clear() {
      for (const set of drawings.values()) for (const d of set) if (d.decoder.state !== "closed") d.decoder.close();
      drawings.clear();
      wanted.clear();
    },
  };
}
