import * as CFB from "cfb";
import { asBytes, decodeCp1252, decodeUtf16, FormatError, Reader } from "./bytes";

// Text of a Word 97-2003 document from its piece table. The main document is the first
// ccpText characters; each piece names where its characters lie in the WordDocument stream
// and whether they are stored as 8-bit (Windows-1252) or UTF-16 text. The paragraph
// properties say which paragraphs lie inside a table, so that a cell of several paragraphs
// stays one cell.

const WORD_IDENT = 0xa5ec;
const FLAG_ENCRYPTED = 0x0100;
const FLAG_TABLE_1 = 0x0200;
const PIECE_COMPRESSED = 0x40000000;
const CLX_PRC = 0x01;
const CLX_PCDT = 0x02;
/** index of fcClx among the FIB's offset/length pairs */
const CLX_PAIR = 33;
/** index of fcPlcfBtePapx, the paragraph properties' page table */
const PAPX_PAIR = 13;
const FKP_SIZE = 512;
const BX_SIZE = 13;
const SPRM_IN_TABLE = 0x2416;
const SPRM_TABLE_DEPTH = 0x6649;
const SPRM_DEF_TABLE = 0xd608;
const SPRM_CHANGE_TABS = 0xc615;
/** operand sizes by a property's spra (its top three bits); 0 is a counted operand */
const OPERAND_SIZE = [1, 1, 2, 4, 2, 2, 0, 3];

function stream(cfb: CFB.CFB$Container, name: string): Reader {
  const entry = CFB.find(cfb, name);
  if (!entry) throw new FormatError(`no ${name} stream`);
  return new Reader(asBytes(entry.content));
}

interface Piece {
  cpStart: number;
  cpEnd: number;
  fc: number;
  compressed: boolean;
}

function pieces(table: Reader, at: number, size: number): Piece[] {
  const end = at + size;
  let p = at;
  while (p < end) {
    const kind = table.slice(p, 1)[0];
    if (kind === CLX_PRC) {
      p += 3 + table.u16(p + 1);
    } else if (kind === CLX_PCDT) {
      const lcb = table.u32(p + 1);
      const base = p + 5;
      const n = (lcb - 4) / 12;
      if (!Number.isInteger(n) || n < 0) throw new FormatError("bad piece table");
      const out: Piece[] = [];
      for (let i = 0; i < n; i++) {
        const fc = table.u32(base + 4 * (n + 1) + 8 * i + 2);
        out.push({
          cpStart: table.u32(base + 4 * i),
          cpEnd: table.u32(base + 4 * (i + 1)),
          fc: fc & PIECE_COMPRESSED ? (fc & ~PIECE_COMPRESSED) / 2 : fc,
          compressed: (fc & PIECE_COMPRESSED) !== 0,
        });
      }
      return out;
    } else {
      throw new FormatError("bad piece table");
    }
  }
  throw new FormatError("no piece table");
}

/** Byte ranges of the WordDocument stream, sorted, whose paragraphs lie inside a table. */
type Ranges = [number, number][];

/** The size of the operand of the property at `at`, its code already read. */
function operandSize(r: Reader, at: number, sprm: number): number {
  const fixed = OPERAND_SIZE[sprm >>> 13]!;
  if (fixed) return fixed;
  if (sprm === SPRM_DEF_TABLE) return 2 + r.u16(at) - 1;
  const cb = r.slice(at, 1)[0]!;
  if (sprm === SPRM_CHANGE_TABS && cb === 255) throw new FormatError("unsupported tab change");
  return 1 + cb;
}

/** Whether a paragraph's properties (a run of properties from `at` to `end`) put it inside a table. */
function inTable(r: Reader, at: number, end: number): boolean {
  for (let p = at; p + 2 <= end;) {
    const sprm = r.u16(p);
    const size = operandSize(r, p + 2, sprm);
    if (sprm === SPRM_IN_TABLE && r.slice(p + 2, 1)[0] !== 0) return true;
    if (sprm === SPRM_TABLE_DEPTH && r.u32(p + 2) > 0) return true;
    p += 2 + size;
  }
  return false;
}

/** The paragraphs inside tables, from the pages of paragraph properties the table stream lists. */
function tableRanges(doc: Reader, table: Reader, at: number, size: number): Ranges {
  if (size === 0) return [];
  const n = (size - 4) / 8;
  if (!Number.isInteger(n) || n < 0) throw new FormatError("bad paragraph property table");
  const out: Ranges = [];
  for (let i = 0; i < n; i++) {
    const page = (table.u32(at + 4 * (n + 1) + 4 * i) & 0x3fffff) * FKP_SIZE;
    const runs = doc.slice(page + FKP_SIZE - 1, 1)[0]!;
    for (let k = 0; k < runs; k++) {
      const offset = doc.slice(page + 4 * (runs + 1) + BX_SIZE * k, 1)[0]! * 2;
      if (offset === 0) continue; // no properties of its own: not in a table
      const cb = doc.slice(page + offset, 1)[0]!;
      const start = cb ? page + offset + 1 : page + offset + 2;
      const length = cb ? 2 * cb - 1 : 2 * doc.slice(page + offset + 1, 1)[0]!;
      // the style index comes first, then the properties
      if (inTable(doc, start + 2, start + length)) out.push([doc.u32(page + 4 * k), doc.u32(page + 4 * (k + 1))]);
    }
  }
  return out.sort((a, b) => a[0] - b[0]);
}

function covered(ranges: Ranges, fc: number): boolean {
  let lo = 0;
  let hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const [start, end] = ranges[mid]!;
    if (fc < start) hi = mid - 1;
    else if (fc >= end) lo = mid + 1;
    else return true;
  }
  return false;
}

/** The main document's raw characters, and the positions of its paragraph marks inside table cells. */
export interface WordText {
  raw: string;
  cellParagraphs: ReadonlySet<number>;
}

/** The raw characters of the main document, Word's control marks still in place. */
export function wordText(cfb: CFB.CFB$Container): WordText {
  const doc = stream(cfb, "WordDocument");
  if (doc.u16(0) !== WORD_IDENT) throw new FormatError("not a Word document");
  const flags = doc.u16(10);
  if (flags & FLAG_ENCRYPTED) throw new FormatError("encrypted document");
  const table = stream(cfb, flags & FLAG_TABLE_1 ? "1Table" : "0Table");

  // FibBase (32 bytes), then the counted arrays fibRgW, fibRgLw and fibRgFcLcb
  const csw = doc.u16(32);
  const lw = 34 + 2 * csw;
  const cslw = doc.u16(lw);
  const ccpText = doc.u32(lw + 2 + 3 * 4);
  const fcLcb = lw + 2 + 4 * cslw + 2;
  if (doc.u16(fcLcb - 2) <= CLX_PAIR) throw new FormatError("no piece table");
  const pair = (i: number) => [doc.u32(fcLcb + 8 * i), doc.u32(fcLcb + 8 * i + 4)] as const;
  const ranges = tableRanges(doc, table, ...pair(PAPX_PAIR));

  let raw = "";
  const cellParagraphs = new Set<number>();
  for (const piece of pieces(table, ...pair(CLX_PAIR))) {
    const end = Math.min(piece.cpEnd, ccpText);
    if (end <= piece.cpStart) continue;
    const count = end - piece.cpStart;
    const text = piece.compressed
      ? decodeCp1252(doc.slice(piece.fc, count))
      : decodeUtf16(doc.slice(piece.fc, 2 * count));
    const width = piece.compressed ? 1 : 2;
    for (let k = text.indexOf("\r"); k >= 0; k = text.indexOf("\r", k + 1))
      if (covered(ranges, piece.fc + width * k)) cellParagraphs.add(raw.length + k);
    raw += text;
  }
  return { raw, cellParagraphs };
}

/**
 * Plain text from Word's marks: a field keeps its shown result and drops its instructions;
 * paragraph and line marks become line breaks, but the paragraphs of one table cell (the
 * marks at `cellParagraphs`) are joined by a blank; a cell mark becomes a tab, and the mark
 * that ends a table row (a second mark right after the last cell's) a line break.
 */
export function plainWordText(raw: string, cellParagraphs: ReadonlySet<number> = new Set()): string {
  let out = "";
  const fields: boolean[] = []; // per open field: still inside its instructions
  for (let i = 0; i < raw.length; i++) {
    const c = raw[i]!;
    if (c === "\x13") {
      fields.push(true);
      continue;
    }
    if (c === "\x14") {
      if (fields.length) fields[fields.length - 1] = false;
      continue;
    }
    if (c === "\x15") {
      fields.pop();
      continue;
    }
    if (fields.includes(true)) continue;
    switch (c) {
      case "\r":
        out += cellParagraphs.has(i) ? " " : "\n";
        break;
      case "\x0b":
      case "\x0c":
        out += "\n";
        break;
      case "\x07":
        if (raw[i + 1] === "\x07") {
          out += "\n";
          i++;
        } else {
          out += "\t";
        }
        break;
      case "\x1e":
        out += "-";
        break;
      case "\xa0":
        out += " ";
        break;
      default:
        // other control characters mark objects, pictures and footnote anchors
        if (c >= " " || c === "\t") out += c;
    }
  }
  return out;
}
