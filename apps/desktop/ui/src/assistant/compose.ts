// Writing help on the composer: which request a text makes, and whether an answer still fits.
import { COMPOSE } from "./texts";

export type ComposeAction = "polish" | "fix" | "shorten" | "translate";

export interface ComposeRequest {
  text: string;
  action: ComposeAction;
  target: string | null;
}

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
  if (req.action === "translate") return COMPOSE.translateTo(languageName(req.target ?? ""));
  return COMPOSE[req.action];
}

/** An answer is used only while the composer still holds the text it was asked for. */
export const stillFits = (asked: ComposeRequest, current: ComposeRequest | null) =>
  !!current && current.text === asked.text && current.action === asked.action && current.target === asked.target;
