// Reads a receipt's amount on the device: the OCR engine compiled to WebAssembly with the
// Korean model, both fetched from the build's own assets on the first request and kept.
import TesseractCore from "tesseract.js-core/tesseract-core-lstm.js";
import wasmUrl from "tesseract.js-core/tesseract-core-lstm.wasm?url";
import modelUrl from "@tesseract.js-data/kor/4.0.0_best_int/kor.traineddata.gz?url";
import { receiptAmount } from "./amount";

interface Api {
  Init(dataPath: string | null, lang: string, oem: number): number;
  SetVariable(name: string, value: string): boolean;
  SetImageFile(exif?: number, angle?: number): number;
  GetUTF8Text(): string;
  Clear(): void;
}
interface Core {
  FS: { writeFile(path: string, data: Uint8Array): void; unlink(path: string): void };
  TessBaseAPI: new () => Api;
}

async function asset(url: string): Promise<Uint8Array> {
  const r = await fetch(url);
  if (!r.ok) throw new Error("OCR asset unavailable");
  return new Uint8Array(await r.arrayBuffer());
}

async function gunzip(bytes: Uint8Array): Promise<Uint8Array> {
  if (bytes[0] !== 31) return bytes;
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

let engine: Promise<{ core: Core; api: Api }> | null = null;

async function start(): Promise<{ core: Core; api: Api }> {
  const [wasm, model] = await Promise.all([asset(wasmUrl), asset(modelUrl)]).catch(() => {
    throw new Error("OCR asset unavailable");
  });
  const core = await (TesseractCore as (o: object) => Promise<Core>)({
    wasmBinary: wasm,
    print: () => {},
    printErr: () => {},
  });
  core.FS.writeFile("kor.traineddata", await gunzip(model));
  const api = new core.TessBaseAPI();
  if (api.Init(null, "kor", 1) !== 0) throw new Error("OCR init failed");
  api.SetVariable("tessedit_pageseg_mode", "6");
  return { core, api };
}

async function read(photo: Blob): Promise<string> {
  engine ??= start();
  const { core, api } = await engine.catch((e: unknown) => {
    engine = null;
    throw e;
  });
  core.FS.writeFile("/input", new Uint8Array(await photo.arrayBuffer()));
  try {
    if (api.SetImageFile() !== 0) throw new Error("OCR decode failed");
    return receiptAmount(api.GetUTF8Text());
  } finally {
    api.Clear();
    core.FS.unlink("/input");
  }
}

// one request at a time: each waits for the one before it
let queue: Promise<unknown> = Promise.resolve();
self.onmessage = (e: MessageEvent<Blob>) => {
  queue = queue.then(() =>
    read(e.data).then(
      (amount) => self.postMessage(amount),
      () => self.postMessage(null),
    ),
  );
};
