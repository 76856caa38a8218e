// Message translations: each stays with its message until the user hides it.
import { translateText } from "../data/assistant";
import { errorText } from "../contract/errors";
import { createStore } from "../store/store";
import { onUserChange } from "../store/userChange";
import { rememberTarget, translationTarget, type TargetStorage, type Translation } from "./translate";

export const translationStore = createStore<{ byMessage: Record<string, Translation> }>({ byMessage: {} });

const put = (id: string, t: Translation | null) =>
  translationStore.set((s) => ({
    byMessage: t
      ? { ...s.byMessage, [id]: t }
      : Object.fromEntries(Object.entries(s.byMessage).filter(([k]) => k !== id)),
  }));

/**
 * "다른 언어로 번역": translates a message into the picked language (remembered as the default
 * of its kind) or, without one, into the default for its text.
 */
export async function translateMessage(
  message: { id: string; content: string },
  picked: string | null,
  storage: TargetStorage = localStorage,
): Promise<void> {
  if (picked) rememberTarget(message.content, picked, storage);
  const target = picked ?? translationTarget(message.content, storage);
  put(message.id, { target, text: null, error: "" });
  try {
    const text = await translateText(message.id, target);
    if (translationStore.get().byMessage[message.id]?.target !== target) return;
    put(message.id, { target, text, error: "" });
  } catch (e) {
    if (translationStore.get().byMessage[message.id]?.target === target)
      put(message.id, { target, text: null, error: errorText(e) });
  }
}

export const hideTranslation = (messageId: string) => put(messageId, null);

onUserChange(() => translationStore.replace({ byMessage: {} }));
