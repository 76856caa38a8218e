import * as CFB from "cfb";
import * as XLSX from "@e965/xlsx";
import { plainWordText, wordText } from "./doc";
import { plainSlides, slideTexts } from "./ppt";

// Text of an old binary office file, for search. The format comes from the name's last
// three characters; anything that is neither a Word nor a PowerPoint file is read as a
// spreadsheet. A file that cannot be read gives null.

export const SHEET_ROWS = 30_000;
export const TEXT_LIMIT = 300_002;

function sheetText(bytes: Uint8Array): string {
  const book = XLSX.read(bytes, { type: "array", sheetRows: SHEET_ROWS, cellHTML: false });
  return book.SheetNames.map((name) => {
    const sheet = book.Sheets[name];
    const cells = sheet ? XLSX.utils.sheet_to_csv(sheet, { FS: "\t", blankrows: false }) : "";
    return name + "\n" + cells;
  }).join("\n\n");
}

export function extractText(name: string, bytes: Uint8Array): string | null {
  try {
    const kind = name.slice(-3).toLowerCase();
    let text: string;
    if (kind === "doc") {
      const { raw, cellParagraphs } = wordText(CFB.read(bytes, { type: "array" }));
      text = plainWordText(raw, cellParagraphs);
    } else if (kind === "ppt") text = plainSlides(slideTexts(CFB.read(bytes, { type: "array" })));
    else text = sheetText(bytes);
    return text.replaceAll("\0", "").trim().slice(0, TEXT_LIMIT);
  } catch {
    return null;
  }
}
