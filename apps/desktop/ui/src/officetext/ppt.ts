import * as CFB from "cfb";
import { asBytes, decodeCp1252, decodeUtf16, FormatError, Reader } from "./bytes";

// Text of a PowerPoint 97-2003 presentation, slide by slide. Placeholder text (titles and
// bodies) is kept in the document's slide list, one run of text atoms after each slide's
// persist atom; text boxes keep theirs inside the slide container. The slide list gives the
// order; each slide's container is found through the persist directory, since a saved file
// may hold its slides in any order and keep superseded copies of edited ones. Masters, notes
// and handouts are left out. Word-art keeps its text among the shape's drawing properties.

const Rec = {
  Document: 1000,
  Slide: 1006,
  SlidePersist: 1011,
  TextChars: 4000,
  TextBytes: 4008,
  SlideListWithText: 4080,
  UserEdit: 4085,
  CurrentUser: 4086,
  PersistDirectory: 6002,
  ShapeProperties: 0xf00b,
  MoreShapeProperties: 0xf122,
} as const;
/** the drawing property of a word-art shape's text, a NUL-ended UTF-16 string */
const WORD_ART_TEXT = 0x00c0;
const PROPERTY_ID = 0x3fff;
const PROPERTY_COMPLEX = 0x8000;
const SLIDES_INSTANCE = 0;
const HEADER = 8;

interface Record {
  type: number;
  instance: number;
  container: boolean;
  body: number;
  end: number;
}

function recordAt(r: Reader, p: number, to: number): Record {
  const verInstance = r.u16(p);
  const end = p + HEADER + r.u32(p + 4);
  if (end > to) throw new FormatError(`record at ${p} runs past its container`);
  return {
    type: r.u16(p + 2),
    instance: verInstance >> 4,
    container: (verInstance & 0xf) === 0xf,
    body: p + HEADER,
    end,
  };
}

function* records(r: Reader, from: number, to: number): Generator<Record> {
  for (let p = from; p + HEADER <= to;) {
    const rec = recordAt(r, p, to);
    yield rec;
    p = rec.end;
  }
}

/** The record of the given type starting at a stream offset. */
function expectAt(r: Reader, p: number, type: number): Record {
  const rec = recordAt(r, p, r.bytes.length);
  if (rec.type !== type) throw new FormatError(`record ${type} expected at ${p}, found ${rec.type}`);
  return rec;
}

interface Edits {
  /** Persist id → stream offset, the newest save's entry winning. */
  offsets: Map<number, number>;
  documentRef: number;
}

/** Follows the chain of saves from the newest one back to the first. */
function readEdits(r: Reader, currentEdit: number): Edits {
  const offsets = new Map<number, number>();
  const seen = new Set<number>();
  let documentRef: number | null = null;
  for (let at = currentEdit; !seen.has(at);) {
    seen.add(at);
    const edit = expectAt(r, at, Rec.UserEdit);
    documentRef ??= r.u32(edit.body + 16);
    const dir = expectAt(r, r.u32(edit.body + 12), Rec.PersistDirectory);
    for (let p = dir.body; p + 4 <= dir.end;) {
      const head = r.u32(p);
      const first = head & 0xfffff;
      const count = head >>> 20;
      for (let i = 0; i < count; i++) {
        if (!offsets.has(first + i)) offsets.set(first + i, r.u32(p + 4 + 4 * i));
      }
      p += 4 + 4 * count;
    }
    const previous = r.u32(edit.body + 8);
    if (previous === 0) break;
    at = previous;
  }
  return { offsets, documentRef: documentRef ?? 0 };
}

function currentEditOffset(cfb: CFB.CFB$Container): number {
  const entry = CFB.find(cfb, "Current User");
  if (!entry) throw new FormatError("no Current User stream");
  const r = new Reader(asBytes(entry.content));
  const atom = expectAt(r, 0, Rec.CurrentUser);
  return r.u32(atom.body + 8);
}

function atomText(r: Reader, rec: Record): string | null {
  if (rec.type === Rec.TextChars) return decodeUtf16(r.slice(rec.body, rec.end - rec.body));
  if (rec.type === Rec.TextBytes) return decodeCp1252(r.slice(rec.body, rec.end - rec.body));
  return null;
}

/** The word-art text among a shape's drawing properties, or null. */
function wordArtText(r: Reader, rec: Record): string | null {
  // a table of six-byte entries, then the data of the complex ones in the same order
  let data = rec.body + 6 * rec.instance;
  for (let i = 0; i < rec.instance; i++) {
    const id = r.u16(rec.body + 6 * i);
    if (!(id & PROPERTY_COMPLEX)) continue;
    const size = r.u32(rec.body + 6 * i + 2);
    if (data + size > rec.end) throw new FormatError(`property data at ${data} runs past its record`);
    if ((id & PROPERTY_ID) === WORD_ART_TEXT) return decodeUtf16(r.slice(data, size)).replace(/\0+$/, "");
    data += size;
  }
  return null;
}

/** Every text below a container, in order; a shape's word-art after its own text. */
function textsIn(r: Reader, rec: Record, out: string[]): string[] {
  const art: string[] = [];
  for (const child of records(r, rec.body, rec.end)) {
    const t = atomText(r, child);
    if (t !== null) out.push(t);
    else if (child.type === Rec.ShapeProperties || child.type === Rec.MoreShapeProperties) {
      const a = wordArtText(r, child);
      if (a !== null) art.push(a);
    } else if (child.container) textsIn(r, child, out);
  }
  out.push(...art);
  return out;
}

interface ListedSlide {
  persistRef: number;
  texts: string[];
}

/** The slides of the document's slide list in order, each with its placeholder texts. */
function listedSlides(r: Reader, doc: Record): ListedSlide[] {
  const slides: ListedSlide[] = [];
  for (const rec of records(r, doc.body, doc.end)) {
    if (rec.type !== Rec.SlideListWithText || rec.instance !== SLIDES_INSTANCE) continue;
    for (const item of records(r, rec.body, rec.end)) {
      if (item.type === Rec.SlidePersist) slides.push({ persistRef: r.u32(item.body), texts: [] });
      const t = atomText(r, item);
      if (t !== null) slides.at(-1)?.texts.push(t);
    }
  }
  return slides;
}

/** Each slide's texts: its placeholders', then its own shapes'. Paragraph marks stay "\r". */
export function slideTexts(cfb: CFB.CFB$Container): string[][] {
  const entry = CFB.find(cfb, "PowerPoint Document");
  if (!entry) throw new FormatError("no PowerPoint Document stream");
  const r = new Reader(asBytes(entry.content));
  const { offsets, documentRef } = readEdits(r, currentEditOffset(cfb));
  const at = (ref: number) => {
    const offset = offsets.get(ref);
    if (offset === undefined) throw new FormatError(`persist id ${ref} is not in the directory`);
    return offset;
  };
  const doc = expectAt(r, at(documentRef), Rec.Document);
  return listedSlides(r, doc).map((s) => [...s.texts, ...textsIn(r, expectAt(r, at(s.persistRef), Rec.Slide), [])]);
}

/** Paragraph and line marks become line breaks; empty parts are left out. */
export function plainSlides(slides: string[][]): string {
  return slides
    .map((texts) =>
      texts
        .map((t) => t.replaceAll("\r", "\n").replaceAll("\v", "\n").trim())
        .filter((t) => t !== "")
        .join("\n"),
    )
    .filter((s) => s !== "")
    .join("\n\n");
}
