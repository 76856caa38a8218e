// The PDF engine, loaded on first use, with its parser in the worker among the built assets.
import workerSrc from "pdfjs-dist/build/pdf.worker.min.mjs?url";

export type PdfEngine = typeof import("pdfjs-dist");

let engine: Promise<PdfEngine> | null = null;

export function pdfEngine(): Promise<PdfEngine> {
  engine ??= import("pdfjs-dist").then((m) => {
    m.GlobalWorkerOptions.workerSrc = workerSrc;
    return m;
  });
  return engine;
}

/** The document options: no WebAssembly decoders, and images of at most 32 million pixels. */
export const PDF_OPTIONS = { useWasm: false, maxImageSize: 32_000_000 } as const;
