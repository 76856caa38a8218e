// Pasting a spreadsheet range or a web page's table as a Markdown table, with the span
// marks "[](#span-CxR)" for merged cells.
import { TABLE_PASTE } from "./texts";

export const TOO_LARGE = TABLE_PASTE.tooLarge;
export const BAD_SPAN = TABLE_PASTE.badSpan;
const HTML_MAX = 8_000_000;
const CELL_MAX = 5000;

export type Align = "left" | "center" | "right" | null;

export interface Cell {
  text: string;
  colspan: number;
  rowspan: number;
  align?: Align;
}

export class TableError extends Error {}

/** Tab-separated values: quoted cells may hold tabs, line breaks and doubled quotes. */
export function readTsv(text: string): Cell[][] {
  const src = text.replace(/\r\n?/g, "\n").replace(/\n$/, "");
  const rows: Cell[][] = [];
  let row: Cell[] = [];
  let cell = "";
  let quoted = false;
  let startOfCell = true;
  const push = () => {
    row.push({ text: cell, colspan: 1, rowspan: 1 });
    cell = "";
    startOfCell = true;
  };
  for (let i = 0; i < src.length; i++) {
    const c = src[i]!;
    if (quoted) {
      if (c === '"' && src[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"' && startOfCell) {
      quoted = true;
      startOfCell = false;
    } else if (c === "\t") push();
    else if (c === "\n") {
      push();
      rows.push(row);
      row = [];
    } else {
      cell += c;
      startOfCell = false;
    }
  }
  push();
  rows.push(row);
  return rows;
}

function alignOf(el: Element): Align {
  const a = (el.getAttribute("align") ?? (el as HTMLElement).style.textAlign).toLowerCase();
  return a === "left" || a === "center" || a === "right" ? a : null;
}

/** The first table of a page's HTML, its cells as trimmed text with their spans; null without one. */
export function readHtmlTable(html: string): Cell[][] | null {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const table = doc.querySelector("table");
  if (!table) return null;
  table.querySelectorAll("style, script, template").forEach((e) => e.remove());
  table.querySelectorAll("br").forEach((e) => e.replaceWith("\n"));
  table.querySelectorAll("p, div").forEach((e) => e.append("\n"));
  const rows = [...table.querySelectorAll("tr")].map((tr) =>
    [...tr.children]
      .filter((c) => c.tagName === "TD" || c.tagName === "TH")
      .map((c) => ({
        text: c.textContent.replace(/\u00a0/g, " ").trim(),
        colspan: Math.max(1, Number(c.getAttribute("colspan")) || 1),
        rowspan: Math.max(1, Number(c.getAttribute("rowspan")) || 1),
        align: alignOf(c),
      })),
  );
  return rows.length > 0 ? rows : null;
}

const escapeCell = (s: string) => s.replace(/[\\`*_~[\]<>|&]/g, "\\$&");

/** Escapes every "|" that is not already escaped; backslash pairs stay as they are. */
function escapePipes(s: string): string {
  let out = "";
  let slashes = 0;
  for (const c of s) {
    if (c === "|" && slashes % 2 === 0) out += "\\";
    slashes = c === "\\" ? slashes + 1 : 0;
    out += c;
  }
  return out;
}

const DELIMITER: Record<string, string> = { center: ":---:", right: "---:", left: ":---", none: "---" };

/** Writes rows of cells as a Markdown table; spanning cells carry their span mark. */
export function writeTable(rows: readonly Cell[][], cellLimit = CELL_MAX): string {
  const grid: (string | null)[][] = rows.map(() => []);
  let width = 0;
  rows.forEach((row, r) => {
    let col = 0;
    for (const cell of row) {
      while (grid[r]![col] !== undefined) col++;
      const height = Math.min(cell.rowspan, rows.length - r);
      if (col + cell.colspan > cellLimit || rows.length * (col + cell.colspan) > cellLimit)
        throw new TableError(TOO_LARGE);
      for (let dr = 0; dr < height; dr++)
        for (let dc = 0; dc < cell.colspan; dc++)
          if (grid[r + dr]![col + dc] !== undefined) throw new TableError(BAD_SPAN);
      const mark = cell.colspan > 1 || height > 1 ? `[](#span-${cell.colspan}x${height})` : "";
      for (let dr = 0; dr < height; dr++)
        for (let dc = 0; dc < cell.colspan; dc++) grid[r + dr]![col + dc] = dr === 0 && dc === 0 ? null : "";
      grid[r]![col] = mark + escapePipes(cell.text).replace(/\n/g, "<br>");
      col += cell.colspan;
      width = Math.max(width, col);
    }
  });
  if (width * rows.length > cellLimit) throw new TableError(TOO_LARGE);
  if (width === 0) return "";
  const line = (cells: string[]) => `| ${cells.join(" | ")} |`;
  const full = grid.map((row) => Array.from({ length: width }, (_, i) => row[i] ?? ""));
  const aligns: string[] = [];
  let c = 0;
  for (const cell of rows[0] ?? []) {
    for (let i = 0; i < cell.colspan; i++) aligns[c + i] = DELIMITER[cell.align ?? "none"]!;
    c += cell.colspan;
  }
  const delimiter = Array.from({ length: width }, (_, i) => aligns[i] ?? DELIMITER.none!);
  return [line(full[0]!), line(delimiter), ...full.slice(1).map(line)].join("\n");
}

/**
 * The clipboard's table as Markdown text: null when it holds none; a TableError when it is
 * too large for `limit` characters or its merged cells overlap.
 */
export function tableFromClipboard(
  data: { text: string; html: string },
  limit: number,
  readHtml: (html: string) => Cell[][] | null = readHtmlTable,
): string | null {
  const hasTab = data.text.includes("\t");
  const hasTable = /<table[\s>]/i.test(data.html);
  if (!hasTab && !hasTable) return null;
  if (data.text.length > 2 * limit || data.html.length > HTML_MAX) throw new TableError(TOO_LARGE);
  const rows = (hasTable ? readHtml(data.html) : null) ?? (hasTab ? readTsv(data.text) : null);
  if (!rows) return null;
  if (rows.length === 1 && rows[0]!.length < 2 && (rows[0]![0]?.text ?? "") === "") return null;
  const escaped = rows.map((r) => r.map((c) => ({ ...c, text: escapeCell(c.text) })));
  const md = writeTable(escaped);
  if (md.length > limit) throw new TableError(TOO_LARGE);
  return md;
}

/** The text area's value with the table in place of the selection, set off by blank lines. */
export function insertTableText(
  value: string,
  selection: { start: number; end: number },
  table: string,
  limit: number,
): { value: string; caret: number } {
  const before = value.slice(0, selection.start);
  const block = (before !== "" ? "\n\n" : "") + table + "\n\n";
  const next = before + block + value.slice(selection.end);
  if (next.trim().length > limit) throw new TableError(TABLE_PASTE.overLimit(limit));
  return { value: next, caret: before.length + block.length };
}
