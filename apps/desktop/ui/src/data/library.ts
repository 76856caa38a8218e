// The library's documents: the list (searched by the server), one document with its extracted
// text, and a manager's edit and deletion. Both the list and a document are read again every
// moment while the server is still extracting a text.
import * as v from "valibot";
import { path } from "../contract/api";
import { invalidate, NOTHING, patchRead, request, useRead } from "./query";
import { count, id, knownOf, text } from "./shapes";

const ROOT = ["library"] as const;
const KEYS = {
  list: (q: string) => [...ROOT, "list", q],
  doc: (docId: string) => [...ROOT, "doc", docId],
};

export const LibraryDoc = v.looseObject({
  id,
  title: text,
  category: v.nullish(v.string(), "other"),
  filename: v.nullish(v.string(), null),
  size: count,
  status: v.picklist(["processing", "ready", "failed"]),
  updated_at: text,
  content_type: v.nullish(v.string()),
  /** The extracted text, in the document's own answer (not in the list). */
  content: v.nullish(v.string()),
  /** Why extraction failed. */
  error: v.nullish(v.string()),
  /** False when the server kept only the text, not the original file. */
  has_original: v.nullish(v.boolean()),
});
export type LibraryDoc = v.InferOutput<typeof LibraryDoc>;

export const LibraryDocs = knownOf(LibraryDoc);

export const LIBRARY_REREAD_MS = 1500;
export const LIBRARY_SEARCH_DELAY_MS = 220;

const reading = (d: LibraryDoc) => d.status === "processing";

export const fetchLibraryDocs = (q: string) =>
  request(LibraryDocs, "GET", "/ai/knowledge", { query: { q: q || null } });
export const fetchLibraryDoc = (docId: string) => request(LibraryDoc, "GET", path`/ai/knowledge/${docId}`);

/** The documents matching the search, read once the typing pauses. */
export const useLibraryDocs = (q: string) =>
  useRead(KEYS.list(q), () => fetchLibraryDocs(q), {
    delayMs: q ? LIBRARY_SEARCH_DELAY_MS : 0,
    pollMs: (docs) => (docs?.some(reading) ? LIBRARY_REREAD_MS : false),
  });

export const useLibraryDoc = (docId: string) =>
  useRead(KEYS.doc(docId), () => fetchLibraryDoc(docId), {
    keepPrevious: false,
    pollMs: (doc) => (!doc || reading(doc) ? LIBRARY_REREAD_MS : false),
  });

/** Reads the lists again: a document was registered, changed or deleted. */
export const libraryChanged = () => invalidate([...ROOT, "list"]);

// The list is read again once the document's dialog closes after a change (libraryChanged), not
// after each change made while it is open.

/** Saves the fields an edit changed; the document shows as the server answered it. */
export async function editLibraryDoc(docId: string, body: object): Promise<LibraryDoc> {
  const doc = await request(LibraryDoc, "PATCH", path`/ai/knowledge/${docId}`, { body });
  patchRead<LibraryDoc>(KEYS.doc(docId), () => doc);
  return doc;
}

export const deleteLibraryDoc = (docId: string) => request(NOTHING, "DELETE", path`/ai/knowledge/${docId}`);
