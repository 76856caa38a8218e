// How long ago something changed, as the lists show it: "just now" within a minute (and for a
// time ahead of the clock), then minutes, hours and days, and the date (in Korean time) from a
// week on. A time that cannot be read shows nothing.
import { AGO } from "./texts";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const DATE = new Intl.DateTimeFormat("ko-KR", { timeZone: "Asia/Seoul", dateStyle: "medium" });

export function relativeTime(iso: string, now: number): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return "";
  const ago = now - at;
  if (ago < MINUTE) return AGO.now;
  if (ago < HOUR) return AGO.minutes(Math.floor(ago / MINUTE));
  if (ago < DAY) return AGO.hours(Math.floor(ago / HOUR));
  if (ago < 7 * DAY) return AGO.days(Math.floor(ago / DAY));
  return DATE.format(at);
}
