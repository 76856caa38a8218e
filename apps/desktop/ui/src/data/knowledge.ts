// Registering a library document: the whole file travels as Base64; for the three old
// binary office formats the page also sends the text it extracted itself, because the
// server cannot read them.
import { api } from "../contract/api";
import { fileBase64 } from "./files";
import { DATA } from "./texts";

/** The file types the library takes, as a file input's `accept`. */
export const ACCEPT = ".doc,.xls,.ppt,.hwp,.pdf,.docx,.xlsx,.pptx,.hwpx,.odt,.ods,.odp,.txt,.md,.csv,.json,.html";

export const UPLOAD_LIMIT = 20 * 1024 * 1024;
export const EXTRACT_TIMEOUT_MS = 20_000;
const LEGACY = /\.(doc|xls|ppt)$/i;

export const isLegacyOffice = (name: string) => LEGACY.test(name);

/** What the page needs of a worker; tests hand in a fake. */
export interface WorkerLike {
  onmessage: ((e: MessageEvent<unknown>) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
  postMessage(message: unknown): void;
  terminate(): void;
}

export const startExtractWorker = (): WorkerLike =>
  new Worker(new URL("../officetext/extract.worker.ts", import.meta.url), { type: "module" });

/**
 * The text of an old office file, from a worker of its own that is ended on its answer, on
 * an error, or after 20 s. Nothing (undefined) when no text came back.
 */
export function extractLegacyText(
  file: File,
  start: () => WorkerLike = startExtractWorker,
): Promise<string | undefined> {
  return new Promise((resolve) => {
    let worker: WorkerLike;
    try {
      worker = start();
    } catch {
      resolve(undefined);
      return;
    }
    const finish = (text: unknown) => {
      clearTimeout(timer);
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      resolve(typeof text === "string" && text !== "" ? text : undefined);
    };
    const timer = setTimeout(() => {
      finish(null);
    }, EXTRACT_TIMEOUT_MS);
    worker.onmessage = (e) => {
      finish(e.data);
    };
    worker.onerror = () => {
      finish(null);
    };
    worker.postMessage(file);
  });
}

export interface KnowledgeUpload {
  title: string | null;
  category: string;
  filename: string;
  file_base64: string;
  legacy_text?: string;
  content: null;
  attachment_id: null;
}

export interface UploadDeps {
  extract?: (file: File) => Promise<string | undefined>;
  encode?: (file: File) => Promise<string>;
}

export async function uploadKnowledgeFile<T = unknown>(
  file: File,
  title: string | null,
  category = "other",
  deps: UploadDeps = {},
): Promise<T> {
  if (file.size > UPLOAD_LIMIT) throw new Error(DATA.uploadTooLarge);
  const legacy = isLegacyOffice(file.name) ? await (deps.extract ?? extractLegacyText)(file) : undefined;
  const body: KnowledgeUpload = {
    title,
    category,
    filename: file.name,
    file_base64: await (deps.encode ?? fileBase64)(file),
    ...(legacy !== undefined ? { legacy_text: legacy } : {}),
    content: null,
    attachment_id: null,
  };
  return api<T>("POST", "/ai/knowledge", { body });
}
