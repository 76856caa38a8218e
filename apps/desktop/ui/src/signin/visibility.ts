import { Channel } from "../contract/bridge";
import { commands, type VisibilityPrompt } from "../contract/commands";
import { createStore } from "../store/store";

export const VISIBILITY_TIMEOUT_MS = 100_000;

/** The pending "접속 상태 선택" question, if the native side asked one. */
export const visibilityPrompt = createStore<{ prompt: { id: string; invisible: boolean } | null }>({ prompt: null });

let timeout: ReturnType<typeof setTimeout> | null = null;

/** A fresh callback channel for a sign-in command; its prompts open the dialog. */
export function visibilityChannel(): Channel<VisibilityPrompt> {
  const ch = new Channel<VisibilityPrompt>();
  ch.onmessage = (msg) => {
    if (!Array.isArray(msg) || typeof msg[0] !== "string") return;
    visibilityPrompt.set({ prompt: { id: msg[0], invisible: msg[1] } });
    if (timeout) clearTimeout(timeout);
    timeout = setTimeout(() => answerVisibility(null), VISIBILITY_TIMEOUT_MS);
  };
  return ch;
}

/** false: appear online, true: sign in invisible, null: cancelled. */
export function answerVisibility(invisible: boolean | null): void {
  const p = visibilityPrompt.get().prompt;
  if (!p) return;
  if (timeout) clearTimeout(timeout);
  timeout = null;
  visibilityPrompt.set({ prompt: null });
  commands.choose_login_visibility({ id: p.id, invisible }).catch(() => {});
}
