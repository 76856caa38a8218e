// How long ago something changed, as the lists show it: "방금" within a minute (and for a time
// ahead of the clock), then minutes, hours and days, and the date (in Korean time) from a
// week on. A time that cannot be read shows nothing.

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const DATE = new Intl.DateTimeFormat("ko-KR", { timeZone: "Asia/Seoul", dateStyle: "medium" });

export function relativeTime(iso: string, now: number): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return "";
  const ago = now - at;
  if (ago < MINUTE) return "방금";
  if (ago < HOUR) return `${Math.floor(ago / MINUTE)}분 전`;
  if (ago < DAY) return `${Math.floor(ago / HOUR)}시간 전`;
  if (ago < 7 * DAY) return `${Math.floor(ago / DAY)}일 전`;
  return DATE.format(at);
}
