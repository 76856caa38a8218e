// The composer's formatting bar: each button changes the draft around the selection.
import { FORMAT_LABELS, FORMAT_TABLE } from "./texts";

export type FormatKind =
  "bold" | "italic" | "strike" | "code" | "link" | "bullets" | "quote" | "codeBlock" | "checklist" | "table";

export interface Edit {
  text: string;
  /** The selection after the change. */
  start: number;
  end: number;
}

/** The buttons in their order, with their names. */
export const FORMATS = Object.entries(FORMAT_LABELS) as [FormatKind, string][];

const WRAPS: Partial<Record<FormatKind, [string, string]>> = {
  bold: ["**", "**"],
  italic: ["_", "_"],
  strike: ["~~", "~~"],
  code: ["`", "`"],
  link: ["[", "](https://)"],
};

const PREFIXES: Partial<Record<FormatKind, string>> = { bullets: "- ", quote: "> ", checklist: "- [ ] " };

/** Applies one format to the draft's selection (start ≤ end). */
export function applyFormat(text: string, start: number, end: number, kind: FormatKind): Edit {
  const before = text.slice(0, start),
    picked = text.slice(start, end),
    after = text.slice(end);
  const wrap = WRAPS[kind];
  if (wrap) {
    const [open, close] = wrap;
    return { text: before + open + picked + close + after, start: start + open.length, end: end + open.length };
  }
  const prefix = PREFIXES[kind];
  if (prefix) {
    // every line the selection touches gets the prefix
    const lineStart = text.lastIndexOf("\n", start - 1) + 1;
    const lines = text.slice(lineStart, end).split("\n");
    const body = lines.map((l) => prefix + l).join("\n");
    const out = text.slice(0, lineStart) + body + after;
    return { text: out, start: start + prefix.length, end: lineStart + body.length };
  }
  if (kind === "codeBlock") {
    const lead = before === "" || before.endsWith("\n") ? "" : "\n";
    const open = `${lead}\`\`\`\n`;
    return {
      text: `${before}${open}${picked}\n\`\`\`\n${after}`,
      start: start + open.length,
      end: end + open.length,
    };
  }
  const lead = before === "" || before.endsWith("\n") ? "" : "\n";
  const inserted = lead + FORMAT_TABLE;
  return { text: before + inserted + after, start: start + inserted.length, end: start + inserted.length };
}

/** The format a shortcut stands for: Ctrl (⌘) with B, I, or Shift+X. */
export function formatOfKey(e: {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (!e.shiftKey && key === "b") return "bold";
  if (!e.shiftKey && key === "i") return "italic";
  if (e.shiftKey && key === "x") return "strike";
  return null;
}
