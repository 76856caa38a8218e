// The sandboxed page that office documents are shown in, and what keeps a document's links,
// menus and keys from acting on the application.

export const FRAME_POLICY =
  "default-src 'none'; base-uri 'none'; form-action 'none'; script-src 'none'; style-src 'unsafe-inline'; " +
  "img-src blob: data:; font-src blob: data:; worker-src 'self' blob:";

export const FRAME_PAGE =
  `<!doctype html><html lang="ko"><head><meta charset="utf-8">` +
  `<meta http-equiv="Content-Security-Policy" content="${FRAME_POLICY}">` +
  `<style>html,body{margin:0;height:100%}main{position:absolute;inset:0;overflow:auto;background:#edf0f5}</style>` +
  `</head><body><main></main></body></html>`;

/** Whether an event passed through a link or an image-map area. Renderers draw inside shadow
 * roots, where the frame's document sees the event retargeted to the host, so the composed
 * path is what tells. */
export const throughLink = (e: Event) =>
  e.composedPath().some((n) => {
    // the frame's nodes belong to its own realm, so they are told by shape, not by class
    const el = n as Partial<Element>;
    return typeof el.hasAttribute === "function" && /^(a|area)$/i.test(el.localName ?? "") && el.hasAttribute("href");
  });

/** Cancels link clicks, the context menu and Escape inside a frame's document; returns the undo. */
export function guardFrame(doc: Document, onEscape: () => void): () => void {
  const click = (e: Event) => {
    if (!throughLink(e)) return;
    e.preventDefault();
    e.stopPropagation();
  };
  const menu = (e: Event) => e.preventDefault();
  const key = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    onEscape();
  };
  const on: [string, EventListener][] = [
    ["click", click],
    ["auxclick", click],
    ["contextmenu", menu],
    ["keydown", key as EventListener],
  ];
  for (const [t, f] of on) doc.addEventListener(t, f, true);
  return () => {
    for (const [t, f] of on) doc.removeEventListener(t, f, true);
  };
}

/** A distance to scroll the framed page by. */
export interface ScrollStep {
  left: number;
  top: number;
}

const LINE = 40;
const WHEEL_LINE = 16;
/** A page step leaves a little of the previous view in sight. */
const PAGE_KEEP = 0.9;
/** Larger than any document; the scroll stops at the end. */
const TO_END = 1e9;

/**
 * How far a wheel turn scrolls the framed page: the wheel's delta in pixels, lines or pages,
 * turned into pixels of a view `view` pixels high and wide.
 */
export function wheelStep(
  e: { deltaX: number; deltaY: number; deltaMode: number },
  view: { width: number; height: number },
): ScrollStep {
  const unit = e.deltaMode === 1 ? [WHEEL_LINE, WHEEL_LINE] : e.deltaMode === 2 ? [view.width, view.height] : [1, 1];
  return { left: e.deltaX * unit[0]!, top: e.deltaY * unit[1]! };
}

/** How far a key scrolls the framed page, as in a browser's own page view; null for other keys. */
export function keyStep(key: string, shift: boolean, view: { width: number; height: number }): ScrollStep | null {
  const page = Math.round(view.height * PAGE_KEEP);
  const steps: Record<string, ScrollStep> = {
    ArrowDown: { left: 0, top: LINE },
    ArrowUp: { left: 0, top: -LINE },
    ArrowRight: { left: LINE, top: 0 },
    ArrowLeft: { left: -LINE, top: 0 },
    PageDown: { left: 0, top: page },
    PageUp: { left: 0, top: -page },
    " ": { left: 0, top: shift ? -page : page },
    Home: { left: 0, top: -TO_END },
    End: { left: 0, top: TO_END },
  };
  return steps[key] ?? null;
}
