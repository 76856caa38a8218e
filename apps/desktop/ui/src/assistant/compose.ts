// Writing help on the composer: which request a text makes, and whether an answer still fits.

export type ComposeAction = "polish" | "fix" | "shorten" | "translate";

export interface ComposeRequest {
  text: string;
  action: ComposeAction;
  target: string | null;
}

export const COMPOSE = {
  button: "AI 글쓰기 도우미 (다듬기·맞춤법·번역)",
  emptyTitle: "먼저 메시지를 입력하세요",
  emptyBody: "입력한 글을 AI가 다듬거나 번역해 줍니다",
  title: "AI 글쓰기 도우미",
  polish: "비즈니스 말투로 다듬기",
  polishHint: "존댓말",
  fix: "맞춤법·띄어쓰기 고치기",
  shorten: "짧고 간결하게",
  translate: "다른 언어로 번역",
  working: "글을 고치는 중",
  cancel: "취소",
  again: "다시",
  replace: "바꾸기",
} as const;

/** The request for a composer text; none for an empty text or a slash command. */
export function composeRequest(
  text: string,
  action: ComposeAction,
  target: string | null = null,
): ComposeRequest | null {
  const t = text.trim();
  if (!t || t.startsWith("/")) return null;
  return { text: t, action, target: action === "translate" ? target : null };
}

export function actionLabel(req: ComposeRequest, languageName: (code: string) => string): string {
  if (req.action === "translate") return languageName(req.target ?? "") + "로 번역";
  return COMPOSE[req.action];
}

/** An answer is used only while the composer still holds the text it was asked for. */
export const stillFits = (asked: ComposeRequest, current: ComposeRequest | null) =>
  !!current && current.text === asked.text && current.action === asked.action && current.target === asked.target;
