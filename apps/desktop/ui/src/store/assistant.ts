// The assistant's status as the server reports it: whether it is switched on, its languages and
// the parts this user may use. Every feature that offers the assistant's help reads it here.
import { createStore } from "./store";

export interface Language {
  code: string;
  name: string;
}

export interface AssistantStatus {
  enabled: boolean;
  languages: Language[];
  can_manage_knowledge: boolean;
  can_view_usage: boolean;
  voice_notes: boolean;
  suggestions: boolean;
}

export const DISABLED: AssistantStatus = {
  enabled: false,
  languages: [],
  can_manage_knowledge: false,
  can_view_usage: false,
  voice_notes: false,
  suggestions: false,
};

/** The status as the server reports it; anything unreadable counts as switched off. */
export function readStatus(value: unknown): AssistantStatus {
  if (!value || typeof value !== "object") return DISABLED;
  const v = value as Record<string, unknown>;
  const languages = Array.isArray(v.languages)
    ? v.languages.flatMap((l: unknown) => {
        const r = (l && typeof l === "object" ? l : {}) as Record<string, unknown>;
        return typeof r.code === "string" && r.code
          ? [{ code: r.code, name: typeof r.name === "string" && r.name ? r.name : r.code }]
          : [];
      })
    : [];
  return {
    enabled: v.enabled === true,
    languages,
    can_manage_knowledge: v.can_manage_knowledge === true,
    can_view_usage: v.can_view_usage === true,
    voice_notes: v.voice_notes === true,
    suggestions: v.suggestions === true,
  };
}

export const assistantStatus = createStore<AssistantStatus>(DISABLED);
