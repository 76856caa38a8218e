// The sandboxed page that office documents are shown in, and the guard that keeps a
// document's links, menus and keys from acting on the application.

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
