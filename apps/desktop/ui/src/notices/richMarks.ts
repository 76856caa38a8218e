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
import { TableError, writeTable, type Align, type Cell } from "../conversation/tablePaste";
import { RICH as T } from "./texts";

// The rich editor's writing of the body's own marks, so that a round through the editor keeps
// them: a notice image with its width mark, and merged table cells with their span marks.

const NOTICE_IMAGE = /^notice:([0-9a-f-]{36})$/;
const WIDTH_TITLE = /^(25|50|75|100)%$/;

/** An image as the body writes it: a notice image with its width mark, others as plain images. */
export function imageMarkdown(attrs: { src?: unknown; alt?: unknown; title?: unknown }): string {
  const src = typeof attrs.src === "string" ? attrs.src : "";
  const title = typeof attrs.title === "string" ? attrs.title : "";
  const id = NOTICE_IMAGE.exec(src)?.[1];
  if (id) {
    const width = WIDTH_TITLE.exec(title)?.[1];
    return `![이미지](notice:${id})` + (width ? `[](#width-${width})` : "");
  }
  const alt = typeof attrs.alt === "string" ? attrs.alt : "";
  return title ? `![${alt}](${src} "${title.replace(/["\\]/g, "\\$&")}")` : `![${alt}](${src})`;
}

const alignOf = (a: unknown): Align => (a === "left" || a === "center" || a === "right" ? a : null);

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
