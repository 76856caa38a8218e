// Knowledge documents as the management list shows them.
import { checkedOr } from "../data/query";
import { KnowledgeDocs, type KnowledgeDoc } from "../data/assistant";
import { koreanDate } from "../model/dates";
import { KNOWLEDGE_STATE } from "./texts";

export type { KnowledgeDoc };

/** A list answer read as the documents; anything but a list reads as none. */
export function readDocs(value: unknown): KnowledgeDoc[] {
  return checkedOr(KnowledgeDocs, value, []);
}

export const processing = (docs: readonly KnowledgeDoc[]) => docs.some((d) => d.status === "processing");

/** A document's state line. */
export function docStateText(d: KnowledgeDoc): string {
  if (d.status === "processing") return KNOWLEDGE_STATE.reading;
  if (d.status === "failed" || d.status === "error")
    return KNOWLEDGE_STATE.failed(d.error || KNOWLEDGE_STATE.unreadable);
  return KNOWLEDGE_STATE.ready(d.chars.toLocaleString("ko-KR"), d.chunks, koreanDate(d.updated_at));
}
