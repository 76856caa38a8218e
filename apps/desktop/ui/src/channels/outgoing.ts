// Outgoing webhooks: what the form accepts and how a server record is read for the list.
// The signing secret that comes with a new registration is split off here so it never
// reaches the list (which outlives the moment it is shown).
import { OUTGOING as T } from "./texts";

export const NAME_MAX = 64;
export const URL_MAX = 4096;

export interface OutgoingHook {
  id: string;
  name: string;
  origin: string;
  created_at: string;
  last_sent_at: string | null;
  last_result: string | null;
}

const str = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : null);

/** The scheme, host and port of an address, or the text itself when it does not parse. */
export function originOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return url;
  }
}

/** A server record as the list shows it, and the secret when the record carried one. */
export function readHook(raw: unknown): { hook: OutgoingHook; secret: string | null } | null {
  if (!raw || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id);
  if (!id) return null;
  return {
    hook: {
      id,
      name: str(r.name) ?? "",
      origin: originOf(str(r.url) ?? ""),
      created_at: str(r.created_at) ?? "",
      last_sent_at: str(r.last_sent_at),
      last_result: str(r.last_result),
    },
    secret: str(r.secret),
  };
}

/** Why the form cannot be sent yet, or null when it can. */
export function formProblem(name: string, url: string, consent: boolean): string | null {
  if (!name.trim()) return T.nameMissing;
  if (name.trim().length > NAME_MAX) return T.nameTooLong(NAME_MAX);
  const u = url.trim();
  if (u.length > URL_MAX) return T.urlTooLong(URL_MAX);
  let parsed: URL;
  try {
    parsed = new URL(u);
  } catch {
    return T.httpsNeeded;
  }
  if (parsed.protocol !== "https:" || !parsed.hostname) return T.httpsNeeded;
  if (!consent) return T.consentNeeded;
  return null;
}
