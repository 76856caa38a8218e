// Small documents built in the tests: ZIP packages (Word, Hangul) stored without compression,
// a spreadsheet and a PDF made by the libraries the interface already carries.
import * as XLSX from "@e965/xlsx";
import { PDFDocument, rgb } from "pdf-lib";

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (b: Uint8Array) => {
  let c = 0xffffffff;
  for (const x of b) c = CRC[(c ^ x) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

/** A ZIP package of the given files, each stored as it is. */
export function zip(files: Record<string, string | Uint8Array>): Uint8Array {
  const enc = new TextEncoder();
  const local: Uint8Array[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const n = enc.encode(name);
    const data = typeof content === "string" ? enc.encode(content) : content;
    const head = new DataView(new ArrayBuffer(30));
    head.setUint32(0, 0x04034b50, true);
    head.setUint16(4, 20, true);
    head.setUint32(14, crc32(data), true);
    head.setUint32(18, data.length, true);
    head.setUint32(22, data.length, true);
    head.setUint16(26, n.length, true);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 20, true);
    entry.setUint32(16, crc32(data), true);
    entry.setUint32(20, data.length, true);
    entry.setUint32(24, data.length, true);
    entry.setUint16(28, n.length, true);
    entry.setUint32(42, offset, true);
    local.push(new Uint8Array(head.buffer), n, data);
    central.push(new Uint8Array(entry.buffer), n);
    offset += 30 + n.length + data.length;
  }
  const size = central.reduce((s, b) => s + b.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, central.length / 2, true);
  end.setUint16(10, central.length / 2, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return new Uint8Array(Buffer.concat([...local, ...central, new Uint8Array(end.buffer)]));
}

/** A one-paragraph Word document whose second run is a link to the given address. */
export function docx(text: string, linkText: string, href: string): Uint8Array {
  const w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return zip({
    "[Content_Types].xml":
      `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
      `<Default Extension="xml" ContentType="application/xml"/>` +
      `<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>`,
    "_rels/.rels":
      `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rId1" Type="${r}/officeDocument" Target="word/document.xml"/></Relationships>`,
    "word/_rels/document.xml.rels":
      `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
      `<Relationship Id="rId9" Type="${r}/hyperlink" Target="${href}" TargetMode="External"/></Relationships>`,
    "word/document.xml":
      `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="${w}" xmlns:r="${r}"><w:body>` +
      `<w:p><w:r><w:t xml:space="preserve">${text} </w:t></w:r>` +
      `<w:hyperlink r:id="rId9"><w:r><w:t>${linkText}</w:t></w:r></w:hyperlink></w:p>` +
      `<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>` +
      `</w:body></w:document>`,
  });
}

/** A Hangul package of one section with one paragraph per text. */
export function hwpx(...paragraphs: string[]): Uint8Array {
  const runs = paragraphs.map((t) => `<hp:p><hp:run><hp:t>${t}</hp:t></hp:run></hp:p>`).join("");
  return zip({
    mimetype: "application/hwp+zip",
    "Contents/section0.xml":
      `<?xml version="1.0" encoding="UTF-8"?><hs:sec xmlns:hs="http://www.hancom.co.kr/hwpml/2011/section" ` +
      `xmlns:hp="http://www.hancom.co.kr/hwpml/2011/paragraph">${runs}</hs:sec>`,
  });
}

/** The package with its first entry claiming the given uncompressed size in the directory. */
export function claimingSize(pkg: Uint8Array, size: number): Uint8Array {
  const out = pkg.slice();
  const v = new DataView(out.buffer);
  v.setUint32(v.getUint32(out.length - 6, true) + 24, size, true);
  return out;
}

/** A workbook of one sheet holding the given rows. */
export function xlsx(sheet: string, rows: (string | number)[][]): Uint8Array {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), sheet);
  return new Uint8Array(XLSX.write(book, { type: "buffer", bookType: "xlsx" }) as Buffer);
}

/** A PDF whose pages are filled with the given colours, one page per colour (0 to 1 each). */
export async function pdf(colours: [number, number, number][]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  for (const [r, g, b] of colours) {
    const page = doc.addPage([200, 100]);
    page.drawRectangle({ x: 0, y: 0, width: 200, height: 100, color: rgb(r, g, b) });
  }
  return doc.save();
}

export const base64 = (b: Uint8Array) => Buffer.from(b).toString("base64");
