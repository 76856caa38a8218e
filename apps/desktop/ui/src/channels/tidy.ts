// The rules of the automatic channel folders, kept per server and user in local storage.

export interface TidyRules {
  enabled: boolean;
  threshold: number;
  frequent: number;
  inactive: number;
  archive: number;
}

export const DEFAULT_RULES: TidyRules = { enabled: true, threshold: 20, frequent: 10, inactive: 30, archive: 90 };
export const RULE_MAX = 9999;

export const foldersKey = (server: string, userId: string) => `qm.channelFolders.v1.${server}.${userId}`;

export type RulesCheck = { ok: true; rules: TidyRules } | { ok: false; error: string };

/** The rules a save stores: switching off keeps the numbers saved before. */
export function rulesToSave(form: TidyRules, saved: TidyRules, archiveError: string): RulesCheck {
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

interface Stored {
  rules: TidyRules;
  usage: Record<string, unknown>;
}

function read(storage: Storage, key: string): Stored | null {
  try {
    const v = JSON.parse(storage.getItem(key) ?? "null") as Partial<Stored> | null;
    return v && typeof v === "object" && v.rules && v.usage ? (v as Stored) : null;
  } catch {
    return null;
  }
}

export function loadRules(storage: Storage, key: string): TidyRules {
  return { ...DEFAULT_RULES, ...(read(storage, key)?.rules ?? {}) };
}

/** Saves the rules beside the usage already stored; false when storage refused. */
export function saveRules(storage: Storage, key: string, rules: TidyRules): boolean {
  try {
    storage.setItem(key, JSON.stringify({ rules, usage: read(storage, key)?.usage ?? {} }));
    return true;
  } catch {
    return false;
  }
}

/** Marks channels archived or restored on this device; false when storage refused. */
export function setArchived(
  storage: Storage,
  key: string,
  ids: readonly string[],
  archived: boolean,
  now: number,
): boolean {
  const stored = read(storage, key) ?? { rules: DEFAULT_RULES, usage: {} };
  const usage = { ...stored.usage } as Record<string, Record<string, unknown>>;
  for (const id of ids) {
    const u: Record<string, unknown> = { ...(usage[id] ?? { since: now }), archived };
    if (!archived) u.restored = now;
    usage[id] = u;
  }
  try {
    storage.setItem(key, JSON.stringify({ rules: stored.rules, usage }));
    return true;
  } catch {
    return false;
  }
}

export function loadUsage(
  storage: Storage,
  key: string,
): Record<string, { since?: number; last?: number; archived?: boolean }> {
  return (read(storage, key)?.usage ?? {}) as Record<string, { since?: number; last?: number; archived?: boolean }>;
}
