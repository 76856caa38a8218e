import { previewKind } from "../model/preview";
import { tableFromClipboard } from "../model/tablePaste";
import { RICH, T } from "./texts";

// Notices as the list, the dialog and the editor read and build them.

export interface NoticeFile {
  id: string;
  filename: string;
  size: number;
  content_type?: string | null;
  /** bytes of a file added in the editor and not saved yet */
  local?: Blob;
}

export interface Notice {
  id: string;
  version: number;
  title: string;
  body: string;
  pinned: boolean;
  is_read: boolean;
  author_name: string;
  created_at: string;
  updated_at: string;
  files: NoticeFile[];
}

export const PAGE = 30;
export const TITLE_LIMIT = 150;
export const BODY_LIMIT = 20_000;
export const FILE_LIMIT = 10;
export const TOTAL_LIMIT = 20 * 1024 * 1024;
export const INLINE_TYPES = ["image/jpeg", "image/png", "image/gif", "image/webp"];

const SPAN_OR_WIDTH = /\[\]\(#(?:span-\d+x\d+|width-\d+)\)/g;
const COLOUR = /\[([^\]]*)\]\(#color-[0-9a-fA-F]{6}\)/g;
const TABLE_LINE = /^\|.*\|/;
const DELIMITER_ROW = /^[|:\-\s]+$/;

/** One line of text for the list: marks removed, table rows as their cells joined by " · ". */
export function noticeSummary(body: string): string {
  const plain = body.replace(SPAN_OR_WIDTH, "").replace(COLOUR, "$1");
  const lines = plain.split("\n");
  if (!lines.some((l) => TABLE_LINE.test(l))) return plain;
  return lines
    .filter((l) => !(l.includes("|") && DELIMITER_ROW.test(l)))
    .map((l) =>
      TABLE_LINE.test(l)
        ? l
            .split("|")
            .map((c) => c.trim())
            .filter((c) => c !== "")
            .join(" · ")
        : l,
    )
    .join("\n");
}

/** The body length as it is limited: code points of the trimmed text. */
export const bodyLength = (body: string) => Array.from(body.trim()).length;

export function bodyError(body: string): string | null {
  return bodyLength(body) > BODY_LIMIT ? T.bodyTooLong : null;
}

/** Why files cannot be added to the attachments, checked in this order; null when they can. */
export function addFilesError(current: readonly NoticeFile[], added: readonly File[], inline: boolean): string | null {
  if (current.length + added.length > FILE_LIMIT) return T.tooMany;
  if (added.some((f) => f.size === 0)) return T.emptyFile;
  const total = [...current, ...added].reduce((n, f) => n + f.size, 0);
  if (total > TOTAL_LIMIT) return T.tooLarge;
  if (inline && added.some((f) => !INLINE_TYPES.includes(f.type))) return T.badImage;
  return null;
}

export const newAttachment = (f: File): NoticeFile => ({
  id: crypto.randomUUID(),
  filename: f.name,
  size: f.size,
  content_type: f.type || null,
  local: f,
});

/**
 * What a paste into the body brings: a spreadsheet range as a Markdown table, else the image
 * files to add as inline images, else nothing of ours. A table that does not fit throws.
 */
export function readPaste(data: DataTransfer): { table: string } | { images: File[] } | null {
  const table = tableFromClipboard({ text: data.getData("text/plain"), html: data.getData("text/html") }, BODY_LIMIT);
  if (table !== null) return { table };
  const images = Array.from(data.files).filter((f) => f.type.startsWith("image/"));
  return images.length > 0 ? { images } : null;
}

export const imageMark = (id: string) => `![${RICH.imageAlt}](notice:${id})`;

/** Takes every mark of the image, and the width mark right after each, out of the body. */
export function removeImage(body: string, id: string): string {
  const esc = id.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return body.replace(
    new RegExp(`!\\[[^\\]]*\\]\\(notice:${esc}(?: "[^"]*")?\\)(?:\\[\\]\\(#width-\\d+\\))?`, "g"),
    "",
  );
}

/** An inline image that can be put into the body or taken out of it; null for other files. */
export function bodyPlacement(body: string, f: NoticeFile): "in" | "out" | null {
  if (!INLINE_TYPES.includes(f.content_type ?? "")) return null;
  return removeImage(body, f.id) !== body ? "in" : "out";
}

/** The note after a file's size in the notice's attachment list. */
export const previewNote = (f: NoticeFile) =>
  previewKind({ filename: f.filename, size: f.size, content_type: f.content_type }) === "none"
    ? T.previewNone
    : T.previewable;

export type SaveFile = { id: string } | { id: string; filename: string; base64: string };

export interface NoticeRequest {
  title: string;
  body: string;
  pinned: boolean;
  files: SaveFile[];
}

export async function noticeRequest(
  title: string,
  body: string,
  pinned: boolean,
  files: readonly NoticeFile[],
  encode: (b: Blob) => Promise<string>,
): Promise<NoticeRequest> {
  const out: SaveFile[] = [];
  for (const f of files)
    out.push(f.local ? { id: f.id, filename: f.filename, base64: await encode(f.local) } : { id: f.id });
  return { title: title.trim(), body: body.trim(), pinned, files: out };
}
