// The user's meeting-notes preferences, kept in local storage.
import { createStore } from "../../store/store";
import type { Language } from "../../store/assistant";
import { LINES } from "../texts";

export const CAPTIONS_KEY = "qm.voiceNotes.captions";
export const CAPTION_LANG_KEY = "qm.voiceNotes.captionLang";
export const SPEAK_LANG_KEY = "qm.voiceNotes.speakLang";

export interface PrefStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Bumped whenever the page changes one of these, so every view of them redraws. */
export const notesPrefs = createStore({ version: 0 });

export const captionsOn = (s: PrefStorage) => s.getItem(CAPTIONS_KEY) !== "off";
export const captionLang = (s: PrefStorage) => s.getItem(CAPTION_LANG_KEY) ?? "";
export const speakLang = (s: PrefStorage) => s.getItem(SPEAK_LANG_KEY) ?? "";

/** Choices of the spoken language: the default, detection, then each language once by its base code. */
export function speakChoices(languages: readonly Language[]): [value: string, label: string][] {
  const seen = new Set<string>();
  const out: [string, string][] = [
    ["", LINES.companyLanguage],
    ["auto", LINES.detectLanguage],
  ];
  for (const l of languages) {
    const base = l.code.split("-")[0]!;
    if (!base || seen.has(base)) continue;
    seen.add(base);
    out.push([base, l.name.replace(/\s*\([^()]*\)\s*$/, "")]);
  }
  return out;
}
