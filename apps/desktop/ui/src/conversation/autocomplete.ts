// Composer autocompletion: who an "@" may name, ranked against what was typed, Hangul
// initial consonants included.
import { has } from "../model/permissions";
import type { Member, UserGroup, Uuid } from "../model/types";
import type { ById } from "../store/workspace";
import { LINES, T } from "./texts";

// eslint-disable-next-line texts/in-texts-module -- the consonants a typed name is matched by, not words on screen
const INITIALS = "ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
const SYLLABLE_FIRST = 0xac00;
const SYLLABLE_LAST = 0xd7a3;

/** The initial consonant of a Hangul syllable, else null. */
export function initialOf(ch: string): string | null {
  const code = ch.codePointAt(0) ?? 0;
  if (code < SYLLABLE_FIRST || code > SYLLABLE_LAST) return null;
  return INITIALS[Math.floor((code - SYLLABLE_FIRST) / 588)]!;
}

const normal = (s: string) => s.normalize("NFC").toLowerCase();
const hasInitial = (s: string) => Array.from(s).some((c) => INITIALS.includes(c));

/** Whether the typed characters match the text's from position `at`, an initial matching its syllable. */
function matchesAt(text: string[], typed: string[], at: number): boolean {
  return typed.every((c, i) => {
    const t = text[at + i];
    return t !== undefined && (t === c || (INITIALS.includes(c) && initialOf(t) === c));
  });
}

/**
 * How well a text matches what was typed: 0 equal, 1 prefix, 2 contains; by initial
 * consonants 3 the whole text, 4 at the start, 5 elsewhere; null for no match.
 */
export function rankText(text: string, typed: string): number | null {
  const t = normal(text),
    q = normal(typed);
  if (t === q) return 0;
  if (t.startsWith(q)) return 1;
  if (t.includes(q)) return 2;
  if (!hasInitial(q)) return null;
  const tc = Array.from(t),
    qc = Array.from(q);
  if (qc.length === tc.length && matchesAt(tc, qc, 0)) return 3;
  if (matchesAt(tc, qc, 0)) return 4;
  for (let at = 1; at + qc.length <= tc.length; at++) if (matchesAt(tc, qc, at)) return 5;
  return null;
}

export interface Candidate {
  /** What goes after "@" when chosen. */
  name: string;
  label: string;
  detail: string;
  /** Specials match only by prefix. */
  special?: boolean;
  /** The texts ranked against the typed one. */
  texts: string[];
}

/** The name the assistant is asked by in a message. */
export const AI_MENTION = "ai";

/**
 * The "@ai" mention: while the assistant is enabled and no member is called "ai", the list offers
 * it, and the server then reads the conversation and answers in its thread. Null otherwise.
 */
export function aiMentionCandidate(enabled: boolean, members: Readonly<Record<string, Member>>): Candidate | null {
  if (!enabled) return null;
  if (Object.values(members).some((m) => m.user.username.toLowerCase() === AI_MENTION)) return null;
  return { name: AI_MENTION, label: "@ai", detail: T.mentionAi, special: true, texts: [AI_MENTION] };
}

export interface MentionInput {
  members: ById<Member>;
  groups: ById<UserGroup>;
  meId: Uuid | null;
  /** The user's permissions in this channel. */
  permissions: bigint;
  /** The assistant is enabled, so "@ai" may ask it. */
  assistant?: boolean;
}

export function mentionCandidates(s: MentionInput): Candidate[] {
  const out: Candidate[] = [];
  for (const m of Object.values(s.members)) {
    if (m.is_disabled || m.user.id === s.meId) continue;
    const title = m.profile.title ? ` · ${m.profile.title}` : "";
    out.push({
      name: m.user.username,
      label: m.user.display_name,
      detail: `@${m.user.username}${title}`,
      texts: [m.user.display_name, m.user.username],
    });
  }
  for (const g of Object.values(s.groups)) {
    out.push({
      name: g.handle,
      label: `@${g.handle}`,
      detail: LINES.groupDetail(g.name, g.member_ids.length),
      texts: [g.name, g.handle],
    });
  }
  if (has(s.permissions, "MENTION_EVERYONE")) {
    out.push({ name: "here", label: "@here", detail: T.mentionHere, special: true, texts: ["here"] });
    out.push({ name: "channel", label: "@channel", detail: T.mentionChannel, special: true, texts: ["channel"] });
  }
  const ai = aiMentionCandidate(s.assistant === true, s.members);
  if (ai) out.push(ai);
  return out;
}

const collator = new Intl.Collator("ko");

/** The candidates that match, best first (by name among equals). */
export function rankCandidates(all: readonly Candidate[], typed: string): Candidate[] {
  const ranked: { c: Candidate; rank: number }[] = [];
  for (const c of all) {
    const ranks = c.special
      ? c.texts.map((t) => (normal(t).startsWith(normal(typed)) ? 1 : null))
      : c.texts.map((t) => rankText(t, typed));
    const best = Math.min(...ranks.map((r) => r ?? Infinity));
    if (best !== Infinity) ranked.push({ c, rank: best });
  }
  return ranked.sort((a, b) => a.rank - b.rank || collator.compare(a.c.label, b.c.label)).map((x) => x.c);
}

const TRIGGER = /(^|[^\p{L}\p{N}_@])@([\p{L}\p{N}_.\-\u3131-\u314e]*)$/u;

/** The "@" word that ends at the caret: where it starts and what was typed after the "@". */
export function mentionAt(text: string, caret: number): { start: number; typed: string } | null {
  const m = TRIGGER.exec(text.slice(0, caret));
  if (!m) return null;
  return { start: m.index + m[1]!.length, typed: m[2]! };
}

/**
 * The text after putting `inserted` over the `replaces` characters before the caret, then a
 * space unless the rest of the text starts with what `joins` (by default a space).
 */
export function insertWord(
  text: string,
  caret: number,
  replaces: number,
  inserted: string,
  joins = /^\s/,
): { text: string; caret: number } {
  const rest = text.slice(caret);
  const word = joins.test(rest) ? inserted : inserted + " ";
  const start = caret - replaces;
  return { text: text.slice(0, start) + word + rest, caret: start + word.length };
}

/** The text after choosing: "@name", then a space unless the rest already starts with one or with punctuation. */
export const insertMention = (text: string, caret: number, start: number, name: string) =>
  insertWord(text, caret, caret - start, `@${name}`, /^[\s\p{P}]/u);
