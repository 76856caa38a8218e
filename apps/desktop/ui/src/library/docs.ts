import type { LibraryDoc } from "../data/library";
import { documentKindByName, PREVIEW_LIMIT } from "../model/preview";

// Library documents as the server answers them, and what an edit sends back.

export type Doc = LibraryDoc;

/** A document opens in the file preview when its original is kept, at most 20 MB, and of a kind
 * the viewers show; otherwise its detail opens. */
/** Whether the server kept the document's original file (older documents say nothing: kept). */
export const originalKept = (d: Doc) => d.has_original !== false;

export const previewable = (d: Doc): d is Doc & { filename: string } =>
  !!d.filename && originalKept(d) && d.size <= PREVIEW_LIMIT && documentKindByName(d.filename) !== "none";

export interface DocEdit {
  title: string;
  category: string;
  content: string;
}

/** The fields an edit changed; the text goes only when it differs, so the stored one stays. */
export function changedFields(doc: Doc, form: DocEdit): Partial<DocEdit> {
  const out: Partial<DocEdit> = {};
  const title = form.title.trim();
  if (title !== doc.title) out.title = title;
  if (form.category !== doc.category) out.category = form.category;
  if (form.content !== (doc.content ?? "")) out.content = form.content;
  return out;
}
