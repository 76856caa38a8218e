// The remote videos of the native media room: the engine hands each watched camera or screen
// over the bridge as it was sent (VP8), and every tile that shows it decodes the frames itself
// (WebCodecs) onto a canvas put in place of the tile's video element, drawn with WebGL where the
// page has it and on a 2D canvas where not.
import type { VideoSource } from "../model/media";

/** One frame as the engine sends it: "data" is Base64, "timestamp" in microseconds. */
export interface EncodedVideo {
  identity: string;
  source: VideoSource;
  keyframe: boolean;
  timestamp: number;
  data: string;
}

/** What puts a decoded frame on a tile's canvas, scaled to the canvas's size. */
interface Painter {
  kind: "webgl" | "2d";
  /**
   * False when the frame could not be drawn this way (the tile then falls back to 2D); a promise
   * while the frame is still being read, which keeps it open until then.
   */
  paint(frame: VideoFrame): boolean | Promise<boolean>;
  /** The tile is gone: nothing more is drawn, and what the painter holds is let go. */
  release(): void;
}

/** A tile that draws one participant's video. */
interface Drawing {
  decoder: VideoDecoder;
  canvas: HTMLCanvasElement;
  painter: Painter;
  /** Nothing can be decoded before the first key frame. */
  awaitingKey: boolean;
  /** The newest decoded frame not yet on screen; a newer one replaces (and closes) it. */
  pending: VideoFrame | null;
  /** The animation frame that will draw the pending one. */
  scheduled: number | null;
  /** A frame is being drawn (read from the decoder's memory): the next waits for it. */
  busy: boolean;
  stopped: boolean;
}

const keyOf = (identity: string, source: VideoSource) => `${identity}|${source}`;

function bytesOf(base64: string): Uint8Array {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

/** Applies next to a result that may still be on its way, at once when it is not. */
const andThen = <T, U>(r: T | Promise<T>, next: (v: T) => U | Promise<U>): U | Promise<U> =>
  r instanceof Promise ? r.then(next) : next(r);

const VERTICES = `attribute vec2 at;
varying vec2 uv;
void main() {
  uv = vec2((at.x + 1.0) * 0.5, (1.0 - at.y) * 0.5);
  gl_Position = vec4(at, 0.0, 1.0);
}`;
const RGB = `precision mediump float;
varying vec2 uv;
uniform sampler2D image;
void main() { gl_FragColor = texture2D(image, uv); }`;
/** Planar YUV (BT.601, studio range) to RGB, worked out only for the pixels the tile shows. */
const YUV = `precision mediump float;
varying vec2 uv;
uniform sampler2D y, u, v;
void main() {
  float l = 1.164 * (texture2D(y, uv).r - 0.0627);
  float cb = texture2D(u, uv).r - 0.502, cr = texture2D(v, uv).r - 0.502;
  gl_FragColor = vec4(l + 1.596 * cr, l - 0.392 * cb - 0.813 * cr, l + 2.017 * cb, 1.0);
}`;

/**
 * Draws with WebGL, scaling on one quad, which costs far less than a 2D canvas's scaling. A frame
 * in planar YUV is read from the decoder's memory as it is (three planes of bytes) and turned into
 * colour in the shader at the canvas's size only; another is uploaded as the page converts it.
 * The drawing buffer is kept so that what the tile shows can be read back (a tile's canvas is
 * small, the copy cheap). Null without WebGL.
 */
function webglPainter(canvas: HTMLCanvasElement): Painter | null {
  const gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false, preserveDrawingBuffer: true });
  if (!gl) return null;
  const quad = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, quad);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  const programOf = (pixels: string, samplers: string[]) => {
    const program = gl.createProgram();
    for (const [type, text] of [
      [gl.VERTEX_SHADER, VERTICES],
      [gl.FRAGMENT_SHADER, pixels],
    ] as const) {
      const shader = gl.createShader(type)!;
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    samplers.forEach((name, unit) => gl.uniform1i(gl.getUniformLocation(program, name), unit));
    const at = gl.getAttribLocation(program, "at");
    return { program, at };
  };
  const rgb = programOf(RGB, ["image"]);
  const yuv = programOf(YUV, ["y", "u", "v"]);
  if (!rgb || !yuv) return null;
  // one texture a unit: the frame's own colours on unit 0, or its planes on units 0 to 2
  for (const unit of [0, 1, 2]) {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    for (const [name, value] of [
      [gl.TEXTURE_MIN_FILTER, gl.LINEAR],
      [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
      [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE],
      [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
    ] as const)
      gl.texParameteri(gl.TEXTURE_2D, name, value);
  }
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  let planes = new Uint8Array(0);
  let released = false;
  const quadWith = (p: { program: WebGLProgram; at: number }) => {
    gl.useProgram(p.program);
    gl.enableVertexAttribArray(p.at);
    gl.vertexAttribPointer(p.at, 2, gl.FLOAT, false, 0, 0);
    gl.viewport(0, 0, canvas.width, canvas.height);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    return true;
  };
  const planar = async (frame: VideoFrame) => {
    const { width, height } = frame.visibleRect!;
    const cw = Math.ceil(width / 2);
    const ch = Math.ceil(height / 2);
    const sizes = [
      [width, height],
      [cw, ch],
      [cw, ch],
    ];
    if (planes.length < width * height + 2 * cw * ch) planes = new Uint8Array(width * height + 2 * cw * ch);
    let offset = 0;
    const layout = sizes.map(([w, h]) => {
      const plane = { offset, stride: w! };
      offset += w! * h!;
      return plane;
    });
    await frame.copyTo(planes, { layout });
    if (released) return true;
    if (gl.isContextLost()) return false;
    sizes.forEach(([w, h], unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.texImage2D(
        gl.TEXTURE_2D,
        0,
        gl.LUMINANCE,
        w!,
        h!,
        0,
        gl.LUMINANCE,
        gl.UNSIGNED_BYTE,
        planes.subarray(layout[unit]!.offset, layout[unit]!.offset + w! * h!),
      );
    });
    return quadWith(yuv);
  };
  return {
    kind: "webgl",
    paint(frame) {
      if (gl.isContextLost()) return false;
      if (frame.format === "I420" && frame.visibleRect) return planar(frame);
      try {
        gl.activeTexture(gl.TEXTURE0);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, frame);
      } catch (e) {
        console.warn(`video not drawn with WebGL: ${(e as Error).message}`);
        return false;
      }
      return quadWith(rgb);
    },
    release() {
      released = true;
      gl.getExtension("WEBGL_lose_context")?.loseContext();
    },
  };
}

function canvasPainter(canvas: HTMLCanvasElement): Painter {
  const context = canvas.getContext("2d");
  return {
    kind: "2d",
    paint(frame) {
      context?.drawImage(frame, 0, 0, canvas.width, canvas.height);
      return true;
    },
    release() {},
  };
}

/** A canvas for the tile's video in the element's place, with the painter it draws with. */
function makeCanvas(element: HTMLVideoElement, identity: string, source: VideoSource, webgl: boolean) {
  const canvas = document.createElement("canvas");
  canvas.className = element.className;
  canvas.dataset.testid = "voice-video";
  canvas.dataset.identity = identity;
  canvas.dataset.source = source;
  const painter = (webgl && webglPainter(canvas)) || canvasPainter(canvas);
  canvas.dataset.painter = painter.kind;
  return { canvas, painter };
}

/** Sizes the canvas to what the tile shows (never above the frame's own size) and draws the frame. */
function draw(
  d: Drawing,
  frame: VideoFrame,
  element: HTMLVideoElement,
  identity: string,
  source: VideoSource,
): void | Promise<void> {
  const shown = Math.round((d.canvas.clientWidth || frame.displayWidth) * (globalThis.devicePixelRatio || 1));
  const width = Math.min(frame.displayWidth, shown);
  const height = Math.round((frame.displayHeight * width) / frame.displayWidth);
  if (d.canvas.width !== width || d.canvas.height !== height) {
    d.canvas.width = width;
    d.canvas.height = height;
  }
  d.canvas.dataset.frame = `${frame.displayWidth}x${frame.displayHeight}`;
  return andThen(d.painter.paint(frame), (drawn): void | Promise<void> => {
    if (drawn || d.painter.kind === "2d" || d.stopped) return;
    // WebGL could not take the frame: a 2D canvas takes the tile's place from this frame on
    d.painter.release();
    const { canvas, painter } = makeCanvas(element, identity, source, false);
    d.canvas.replaceWith(canvas);
    Object.assign(d, { canvas, painter });
    return draw(d, frame, element, identity, source);
  });
}

/**
 * Puts a canvas in the element's place (the element stays, hidden) and decodes onto it. Decoded
 * frames are drawn at the next animation frame only, the newest of them: a frame the screen
 * cannot show is closed undrawn, and a tile the page does not paint draws nothing. A decoder that
 * fails is replaced by a new one, which starts again from a key frame: askKey asks for one.
 */
function startDrawing(element: HTMLVideoElement, identity: string, source: VideoSource, askKey: () => void): Drawing {
  const { canvas, painter } = makeCanvas(element, identity, source, true);
  element.after(canvas);
  element.hidden = true;
  const show = () => {
    d.scheduled = null;
    const frame = d.pending;
    d.pending = null;
    if (!frame) return;
    d.busy = true;
    const done = () => {
      frame.close();
      d.busy = false;
      if (d.pending && !d.stopped) d.scheduled ??= requestAnimationFrame(show);
    };
    const failed = (e: Error) => console.warn(`video not drawn: ${e.message}`);
    let drawn: void | Promise<void> = undefined;
    try {
      drawn = draw(d, frame, element, identity, source);
    } catch (e) {
      failed(e as Error);
    }
    if (drawn instanceof Promise) drawn.catch(failed).finally(done);
    else done();
  };
  const newDecoder = () => {
    const decoder = new VideoDecoder({
      output(frame) {
        if (d.stopped || decoder !== d.decoder) {
          frame.close();
          return;
        }
        d.pending?.close();
        d.pending = frame;
        if (!d.busy) d.scheduled ??= requestAnimationFrame(show);
      },
      error(e) {
        console.warn(`video not decoded: ${e.message}`);
        if (d.stopped || decoder !== d.decoder) return;
        d.decoder = newDecoder();
        d.awaitingKey = true;
        askKey();
      },
    });
    decoder.configure({ codec: "vp8", optimizeForLatency: true });
    return decoder;
  };
  // the decoder's callbacks come later than this: d is there by then
  const d: Drawing = {
    decoder: newDecoder(),
    canvas,
    painter,
    awaitingKey: true,
    pending: null,
    scheduled: null,
    busy: false,
    stopped: false,
  };
  return d;
}

/** The tile draws no more: its decoder is closed with the frame it had not drawn yet. */
function endDrawing(d: Drawing) {
  d.stopped = true;
  if (d.decoder.state !== "closed") d.decoder.close();
  if (d.scheduled !== null) cancelAnimationFrame(d.scheduled);
  d.scheduled = null;
  d.pending?.close();
  d.pending = null;
  d.painter.release();
}

function stopDrawing(d: Drawing, element: HTMLVideoElement) {
  endDrawing(d);
  d.canvas.remove();
  element.hidden = false;
}

/** The tiles that draw the engine's videos, and which videos are wanted of it. */
export function nativeVideos(want: (identity: string, source: VideoSource, on: boolean) => void) {
  const drawings = new Map<string, Set<Drawing>>();
  /** How many tiles want each video: the engine is told only when the first comes, the last goes. */
  const wanted = new Map<string, number>();
  /** Videos just asked for whose first tile has not come yet: that ask brings its key frame. */
  const fresh = new Set<string>();

  return {
    setWanted(identity: string, source: VideoSource, on: boolean) {
      const key = keyOf(identity, source);
      const before = wanted.get(key) ?? 0;
      const after = Math.max(0, before + (on ? 1 : -1));
      if (after === 0) wanted.delete(key);
      else wanted.set(key, after);
      if ((before === 0) === (after === 0)) return;
      if (on) fresh.add(key);
      else fresh.delete(key);
      want(identity, source, on);
    },
    attach(identity: string, source: VideoSource, element: HTMLVideoElement): () => void {
      if (typeof VideoDecoder === "undefined") return () => {};
      const key = keyOf(identity, source);
      // asking again for a video the engine sends already brings a key frame to start from: a new
      // tile (another beside it, or the same one put up again) and a failed decoder need one; the
      // first tile of a video just asked for starts from the key frame that ask brings
      const askKey = () => {
        if (wanted.has(key)) want(identity, source, true);
      };
      const justAsked = fresh.delete(key) && !drawings.has(key);
      if (!justAsked) askKey();
      const d = startDrawing(element, identity, source, askKey);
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
      for (const set of drawings.values()) for (const d of set) endDrawing(d);
      drawings.clear();
      wanted.clear();
      fresh.clear();
    },
  };
}
