// Knowledge documents as the management list shows them.

export interface KnowledgeDoc {
  id: string;
  title: string;
  status: string;
  error: string;
  chars: number;
  chunks: number;
  updated_at: string;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The list answer; entries without an id are skipped. */
export function readDocs(value: unknown): KnowledgeDoc[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((d: unknown) => {
    const v = (d && typeof d === "object" ? d : {}) as Record<string, unknown>;
    if (!str(v.id)) return [];
    return [
      {
        id: str(v.id),
        title: str(v.title) || str(v.filename),
        status: str(v.status),
        error: str(v.error),
        chars: num(v.chars),
        chunks: num(v.chunks),
        updated_at: str(v.updated_at),
      },
    ];
  });
}

export const processing = (docs: readonly KnowledgeDoc[]) => docs.some((d) => d.status === "processing");

/** A document's state line. */
export function docStateText(d: KnowledgeDoc): string {
  if (d.status === "processing") return "글자를 읽는 중…";
  if (d.status === "failed" || d.status === "error") return (d.error || "읽지 못했습니다") + " · 실패";
  const day = d.updated_at ? new Date(d.updated_at).toLocaleDateString("ko-KR") : "";
  return `${d.chars.toLocaleString("ko-KR")}자 · 조각 ${d.chunks}개 · ${day}`;
}

export const REREAD_MS = 1500;
