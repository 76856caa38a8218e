// What a person's profile says about him beyond his own fields: whether he can be reached now,
// on which kinds of device, what time it is where he works, and the contact links.
import type { ClientDevice, Member } from "../model/types";
import { DEVICE_LABELS, PROFILE as T } from "./texts";

/**
 * Whether the person can be reached: a disabled account first, then unknown while the
 * connection is down, then do-not-disturb, away and online as his presence says.
 */
export function availability(m: Member, connected: boolean, now: Date, time: (d: Date) => string): string {
  if (m.is_disabled) return T.disabled;
  if (!connected) return T.checking;
  const dnd = m.profile.dnd_until ? new Date(m.profile.dnd_until) : null;
  if (dnd && dnd.getTime() > now.getTime()) return T.dndUntil(time(dnd));
  if (!m.online) return T.offline;
  return m.profile.away || m.auto_away ? T.away : T.online;
}

/**
 * The kinds of device the person is connected from, each once in the order the server lists
 * them; a mobile device listed first among several is marked as the one he answers on.
 */
export function deviceKinds(devices: readonly ClientDevice[] | undefined): string[] {
  const kinds = [...new Set(devices ?? [])].filter((d) => DEVICE_LABELS[d]);
  return kinds.map((d, i) =>
    i === 0 && d === "mobile" && kinds.length > 1 ? DEVICE_LABELS[d]! + T.mobileFirst : DEVICE_LABELS[d]!,
  );
}

/** A moment as the profile shows it: month, day and time. */
export const clock = (d: Date) =>
  d.toLocaleString("ko-KR", { month: "numeric", day: "numeric", hour: "2-digit", minute: "2-digit" });

/**
 * The presence line of a person: his availability, then the kinds of device he is connected
 * from (only while he can be seen online).
 */
export function presenceLine(
  m: Member,
  connected: boolean,
  devices: readonly ClientDevice[] | undefined,
  now: Date,
  time: (d: Date) => string,
): string {
  const kinds = connected && m.online && !m.is_disabled ? deviceKinds(devices) : [];
  return [availability(m, connected, now, time), ...kinds].join(" · ");
}

/** The time of day in the person's time zone as "HH:MM", or null for a zone the engine does not know. */
export function localTime(zone: unknown, now: Date): string | null {
  if (typeof zone !== "string" || zone.trim() === "") return null;
  try {
    return new Intl.DateTimeFormat("ko-KR", {
      timeZone: zone,
      hour: "2-digit",
      minute: "2-digit",
      hour12: false,
    }).format(now);
  } catch {
    return null;
  }
}

const MAIL = /^[^\s@<>()[\]\\,;:"?&#%]+@[^\s@<>()[\]\\,;:"?&#%]+\.[^\s@<>()[\]\\,;:"?&#%]+$/;

/**
 * The address of a mail or phone link, or null when the value cannot make one: a mail address
 * is one plain address with nothing that would add headers, parts or more addresses to the
 * link; a phone number is written with digits, a leading "+", spaces, hyphens, dots and
 * parentheses only, and links as its digits.
 */
export function contactAddress(kind: "mail" | "phone", value: unknown): string | null {
  if (typeof value !== "string") return null;
  const v = value.trim();
  if (kind === "mail") return MAIL.test(v) ? v : null;
  const digits = v.replace(/\D/g, "");
  if (!digits || /[^\d+\-(). ]/.test(v)) return null;
  return (v.startsWith("+") ? "+" : "") + digits;
}
