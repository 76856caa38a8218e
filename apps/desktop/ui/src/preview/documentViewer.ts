// The office document viewer: each format's renderer is loaded on first use and draws into a
// shadow root on the sandboxed frame's host element. Renderer HTML is sanitised before it
// enters the frame; spreadsheets are built as a grid of text cells.
import createPurifier from "dompurify";
import fontUrl from "pretendard/dist/web/variable/woff2/PretendardVariable.woff2?url";
import { officeFamily, officeFit, type OfficeFamily } from "../model/preview";
import { BOOK_CELLS, SHEET_ROWS, shownRange, type CellRange } from "./sheetCap";
import { T } from "./texts";
import { zipExpandedSize } from "./zip";

export interface ZoomState {
  canZoomIn: boolean;
  canZoomOut: boolean;
  label: string;
}

export type FitMode = "width" | "actual";

export interface Viewer {
  /** Shows the document; false when no renderer reads it or it yields nothing. */
  load(file: { filename: string; buffer: ArrayBuffer }): Promise<boolean>;
  zoomIn(): void;
  zoomOut(): void;
  fitToView(mode: FitMode, smallest?: number): void;
  destroy(): void;
  readonly root: ShadowRoot;
}

/** The largest a Hangul package may expand to. */
export const HWPX_LIMIT = 134_217_728;
const ZOOM_MIN = 0.2;
const ZOOM_MAX = 4;
const ZOOM_STEP = 1.25;

const purifier = createPurifier(window);
purifier.addHook("uponSanitizeAttribute", (node, data) => {
  const name = data.attrName.toLowerCase();
  // A document's links keep their text and lose their address. Not every engine runs the
  // page's listeners inside a frame without scripts (WebKit runs none), so cancelling the
  // click there is not enough to keep it from going anywhere.
  if (name === "href" && /^(a|area)$/i.test(node.nodeName)) data.keepAttr = false;
  // embedded images and fonts stay; anything the document would fetch from elsewhere goes
  else if (/^(src|srcset|poster|href|xlink:href)$/.test(name) && !/^(data|blob):/i.test(data.attrValue.trim()))
    data.keepAttr = false;
});
/** The interface's typeface, which documents in the frame fall back to. */
export const FONT_FAMILY = "Pretendard Variable";
let fontBytes: Promise<ArrayBuffer> | null = null;

/** Gives the frame's document the bundled typeface. The frame's policy admits no font address
 * of this page, so the face is made from the bytes themselves, fetched once per page. Without it
 * the document still shows, in whatever fonts the system has. */
async function withFont(doc: Document) {
  if ([...doc.fonts].some((f) => f.family.replace(/"/g, "") === FONT_FAMILY)) return;
  fontBytes ??= fetch(fontUrl).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(String(r.status)))));
  try {
    const bytes = await fontBytes;
    // made in the frame's own realm, so that its document takes the face as one of its own
    const Face = doc.defaultView?.FontFace ?? FontFace;
    const face = new Face(FONT_FAMILY, bytes, { weight: "45 920", style: "normal" });
    doc.fonts.add(await face.load());
  } catch {
    fontBytes = null;
  }
}

/** Puts the bundled typeface last in every font list of the drawn document, so that text in
 * fonts the system lacks falls back to it rather than to a font without Hangul. */
function fallBackToFont(root: ShadowRoot) {
  const add = (s: CSSStyleDeclaration) => {
    const f = s.fontFamily;
    if (f && !f.includes(FONT_FAMILY)) s.fontFamily = `${f}, "${FONT_FAMILY}"`;
  };
  const rules = (list: CSSRuleList) => {
    for (const r of list) {
      // a font face names itself, so only rules that style elements get the fallback
      if ("selectorText" in r && "style" in r) add(r.style as CSSStyleDeclaration);
      if ("cssRules" in r) rules(r.cssRules as CSSRuleList);
    }
  };
  for (const el of root.querySelectorAll<HTMLElement>("[style]")) add(el.style);
  for (const sheet of root.styleSheets) rules(sheet.cssRules);
}

const sanitize = (html: string) => purifier.sanitize(html, { FORCE_BODY: true, ADD_TAGS: ["style"] });

/** Draws in a scratch element of this page, offscreen, and hands back its markup; what
 * the drawing returns is called once the markup is read. */
async function scratch(draw: (el: HTMLElement) => Promise<(() => void) | undefined>) {
  const el = document.createElement("div");
  el.style.cssText = "position:fixed;left:-20000px;top:0;width:960px";
  document.body.append(el);
  let done: (() => void) | undefined;
  try {
    done = await draw(el);
    return el.innerHTML;
  } finally {
    done?.();
    el.remove();
  }
}

/** The slide renderer reads a deck's default text style as an object, in a step whose failure
 * no caller can catch, and a deck may have none: such a deck reads as having an empty one.
 * Called as soon as the renderer has made its deck, before the deck's parts are read. */
function withDefaultTextStyle(deck: { defaultTextStyleSource: unknown }) {
  let style: unknown;
  Object.defineProperty(deck, "defaultTextStyleSource", {
    configurable: true,
    get: () => style ?? {},
    set: (s: unknown) => {
      style = s;
    },
  });
}

type Render = (buffer: ArrayBuffer, doc: Document) => Promise<Node | null>;

function markup(doc: Document, html: string, frame = false): Node | null {
  const clean = sanitize(html);
  if (!clean.trim()) return null;
  const box = doc.createElement("div");
  if (frame) box.setAttribute("data-docx-responsive-frame", "");
  box.innerHTML = clean;
  return box;
}

/** One sheet as a table of text cells; `at` is where its first row and column sit in the
 * sheet, and `cut` adds the note that the rest is not drawn. */
function grid(
  doc: Document,
  name: string,
  rows: string[][],
  at: CellRange["s"],
  col: (n: number) => string,
  cut: boolean,
): HTMLElement {
  const section = doc.createElement("section");
  section.className = "sheet";
  const title = doc.createElement("h2");
  title.textContent = name;
  section.append(title);
  if (cut) {
    const note = doc.createElement("p");
    note.className = "sheet-note";
    note.textContent = T.sheetCut;
    section.append(note);
  }
  // built by appending: inserting rows and cells by index recounts the table each time
  const cell = (tag: "th" | "td", text: string) => {
    const el = doc.createElement(tag);
    el.textContent = text;
    return el;
  };
  const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
  const head = doc.createElement("tr");
  head.append(doc.createElement("th"));
  for (let c = 0; c < width; c++) head.append(cell("th", col(at.c + c)));
  const body = doc.createElement("tbody");
  rows.forEach((r, i) => {
    const tr = doc.createElement("tr");
    tr.append(cell("th", String(at.r + i + 1)));
    for (let c = 0; c < width; c++) tr.append(cell("td", r[c] ?? ""));
    body.append(tr);
  });
  const table = doc.createElement("table");
  table.append(doc.createElement("thead"), body);
  table.tHead?.append(head);
  section.append(table);
  return section;
}

const RENDERERS: Record<OfficeFamily, Render> = {
  async word(buffer, doc) {
    const { renderAsync } = await import("docx-preview");
    const html = await scratch(async (el) => {
      await renderAsync(buffer, el, el, {
        className: "docx",
        inWrapper: false,
        renderAltChunks: false,
        useBase64URL: true,
        experimental: false,
      });
      return undefined;
    });
    return markup(doc, html, true);
  },
  async sheet(buffer, doc) {
    const X = await import("@e965/xlsx");
    // rows past the cap are not even read; the sheet's full range still tells that they exist
    const book = X.read(new Uint8Array(buffer), { type: "array", sheetRows: SHEET_ROWS });
    const all = doc.createElement("div");
    let left = BOOK_CELLS;
    for (const name of book.SheetNames) {
      const sheet = book.Sheets[name];
      if (!sheet) continue;
      const ref = (sheet["!fullref"] as string | undefined) ?? sheet["!ref"];
      const used = ref ? X.utils.decode_range(ref) : null;
      const shown = used && shownRange(used, left);
      const rows = shown
        ? X.utils.sheet_to_json<string[]>(sheet, {
            header: 1,
            raw: false,
            defval: "",
            blankrows: true,
            range: shown.range,
          })
        : [];
      if (shown) left -= (shown.range.e.r - shown.range.s.r + 1) * (shown.range.e.c - shown.range.s.c + 1);
      const at = shown?.range.s ?? { r: 0, c: 0 };
      all.append(grid(doc, name, rows, at, (c) => X.utils.encode_col(c), used !== null && (shown?.cut ?? true)));
    }
    return all.childElementCount ? all : null;
  },
  async slides(buffer, doc) {
    const { init } = await import("pptx-preview");
    const html = await scratch(async (el) => {
      const v = init(el, { width: 960, height: 540, mode: "list" });
      const shown = v.preview(buffer);
      withDefaultTextStyle(v.pptx);
      await shown;
      return () => v.destroy();
    });
    return markup(doc, html);
  },
  async hwpx(buffer, doc) {
    const size = zipExpandedSize(new Uint8Array(buffer));
    if (size === null || size > HWPX_LIMIT) return null;
    const { HwpxReader } = await import("@ssabrojs/hwpxjs");
    const reader = new HwpxReader();
    await reader.loadFromArrayBuffer(buffer);
    const html = await reader.extractHtml({
      renderImages: true,
      renderTables: true,
      renderStyles: true,
      embedImages: true,
    });
    return markup(doc, html);
  },
};

const BASE_STYLE = `
:host{display:block;font-family:"${FONT_FAMILY}",sans-serif}
.file-render-host{padding:16px;width:max-content;min-width:100%;box-sizing:border-box}
.sheet-note{margin:0 0 6px;font-size:13px;color:#8a5a00}
.sheet h2{font-size:14px;font-weight:600;margin:12px 0 6px}
.sheet table{border-collapse:collapse;background:#fff;font-size:13px}
.sheet th,.sheet td{border:1px solid #d5dae3;padding:2px 6px;white-space:pre;text-align:left}
.sheet th{background:#f3f5f9;color:#5b6270;font-weight:500}
[data-docx-responsive-frame] section.docx{margin:0 auto 16px;background:#fff;box-shadow:0 1px 4px rgba(0,0,0,.15)}
`;

/** A viewer on the host element for one file; its zoom changes are reported to onZoom. */
export function documentViewer(host: HTMLElement, filename: string, onZoom: (z: ZoomState) => void): Viewer {
  const doc = host.ownerDocument;
  const root = host.shadowRoot ?? host.attachShadow({ mode: "open" });
  root.replaceChildren();
  const style = doc.createElement("style");
  style.textContent = BASE_STYLE;
  const stage = doc.createElement("div");
  stage.className = "file-render-host";
  root.append(style, stage);
  let scale = 1;
  let shown = false;

  const apply = (next: number) => {
    scale = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, next));
    stage.style.setProperty("zoom", String(scale));
    onZoom({ canZoomIn: scale < ZOOM_MAX, canZoomOut: scale > ZOOM_MIN, label: `${Math.round(scale * 100)}%` });
  };

  const viewer: Viewer = {
    root,
    async load({ filename: name, buffer }) {
      const family = officeFamily(name);
      if (!family) return false;
      await withFont(doc);
      const content = await RENDERERS[family](buffer, doc);
      if (!content) return false;
      stage.replaceChildren(content);
      fallBackToFont(root);
      shown = true;
      if (officeFit(filename) === "actual") apply(1);
      else viewer.fitToView("width");
      return true;
    },
    zoomIn: () => apply(scale * ZOOM_STEP),
    zoomOut: () => apply(scale / ZOOM_STEP),
    fitToView(mode, smallest = ZOOM_MIN) {
      if (!shown) return;
      if (mode === "actual") {
        apply(1);
        return;
      }
      stage.style.setProperty("zoom", "1");
      const natural = stage.scrollWidth;
      apply(natural > 0 ? Math.max(smallest, host.clientWidth / natural) : 1);
    },
    destroy() {
      shown = false;
      root.replaceChildren();
    },
  };
  return viewer;
}

/** After a load: brings Word page sections drawn in another document into the frame's own,
 * then fits the pages to the width. */
export function fitWordPages(host: HTMLElement, viewer: Viewer) {
  const doc = host.ownerDocument;
  const sections = viewer.root.querySelectorAll<HTMLElement>(
    ".file-render-host [data-docx-responsive-frame] > section.docx",
  );
  for (const s of sections) if (s.ownerDocument !== doc) s.replaceWith(doc.importNode(s, true));
  try {
    viewer.fitToView("width", 0.2);
  } catch {
    // a document that cannot be measured keeps its scale
  }
}
