// Which language a message is translated into, and which stored target a choice replaces.

export const TRANSLATE_TO = "qm.ai.translateTo";
export const TRANSLATE_TO_2 = "qm.ai.translateTo2";

const HANGUL_SYLLABLE = /[\uAC00-\uD7A3]/u;
const LETTER = /\p{L}/u;

/** More than half of the text's letters are Hangul syllables. */
export function isMostlyHangul(text: string): boolean {
  let letters = 0;
  let hangul = 0;
  for (const ch of text) {
    if (!LETTER.test(ch)) continue;
    letters++;
    if (HANGUL_SYLLABLE.test(ch)) hangul++;
  }
  return letters > 0 && hangul * 2 > letters;
}

export interface TargetStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Korean messages go to the second target (default "en"), all others to the first ("ko"). */
export function translationTarget(text: string, storage: TargetStorage): string {
  return isMostlyHangul(text) ? (storage.getItem(TRANSLATE_TO_2) ?? "en") : (storage.getItem(TRANSLATE_TO) ?? "ko");
}

/**
 * Remembers a language the user picked for a message as the default of its kind; picking
 * Korean for a Korean message changes nothing.
 */
export function rememberTarget(text: string, code: string, storage: TargetStorage): void {
  if (isMostlyHangul(text)) {
    if (code !== "ko") storage.setItem(TRANSLATE_TO_2, code);
  } else storage.setItem(TRANSLATE_TO, code);
}

export interface Translation {
  target: string;
  text: string | null;
  error: string;
}
