import { describe, expect, it } from "vitest";
import { PDFDocument } from "pdf-lib";
import { evidencePdf, pageLabel, PDF_TOO_BIG, type Resize } from "../../src/approval/receipts/pdf";
import type { Photo } from "../../src/approval/receipts/machine";

/** The header of a baseline JPEG of the given size, padded to `size` bytes (the PDF embeds it as is). */
function jpeg(width: number, height: number, size = 200): Photo {
  const head = [0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, height >> 8, height & 255, width >> 8, width & 255, 0x03];
  head.push(0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01);
  const bytes = new Uint8Array(Math.max(size, head.length + 2));
  bytes.set(head);
  bytes.set([0xff, 0xd9], bytes.length - 2);
  return { bytes, width, height, layout: new Uint8Array(512) };
}

describe("evidence PDF", () => {
  it("has one A4 page per receipt with the photo fitted under the top", async () => {
    const noResize: Resize = () => Promise.reject(new Error("not needed"));
    const bytes = await evidencePdf(
      [
        { photo: jpeg(1000, 2000), amount: "12000" },
        { photo: jpeg(2000, 1000), amount: "1234567" },
      ],
      noResize,
    );
    const doc = await PDFDocument.load(bytes);
    expect(doc.getPageCount()).toBe(2);
    for (const p of doc.getPages()) expect([p.getWidth(), p.getHeight()]).toEqual([595, 842]);
    expect(pageLabel(2, "1234567")).toBe("#2   KRW 1,234,567");
  });

  it("tries smaller photos until the file fits 4 MiB", async () => {
    const tried: [number, number][] = [];
    const resize: Resize = (p, longest, quality) => {
      tried.push([longest, quality]);
      // only the 1440 px step brings the photos under the limit
      return Promise.resolve(jpeg(p.width, p.height, longest > 1440 ? 1_500_000 : 300_000));
    };
    const big = Array.from({ length: 3 }, () => ({ photo: jpeg(2200, 1600, 1_500_000), amount: "1000" }));
    const bytes = await evidencePdf(big, resize);
    expect(bytes.length).toBeLessThanOrEqual(4_194_304);
    expect(tried).toEqual([
      [1800, 0.76],
      [1800, 0.76],
      [1800, 0.76],
      [1440, 0.68],
      [1440, 0.68],
      [1440, 0.68],
    ]);
  });

  it("refuses when even the smallest photos are too big", async () => {
    const resize: Resize = (p) => Promise.resolve(jpeg(p.width, p.height, 1_500_000));
    const big = Array.from({ length: 3 }, () => ({ photo: jpeg(2200, 1600, 1_500_000), amount: "1000" }));
    await expect(evidencePdf(big, resize)).rejects.toThrow(PDF_TOO_BIG);
  });
});
