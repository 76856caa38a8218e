import * as CFB from "cfb";
import { asBytes, decodeCp1252, decodeUtf16, FormatError, Reader } from "./bytes";

// Text of a Word 97-2003 document from its piece table. The main document is the first
// ccpText characters; each piece names where its characters lie in the WordDocument stream
// and whether they are stored as 8-bit (Windows-1252) or UTF-16 text.

const WORD_IDENT = 0xa5ec;
const FLAG_ENCRYPTED = 0x0100;
const FLAG_TABLE_1 = 0x0200;
const PIECE_COMPRESSED = 0x40000000;
const CLX_PRC = 0x01;
const CLX_PCDT = 0x02;
/** index of fcClx among the FIB's offset/length pairs */
const CLX_PAIR = 33;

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

/** The raw characters of the main document, Word's control marks still in place. */
export function wordText(cfb: CFB.CFB$Container): string {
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
  const fcClx = doc.u32(fcLcb + 8 * CLX_PAIR);
  const lcbClx = doc.u32(fcLcb + 8 * CLX_PAIR + 4);

  let text = "";
  for (const piece of pieces(table, fcClx, lcbClx)) {
    const end = Math.min(piece.cpEnd, ccpText);
    if (end <= piece.cpStart) continue;
    const count = end - piece.cpStart;
    text += piece.compressed ? decodeCp1252(doc.slice(piece.fc, count)) : decodeUtf16(doc.slice(piece.fc, 2 * count));
  }
  return text;
}

/**
 * Plain text from Word's marks: a field keeps its shown result and drops its instructions;
 * paragraph and line marks become line breaks; a cell mark becomes a tab, and the mark that
 * ends a table row (a second mark right after the last cell's) a line break.
 */
export function plainWordText(raw: string): string {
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
