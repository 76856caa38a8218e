// Knowledge documents as the management list shows them.
import * as v from "valibot";
import { KnowledgeDocs, type KnowledgeDoc } from "../data/assistant";

export type { KnowledgeDoc };

/** A list answer read as the documents; anything but a list reads as none. */
export function readDocs(value: unknown): KnowledgeDoc[] {
  const r = v.safeParse(KnowledgeDocs, value);
  return r.success ? r.output : [];
}

export const processing = (docs: readonly KnowledgeDoc[]) => docs.some((d) => d.status === "processing");

/** A document's state line. */
export function docStateText(d: KnowledgeDoc): string {
  if (d.status === "processing") return "글자를 읽는 중…";
  if (d.status === "failed" || d.status === "error") return (d.error || "읽지 못했습니다") + " · 실패";
  const day = d.updated_at ? new Date(d.updated_at).toLocaleDateString("ko-KR") : "";
  return `${d.chars.toLocaleString("ko-KR")}자 · 조각 ${d.chunks}개 · ${day}`;
}
