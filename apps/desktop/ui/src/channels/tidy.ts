// Checking the automatic channel folders' rules as the channel manager edits them; the rules
// themselves live in the sidebar's folder record (store/folders).
import type { FolderRules } from "../model/folders";

export const RULE_MAX = 9999;

export type RulesCheck = { ok: true; rules: FolderRules } | { ok: false; error: string };

/** The rules a save stores: switching off keeps the numbers saved before. */
export function rulesToSave(form: FolderRules, saved: FolderRules, archiveError: string): RulesCheck {
  if (!form.enabled) return { ok: true, rules: { ...saved, enabled: false } };
  const clamp = (n: number) => Math.min(RULE_MAX, Math.max(1, Math.round(Number.isFinite(n) ? n : 1)));
  const rules = {
    enabled: true,
    threshold: clamp(form.threshold),
    frequent: clamp(form.frequent),
    inactive: clamp(form.inactive),
    archive: clamp(form.archive),
  };
  if (rules.archive <= rules.inactive) return { ok: false, error: archiveError };
  return { ok: true, rules };
}
