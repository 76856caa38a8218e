import {
  mergeAttributes,
  type JSONContent,
  type MarkdownParseHelpers,
  type MarkdownRendererHelpers,
  type MarkdownToken,
} from "@tiptap/core";
import Image, { type ImageOptions } from "@tiptap/extension-image";
import Paragraph from "@tiptap/extension-paragraph";
import { Table } from "@tiptap/extension-table";
import { TableError, writeTable, type Align, type Cell } from "../model/tablePaste";
import { planSpans } from "./spans";
import { RICH as T } from "./texts";

// The rich editor's reading and writing of the body's own marks, so that a round through the
// editor keeps them: a notice image with its width mark, and merged cells with their span marks.

const NOTICE_IMAGE = /^notice:([0-9a-f-]{36})$/;
const WIDTH_TITLE = /^(25|50|75|100)%$/;
const SPAN_HREF = /^#span-(\d+)x(\d+)$/;

/** An image as the body writes it: a notice image with its width mark, others as plain images. */
export function imageMarkdown(attrs: { src?: unknown; alt?: unknown; title?: unknown }): string {
  const src = typeof attrs.src === "string" ? attrs.src : "";
  const title = typeof attrs.title === "string" ? attrs.title : "";
  const id = NOTICE_IMAGE.exec(src)?.[1];
  if (id) {
    const width = WIDTH_TITLE.exec(title)?.[1];
    return `![${T.imageAlt}](notice:${id})` + (width ? `[](#width-${width})` : "");
  }
  const alt = typeof attrs.alt === "string" ? attrs.alt : "";
  return title ? `![${alt}](${src} "${title.replace(/["\\]/g, "\\$&")}")` : `![${alt}](${src})`;
}

const alignOf = (a: unknown): Align => (a === "left" || a === "center" || a === "right" ? a : null);

interface MdCell {
  tokens?: MarkdownToken[];
  align?: unknown;
}

const blankText = (t: MarkdownToken) => t.type === "text" && !(t.text ?? "").trim();

/** The cell's span mark (an empty link leading the cell) and the tokens after it. */
function splitSpan(tokens: readonly MarkdownToken[]): { span: [number, number] | null; rest: MarkdownToken[] } {
  const first = tokens.findIndex((t) => !blankText(t));
  const lead = tokens[first];
  const m = lead?.type === "link" && !(lead.tokens?.length ?? 0) ? SPAN_HREF.exec(String(lead.href ?? "")) : null;
  if (!m) return { span: null, rest: [...tokens] };
  return { span: [Number(m[1]), Number(m[2])], rest: tokens.filter((_, i) => i !== first) };
}

/**
 * A Markdown table as editor content: span marks become merged cells by the rules the notice
 * reader applies, and a first row with a cell spanning rows makes every row a body row.
 */
export function parseTable(token: MarkdownToken, h: MarkdownParseHelpers): JSONContent {
  const aligns: unknown[] = Array.isArray(token.align) ? (token.align as unknown[]) : [];
  const source = [(token.header ?? []) as MdCell[], ...((token.rows ?? []) as MdCell[][])];
  const grid = source.map((row) => row.map((c) => splitSpan(c.tokens ?? [])));
  const plan = planSpans(
    grid.map((row) => row.map((c) => ({ span: c.span, empty: !c.span && c.rest.every(blankText) }))),
  );
  const headerRow = !plan[0]?.some((p) => p.rowSpan > 1);
  const rows = grid.map((row, r) =>
    h.createNode(
      "tableRow",
      {},
      row.flatMap((cell, c) => {
        const p = plan[r]![c]!;
        if (p.hidden) return [];
        const align = alignOf(aligns[c] ?? source[r]![c]!.align);
        const attrs = { colspan: p.colSpan, rowspan: p.rowSpan, ...(align ? { align } : {}) };
        const content = [{ type: "paragraph", content: h.parseInline(cell.rest) }];
        return [h.createNode(r === 0 && headerRow ? "tableHeader" : "tableCell", attrs, content)];
      }),
    ),
  );
  return h.createNode("table", undefined, rows);
}

/** A cell's paragraphs as one line of text; line breaks become "<br>" in the writer. */
function cellText(cell: JSONContent, h: MarkdownRendererHelpers): string {
  return (cell.content ?? [])
    .map((p) => h.renderChildren(p).replace(/(?: {2,}|\\)\n/g, "\n"))
    .join("\n")
    .replace(/^\s+|\s+$/g, "");
}

/** The editor's table as the body writes it, merged cells with their span marks. */
export function renderTable(node: JSONContent, h: MarkdownRendererHelpers): string {
  const rows: Cell[][] = (node.content ?? []).map((row) =>
    (row.content ?? []).map((cell) => ({
      text: cellText(cell, h),
      colspan: Number(cell.attrs?.colspan ?? 1) || 1,
      rowspan: Number(cell.attrs?.rowspan ?? 1) || 1,
      align: alignOf(cell.attrs?.align),
    })),
  );
  return writeTable(rows, Number.MAX_SAFE_INTEGER);
}

/** Reads an inline image's bytes by attachment id. */
export type ImageReader = (id: string) => Promise<{ bytes: Uint8Array; type: string }>;

/**
 * Inline images: a notice image shows its bytes from the reader as an object address (the
 * page never loads a "notice:" address), freed when the view goes.
 */
export const NoticeImage = Image.extend<ImageOptions & { read: ImageReader | null }>({
  addOptions() {
    return { ...this.parent!(), read: null };
  },
  renderMarkdown: (node: JSONContent) => imageMarkdown(node.attrs ?? {}),
  // written out (copying, for one) a notice image keeps its address out of "src"
  renderHTML({ HTMLAttributes }) {
    const { src, ...rest } = HTMLAttributes as { src?: unknown };
    const notice = typeof src === "string" && NOTICE_IMAGE.test(src);
    return [
      "img",
      mergeAttributes(this.options.HTMLAttributes, notice ? { ...rest, "data-src": src } : { src, ...rest }),
    ];
  },
  addNodeView() {
    const read = this.options.read;
    return ({ node }) => {
      const img = document.createElement("img");
      const src = String(node.attrs.src ?? "");
      const id = NOTICE_IMAGE.exec(src)?.[1];
      const title = typeof node.attrs.title === "string" ? node.attrs.title : "";
      img.alt = typeof node.attrs.alt === "string" && node.attrs.alt ? node.attrs.alt : T.imageAlt;
      if (WIDTH_TITLE.test(title)) img.style.width = title;
      let url: string | null = null;
      let live = true;
      if (id && read)
        read(id)
          .then(({ bytes, type }) => {
            if (!live) return;
            url = URL.createObjectURL(new Blob([bytes.slice().buffer], { type }));
            img.src = url;
          })
          .catch(() => {
            if (live) img.alt = T.imageFailed;
          });
      else if (!id) img.alt = T.imageFailed;
      return {
        dom: img,
        destroy: () => {
          live = false;
          if (url) URL.revokeObjectURL(url);
        },
      };
    };
  },
});

/** A paragraph holding only an image stays a paragraph: the images are inline. */
export const NoticeParagraph = Paragraph.extend({
  parseMarkdown(token: MarkdownToken, h: MarkdownParseHelpers) {
    const tokens = token.tokens ?? [];
    if (tokens.length === 1 && tokens[0]!.type === "image")
      return h.createNode("paragraph", undefined, h.parseInline(tokens));
    return this.parent!(token, h);
  },
});

export const NoticeTable = Table.extend({
  parseMarkdown: (token: MarkdownToken, h: MarkdownParseHelpers) => parseTable(token, h),
  renderMarkdown(node: JSONContent, h: MarkdownRendererHelpers, ctx) {
    try {
      return renderTable(node, h);
    } catch (e) {
      // a table the writer cannot place is still written, without its merges
      if (!(e instanceof TableError) || !this.parent) throw e;
      return this.parent(node, h, ctx);
    }
  },
});
