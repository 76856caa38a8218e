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

/** A one-paragraph Word document whose second run is a link to the given address, set in
 * named fonts that a machine may lack. */
export function docx(text: string, linkText: string, href: string): Uint8Array {
  const fonts = `<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="맑은 고딕"/></w:rPr>`;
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
      `<w:hyperlink r:id="rId9"><w:r>${fonts}<w:t>${linkText}</w:t></w:r></w:hyperlink></w:p>` +
      `<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>` +
      `</w:body></w:document>`,
  });
}

/** A Hangul package of one section: its paragraphs, then a one-cell table whose cell spans
 * the given number of columns (written into the XML escaped). */
export function hwpx(paragraphs: string[], span = "1"): Uint8Array {
  const runs = paragraphs.map((t) => `<hp:p><hp:run><hp:t>${t}</hp:t></hp:run></hp:p>`).join("");
  const attr = span.replaceAll("&", "&amp;").replaceAll('"', "&quot;").replaceAll("<", "&lt;");
  const table = `<hp:tbl><hp:tr><hp:tc colSpan="${attr}"><hp:p><hp:run><hp:t>칸</hp:t></hp:run></hp:p></hp:tc></hp:tr></hp:tbl>`;
  return zip({
    mimetype: "application/hwp+zip",
    "Contents/section0.xml":
      `<?xml version="1.0" encoding="UTF-8"?><hs:sec xmlns:hs="http://www.hancom.co.kr/hwpml/2011/section" ` +
      `xmlns:hp="http://www.hancom.co.kr/hwpml/2011/paragraph">${runs}${table}</hs:sec>`,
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
export const xlsx = (sheet: string, rows: (string | number)[][]) => workbook([{ name: sheet, rows }]);

/** A workbook of the given sheets, each holding its rows from the cell `at` on (A1 unless given). */
export function workbook(sheets: { name: string; rows: (string | number)[][]; at?: string }[]): Uint8Array {
  const book = XLSX.utils.book_new();
  for (const { name, rows, at = "A1" } of sheets) {
    const sheet = XLSX.utils.sheet_add_aoa({}, rows, { origin: at });
    // the used range starts where the rows do, as office programs write it
    const s = XLSX.utils.decode_cell(at);
    const width = rows.reduce((w, r) => Math.max(w, r.length), 0);
    sheet["!ref"] = XLSX.utils.encode_range(s, { r: s.r + rows.length - 1, c: s.c + width - 1 });
    XLSX.utils.book_append_sheet(book, sheet, name);
  }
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

/** A slide deck of one slide holding one text box; `defaultStyle` false leaves out the
 * presentation's default text style, which decks may omit. */
export function pptx(text: string, defaultStyle = true): Uint8Array {
  const p = "http://schemas.openxmlformats.org/presentationml/2006/main";
  const a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const ct = "application/vnd.openxmlformats-officedocument.presentationml";
  const rels = (...items: [string, string, string][]) =>
    `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">` +
    items.map(([id, type, target]) => `<Relationship Id="${id}" Type="${rel}/${type}" Target="${target}"/>`).join("") +
    `</Relationships>`;
  const tree = (shapes = "") =>
    `<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>${shapes}</p:spTree></p:cSld>`;
  const box =
    `<p:sp><p:nvSpPr><p:cNvPr id="2" name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>` +
    `<p:spPr><a:xfrm><a:off x="914400" y="914400"/><a:ext cx="7315200" cy="914400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>` +
    `<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="ko-KR" sz="2800"/><a:t>${text}</a:t></a:r></a:p></p:txBody></p:sp>`;
  const colour = (name: string, rgb: string) => `<a:${name}><a:srgbClr val="${rgb}"/></a:${name}>`;
  const theme =
    `<?xml version="1.0" encoding="UTF-8"?><a:theme xmlns:a="${a}" name="T"><a:themeElements>` +
    `<a:clrScheme name="T">${colour("dk1", "000000")}${colour("lt1", "FFFFFF")}${colour("dk2", "1F2937")}${colour("lt2", "F3F4F6")}` +
    ["accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"]
      .map((n) => colour(n, "3366CC"))
      .join("") +
    `</a:clrScheme><a:fontScheme name="T"><a:majorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>` +
    `<a:minorFont><a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>` +
    `<a:fmtScheme name="T"><a:fillStyleLst/><a:lnStyleLst/><a:effectStyleLst/><a:bgFillStyleLst/></a:fmtScheme>` +
    `</a:themeElements></a:theme>`;
  const ns = `xmlns:p="${p}" xmlns:a="${a}" xmlns:r="${r}"`;
  return zip({
    "[Content_Types].xml":
      `<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">` +
      `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
      `<Default Extension="xml" ContentType="application/xml"/>` +
      `<Override PartName="/ppt/presentation.xml" ContentType="${ct}.presentation.main+xml"/>` +
      `<Override PartName="/ppt/slides/slide1.xml" ContentType="${ct}.slide+xml"/>` +
      `<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="${ct}.slideLayout+xml"/>` +
      `<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="${ct}.slideMaster+xml"/>` +
      `<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/></Types>`,
    "_rels/.rels": rels(["rId1", "officeDocument", "ppt/presentation.xml"]),
    "ppt/presentation.xml":
      `<?xml version="1.0" encoding="UTF-8"?><p:presentation ${ns}>` +
      `<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>` +
      `<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>` +
      `<p:sldSz cx="9144000" cy="5143500"/><p:notesSz cx="6858000" cy="9144000"/>` +
      (defaultStyle ? `<p:defaultTextStyle><a:lvl1pPr><a:defRPr sz="1800"/></a:lvl1pPr></p:defaultTextStyle>` : "") +
      `</p:presentation>`,
    "ppt/_rels/presentation.xml.rels": rels(
      ["rId1", "slideMaster", "slideMasters/slideMaster1.xml"],
      ["rId2", "slide", "slides/slide1.xml"],
      ["rId3", "theme", "theme/theme1.xml"],
    ),
    "ppt/slides/slide1.xml": `<?xml version="1.0" encoding="UTF-8"?><p:sld ${ns}>${tree(box)}</p:sld>`,
    "ppt/slides/_rels/slide1.xml.rels": rels(["rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"]),
    "ppt/slideLayouts/slideLayout1.xml": `<?xml version="1.0" encoding="UTF-8"?><p:sldLayout ${ns}>${tree()}</p:sldLayout>`,
    "ppt/slideLayouts/_rels/slideLayout1.xml.rels": rels(["rId1", "slideMaster", "../slideMasters/slideMaster1.xml"]),
    "ppt/slideMasters/slideMaster1.xml":
      `<?xml version="1.0" encoding="UTF-8"?><p:sldMaster ${ns}>${tree()}` +
      `<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>` +
      `<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>`,
    "ppt/slideMasters/_rels/slideMaster1.xml.rels": rels(
      ["rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"],
      ["rId2", "theme", "../theme/theme1.xml"],
    ),
    "ppt/theme/theme1.xml": theme,
  });
}

/** A one-page PDF locked by the standard security handler with a password that is not empty. */
export function lockedPdf(): Uint8Array {
  const hex = (byte: number) => byte.toString(16).padStart(2, "0").repeat(32);
  const objects = [
    "<</Type/Catalog/Pages 2 0 R>>",
    "<</Type/Pages/Kids[3 0 R]/Count 1>>",
    "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>",
    // owner and user entries that no empty password opens
    `<</Filter/Standard/V 1/R 2/O<${hex(0x11)}>/U<${hex(0x22)}>/P -4>>`,
  ];
  let out = "%PDF-1.4\n";
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  out += `trailer\n<</Size ${objects.length + 1}/Root 1 0 R/Encrypt 4 0 R/ID[<${"ab".repeat(16)}><${"ab".repeat(16)}>]>>\n`;
  out += `startxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(out);
}
