// The consent record of the signed-in user: the service terms and the two optional overseas
// transfers (mobile push, external AI). The workspace opens only once the record is one this
// build understands, the terms are accepted and both transfers are decided; the user menu
// reopens the same dialog to change the choices.
import { fetchConsent, putConsent } from "../data/session";
import { createStore } from "../store/store";
import { STALE, workspace } from "../store/workspace";
import { refreshStatus } from "../assistant/store";
import { TRANSFER_SETTINGS_EVENT } from "../people/status";

/** The disclosure versions this build shows; a record for any other text is not accepted. */
export const PUSH_VERSION = "push-2026-12-15-1";
export const AI_VERSION = "ai-2026-12-14-1";

export type Choice = boolean | null;

export interface ConsentRecord {
  user_id: string;
  terms_version: unknown;
  terms_accepted: boolean;
  push_version: string;
  push: Choice;
  ai_version: string;
  ai: Choice;
  [key: string]: unknown;
}

const choiceOf = (v: unknown): Choice => (v === true || v === false ? v : null);

/**
 * The record as the interface uses it, or null when it is not for this user or names a
 * disclosure this build does not show. Anything but true or false counts as undecided.
 */
export function readConsent(raw: unknown, userId: string): ConsentRecord | null {
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  if (r.user_id !== userId) return null;
  if (r.terms_version === undefined || r.terms_version === null) return null;
  if (typeof r.terms_accepted !== "boolean") return null;
  if (r.push_version !== PUSH_VERSION || r.ai_version !== AI_VERSION) return null;
  return { ...(r as ConsentRecord), push: choiceOf(r.push), ai: choiceOf(r.ai) };
}

export interface Draft {
  terms: boolean;
  push: Choice;
  ai: Choice;
}

const draftOf = (r: ConsentRecord): Draft => ({ terms: r.terms_accepted, push: r.push, ai: r.ai });

/** Saving needs the terms and both transfers decided. */
export const complete = (d: Draft) => d.terms && d.push !== null && d.ai !== null;

export interface ConsentState {
  user: string | null;
  /** The last record that passed the check. */
  record: ConsentRecord | null;
  /** The last answer was a record this build does not accept. */
  changed: boolean;
  loading: boolean;
  loadError: boolean;
  /** The dialog was opened from the user menu over a working session. */
  fromMenu: boolean;
  draft: Draft;
  saving: boolean;
  saveError: boolean;
}

const initial = (user: string | null): ConsentState => ({
  user,
  record: null,
  changed: false,
  loading: false,
  loadError: false,
  fromMenu: false,
  draft: { terms: false, push: null, ai: null },
  saving: false,
  saveError: false,
});

export const consent = createStore<ConsentState>(initial(null));

export type GateView =
  | { kind: "loading" }
  | { kind: "changed" }
  | { kind: "open" }
  | { kind: "dialog"; title: "terms" | "transfer"; terms: boolean; choices: boolean; fromMenu: boolean };

/** What stands in front of the workspace. */
export function gateOf(s: ConsentState): GateView {
  if (s.changed) return { kind: "changed" };
  const r = s.record;
  if (!r) {
    if (!s.loadError) return { kind: "loading" };
    return { kind: "dialog", title: "terms", terms: false, choices: false, fromMenu: false };
  }
  if (!r.terms_accepted) return { kind: "dialog", title: "terms", terms: true, choices: true, fromMenu: false };
  if (r.push === null || r.ai === null)
    return { kind: "dialog", title: "transfer", terms: false, choices: true, fromMenu: false };
  if (s.fromMenu) return { kind: "dialog", title: "transfer", terms: false, choices: true, fromMenu: true };
  return { kind: "open" };
}

const sameChoices = (a: ConsentRecord | null, b: ConsentRecord) =>
  a !== null && a.terms_accepted === b.terms_accepted && a.push === b.push && a.ai === b.ai;

/** Takes an accepted record; the user's unsaved choices stay unless the record itself moved. */
function accept(record: ConsentRecord, patch: Partial<ConsentState>): void {
  const before = consent.get().record;
  consent.set((s) => ({
    record,
    changed: false,
    loading: false,
    loadError: false,
    draft: sameChoices(before, record) ? s.draft : draftOf(record),
    ...patch,
  }));
  // the assistant reads its own status on sign-in; a later AI answer changes what it may offer
  if (before && record.ai !== null && before.ai !== record.ai) void refreshStatus();
}

/** "start": entering the workspace or a retry; "menu": opened from the user menu; "background": the page came back. */
export type LoadMode = "start" | "menu" | "background";

let loadSeq = 0;

export async function loadConsent(mode: LoadMode): Promise<void> {
  const user = consent.get().user;
  if (!user) return;
  const mine = ++loadSeq;
  consent.set(mode === "background" ? { loading: true } : { loading: true, loadError: false });
  let raw: unknown;
  try {
    raw = await fetchConsent();
  } catch (e) {
    if (e === STALE || mine !== loadSeq) return;
    const s = consent.get();
    // a background reload that fails keeps a usable record as it is
    if (mode === "background" && s.record) consent.set({ loading: false });
    else consent.set({ loading: false, loadError: true, fromMenu: mode === "menu" || s.fromMenu });
    return;
  }
  if (mine !== loadSeq || consent.get().user !== user) return;
  const record = readConsent(raw, user);
  if (!record) {
    consent.set({ record: null, changed: true, loading: false, loadError: false, fromMenu: false });
    return;
  }
  accept(record, mode === "menu" ? { fromMenu: true, saveError: false } : {});
}

export function setDraft(patch: Partial<Draft>): void {
  consent.set((s) => ({ draft: { ...s.draft, ...patch } }));
}

/** Sends the whole record with the user's choices. */
export async function saveConsent(): Promise<void> {
  const s = consent.get();
  if (!s.record || !s.user || s.saving || !complete(s.draft)) return;
  const user = s.user;
  const body: ConsentRecord = { ...s.record, terms_accepted: s.draft.terms, push: s.draft.push, ai: s.draft.ai };
  consent.set({ saving: true, saveError: false });
  let answer: unknown;
  try {
    answer = await putConsent(body);
  } catch (e) {
    if (e === STALE) return;
    consent.set({ saving: false, saveError: true });
    return;
  }
  if (consent.get().user !== user) return;
  consent.set({ saving: false, fromMenu: false });
  const record = readConsent(answer, user);
  // without the stored record in the answer, what counts is what the server now holds
  if (record) accept(record, {});
  else await loadConsent("start");
}

/** Leaves the menu's dialog without saving. */
export function closeConsent(): void {
  consent.set((s) => ({
    fromMenu: false,
    loadError: false,
    saveError: false,
    draft: s.record ? draftOf(s.record) : s.draft,
  }));
}

let wired = false;

/** Follows the signed-in user, the user menu's event and the page coming back into view. */
export function wireConsent(): void {
  if (wired) return;
  wired = true;
  const follow = () => {
    const s = workspace.get();
    const user = s.phase === "app" ? (s.me?.user.id ?? null) : null;
    if (user === consent.get().user) return;
    loadSeq++;
    consent.replace(initial(user));
    if (user) void loadConsent("start");
  };
  workspace.subscribe(follow);
  follow();
  window.addEventListener(TRANSFER_SETTINGS_EVENT, () => void loadConsent("menu"));
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") void loadConsent("background");
  });
}
