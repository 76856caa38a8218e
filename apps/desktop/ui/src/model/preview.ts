// What kind of preview a file gets, and how a text file's bytes are read.
import { FILE_CARD } from "./texts";

export const PREVIEW_LIMIT = 20_971_520;
export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp"];
const TEXT = /\.(txt|md|markdown|csv|tsv|log|json|jsonl|xml|yaml|yml|srt)$/i;

export type PreviewKind = "image" | "text" | "pdf" | "office" | "none";

export interface PreviewSource {
  filename: string;
  size: number;
  content_type?: string | null;
}

/** The preview a file gets by its size, type and name. */
export function previewKind(f: PreviewSource): PreviewKind {
  const type = (f.content_type ?? "").toLowerCase();
  if (f.size > PREVIEW_LIMIT) return "none";
  if (IMAGE_TYPES.includes(type)) return "image";
  if (officeFamily(f.filename)) return "office";
  if (/\.pdf$/i.test(f.filename) || type === "application/pdf") return "pdf";
  if (TEXT.test(f.filename) || type.startsWith("text/")) return "text";
  return "none";
}

/** The kind by name alone, as the file-search button and the office viewer decide. */
export function documentKindByName(name: string): "pdf" | "office" | "none" {
  return officeFamily(name) ? "office" : /\.pdf$/i.test(name) ? "pdf" : "none";
}

export const isMarkdownFile = (f: PreviewSource) =>
  /\.(md|markdown)$/i.test(f.filename) || (f.content_type ?? "").toLowerCase().startsWith("text/markdown");

/** A text file's bytes: UTF-8 when they are valid UTF-8, else EUC-KR. */
export function decodeText(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("euc-kr").decode(bytes);
  }
}

/** A file card's size line: the size, and whether it previews or is over the limit. */
export function cardNote(f: PreviewSource, sizeText: string): string {
  if (f.size > PREVIEW_LIMIT) return FILE_CARD.overLimit(sizeText);
  return previewKind(f) === "none" ? sizeText : FILE_CARD.previews(sizeText);
}

/** A file size in lists of files being chosen or kept: B, then KB or MB with one decimal, spaced. */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}

/** A file size as people read it: B, KB, or MB with one decimal. */
export const fileSize = (n: number) =>
  n >= 1024 ** 2 ? `${(n / 1024 ** 2).toFixed(1)}MB` : n >= 1024 ? `${Math.round(n / 1024)}KB` : `${n}B`;

/**
 * The renderer that shows an office file, by its extension; null when no open renderer reads
 * it. Only these office files are offered for preview: the old binary Word, slide and Hangul
 * formats (doc, dot, ppt, pot, hwp) would only ever end in the viewer's error.
 */
export type OfficeFamily = "word" | "sheet" | "slides" | "hwpx";
const FAMILIES: [RegExp, OfficeFamily][] = [
  [/\.(docx|docm|dotx|dotm)$/i, "word"],
  [/\.(xls|xlsx|xlsm|xlsb|xlt|xltx|xltm)$/i, "sheet"],
  [/\.(pptx|pptm|potx|potm|ppsx|ppsm)$/i, "slides"],
  [/\.hwpx$/i, "hwpx"],
];
export const officeFamily = (name: string): OfficeFamily | null => FAMILIES.find(([re]) => re.test(name))?.[1] ?? null;

const SCRIPTED_FRAME = /\.(xls|xlsx|xlsm|xlsb|xlt|xltx|xltm|ppt|pot)$/i;
/** The document frame's sandbox: spreadsheets and old slide decks get scripts, the rest do not. */
export const frameSandbox = (name: string) =>
  SCRIPTED_FRAME.test(name) ? "allow-same-origin allow-scripts" : "allow-same-origin";

/** Spreadsheets open at their actual size, every other document fitted to the width. */
export const officeFit = (name: string): "actual" | "width" =>
  /\.(xls|xlsx|xlsm|xlsb|xlt|xltx|xltm)$/i.test(name) ? "actual" : "width";

/** The scale a PDF page is drawn at: as large as fits 2000 by 4000 pixels. */
export const pdfScale = (width: number, height: number) => Math.min(2000 / width, 4000 / height);
