// Labels of the assistant's usage figures, by the feature key the server reports.

const LABELS: Record<string, string> = {
  translate: "메시지 번역",
  compose_polish: "글 다듬기",
  compose_fix: "맞춤법",
  compose_shorten: "줄이기",
  compose_translate: "입력창 번역",
  thread_summary: "주제 요약",
  channel_ask: "대화방 질문",
  knowledge_ask: "지식 베이스 질문",
  receipt: "영수증 금액 인식",
  file_summary: "파일 요약",
  file_ask: "파일 질문",
  voice_stt: "AI 회의록 음성 인식",
  voice_minutes: "AI 회의록 작성",
  voice_captions: "통화 자막 번역",
  workspace_ask: "회사 전체 질문",
  mention_ask: "@ai 답글",
  suggest: "할 일·일정 찾기",
  catch_up: "따라잡기",
  weekly_report: "주간업무보고",
  briefing: "아침 브리핑",
};

const FIX = "_fix";

/** The label of a feature key; a known key with "_fix" appended is its word-correction pass. */
export function usageLabel(key: string): string {
  const known = Object.hasOwn(LABELS, key) ? LABELS[key] : undefined;
  if (known !== undefined) return known;
  if (key.endsWith(FIX)) {
    const base = key.slice(0, -FIX.length);
    if (Object.hasOwn(LABELS, base)) return `${LABELS[base]!} (낱말 고침)`;
  }
  return key;
}

/** A cost as "$" with four decimals. */
export const costText = (cost: number) => "$" + (Number.isFinite(cost) ? cost : 0).toFixed(4);
