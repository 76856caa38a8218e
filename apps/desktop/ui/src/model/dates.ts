// Dates and times as the interface writes them: the values of date, time and datetime-local fields
// (in the user's own time zone, two-digit parts) and a record's day as Korean readers write it.
type Moment = Date | number;

const two = (n: number) => String(n).padStart(2, "0");
const dateOf = (t: Moment) => (typeof t === "number" ? new Date(t) : t);

/** The local calendar day, "YYYY-MM-DD". */
export function localDate(t: Moment): string {
  const d = dateOf(t);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** The local time of day, "HH:MM" on the 24-hour clock. */
export function localTime(t: Moment): string {
  const d = dateOf(t);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** The local moment to the minute, "YYYY-MM-DDTHH:MM", as a datetime-local field holds it. */
export const localMinute = (t: Moment) => `${localDate(t)}T${localTime(t)}`;

const KOREAN_DATE = new Intl.DateTimeFormat("ko-KR");

/** A recorded time's local day as "2027. 1. 2."; `unread` stands for a time missing or unreadable. */
export function koreanDate(iso: string | null | undefined, unread = ""): string {
  const at = iso ? Date.parse(iso) : NaN;
  return Number.isNaN(at) ? unread : KOREAN_DATE.format(at);
}
