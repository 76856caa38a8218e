import * as CFB from "cfb";
import { asBytes, decodeCp1252, decodeUtf16, FormatError, Reader } from "./bytes";

// Text of a PowerPoint 97-2003 presentation, slide by slide. Placeholder text (titles and
// bodies) is kept in the document's slide list, one run of text atoms after each slide's
// persist atom; text boxes keep theirs inside the slide container. Masters, notes and
// handouts are left out.

const Rec = {
  Document: 1000,
  Slide: 1006,
  SlidePersist: 1011,
  TextChars: 4000,
  TextBytes: 4008,
  SlideListWithText: 4080,
} as const;
const SLIDES_INSTANCE = 0;
const HEADER = 8;

interface Record {
  type: number;
  instance: number;
  container: boolean;
  body: number;
  end: number;
}

function* records(r: Reader, from: number, to: number): Generator<Record> {
  let p = from;
  while (p + HEADER <= to) {
    const verInstance = r.u16(p);
    const len = r.u32(p + 4);
    const end = p + HEADER + len;
    if (end > to) throw new FormatError(`record at ${p} runs past its container`);
    yield {
      type: r.u16(p + 2),
      instance: verInstance >> 4,
      container: (verInstance & 0xf) === 0xf,
      body: p + HEADER,
      end,
    };
    p = end;
  }
}

function atomText(r: Reader, rec: Record): string | null {
  if (rec.type === Rec.TextChars) return decodeUtf16(r.slice(rec.body, rec.end - rec.body));
  if (rec.type === Rec.TextBytes) return decodeCp1252(r.slice(rec.body, rec.end - rec.body));
  return null;
}

/** Every text atom below a container, in order. */
function textsIn(r: Reader, rec: Record, out: string[]): string[] {
  for (const child of records(r, rec.body, rec.end)) {
    const t = atomText(r, child);
    if (t !== null) out.push(t);
    else if (child.container) textsIn(r, child, out);
  }
  return out;
}

/** Placeholder texts of each slide, from the slide list of the document container. */
function listedTexts(r: Reader, doc: Record): string[][] {
  const slides: string[][] = [];
  for (const rec of records(r, doc.body, doc.end)) {
    if (rec.type !== Rec.SlideListWithText || rec.instance !== SLIDES_INSTANCE) continue;
    for (const item of records(r, rec.body, rec.end)) {
      if (item.type === Rec.SlidePersist) slides.push([]);
      const t = atomText(r, item);
      if (t !== null) slides.at(-1)?.push(t);
    }
  }
  return slides;
}

/** Each slide's texts: its placeholders', then its own shapes'. Paragraph marks stay "\r". */
export function slideTexts(cfb: CFB.CFB$Container): string[][] {
  const entry = CFB.find(cfb, "PowerPoint Document");
  if (!entry) throw new FormatError("no PowerPoint Document stream");
  const r = new Reader(asBytes(entry.content));
  let listed: string[][] = [];
  const own: string[][] = [];
  for (const rec of records(r, 0, r.bytes.length)) {
    if (rec.type === Rec.Document) listed = listedTexts(r, rec);
    else if (rec.type === Rec.Slide) own.push(textsIn(r, rec, []));
  }
  const count = Math.max(listed.length, own.length);
  return Array.from({ length: count }, (_, i) => [...(listed[i] ?? []), ...(own[i] ?? [])]);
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
