// The evidence PDF of an expense document: one A4 page per receipt, made small enough for
// the 4 MiB limit by trying smaller photos in turn.
import type { Photo } from "./machine";
import { grouped } from "./total";
import { amountValue } from "./amount";
import { RECEIPT_TEXT } from "./texts";

export const PDF_LIMIT = 4_194_304;
export const PDF_TOO_BIG = RECEIPT_TEXT.pdfTooBig;
export const PDF_NAME = RECEIPT_TEXT.pdfName;

/** The photo sizes tried in turn: as stored, then longest side and JPEG quality. */
export const SIZE_LADDER: readonly (null | { longest: number; quality: number })[] = [
  null,
  { longest: 1800, quality: 0.76 },
  { longest: 1440, quality: 0.68 },
  { longest: 1200, quality: 0.6 },
];

export type Resize = (photo: Photo, longest: number, quality: number) => Promise<Photo>;

const PAGE = { width: 595, height: 842 };
const BOX = { width: 555, height: 775 };

export const pageLabel = (position: number, amount: string) => `#${position}   KRW ${grouped(amountValue(amount))}`;

async function build(receipts: readonly { photo: Photo; amount: string }[]): Promise<Uint8Array> {
  const { PDFDocument, StandardFonts } = await import("pdf-lib");
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const [i, r] of receipts.entries()) {
    const page = doc.addPage([PAGE.width, PAGE.height]);
    const img = await doc.embedJpg(r.photo.bytes);
    const scale = Math.min(BOX.width / img.width, BOX.height / img.height);
    const w = img.width * scale,
      h = img.height * scale;
    page.drawImage(img, { x: (PAGE.width - w) / 2, y: PAGE.height - 20 - h, width: w, height: h });
    page.drawText(pageLabel(i + 1, r.amount), { x: 20, y: 18, size: 12, font });
  }
  return doc.save();
}

/** The evidence PDF's bytes, or the error when no size fits. */
export async function evidencePdf(
  receipts: readonly { photo: Photo; amount: string }[],
  resize: Resize,
): Promise<Uint8Array> {
  for (const step of SIZE_LADDER) {
    const photos = step
      ? await Promise.all(
          receipts.map(async (r) => ({ ...r, photo: await resize(r.photo, step.longest, step.quality) })),
        )
      : receipts;
    const bytes = await build(photos);
    if (bytes.length <= PDF_LIMIT) return bytes;
  }
  throw new Error(PDF_TOO_BIG);
}
