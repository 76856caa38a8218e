// Dates typed into the members sheet: eight digits, or year, month and day separated by
// "-", "." or "/" (spaces allowed, a trailing "." ignored), normalised to YYYY-MM-DD.

export function isCalendarDate(y: number, m: number, d: number): boolean {
  if (y < 1900 || y > 2200 || m < 1 || m > 12 || d < 1) return false;
  const days = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return d <= days;
}

const pad = (n: number, w = 2) => String(n).padStart(w, "0");

export function normaliseHireDate(text: string): string | null {
  let s = text.replace(/\s+/g, "");
  if (s.endsWith(".")) s = s.slice(0, -1);
  let parts: string[] | null = null;
  if (/^\d{8}$/.test(s)) parts = [s.slice(0, 4), s.slice(4, 6), s.slice(6, 8)];
  else {
    const m = /^(\d{4})([-./])(\d{1,2})\2(\d{1,2})$/.exec(s);
    if (m) parts = [m[1]!, m[3]!, m[4]!];
  }
  if (!parts) return null;
  const [y, mo, d] = parts.map(Number) as [number, number, number];
  return isCalendarDate(y, mo, d) ? `${pad(y, 4)}-${pad(mo)}-${pad(d)}` : null;
}

/** The date in Korean time (Asia/Seoul), as YYYY-MM-DD. */
export function seoulToday(now: Date = new Date()): string {
  return new Intl.DateTimeFormat("en-CA", {
    timeZone: "Asia/Seoul",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).format(now);
}

/** The day after a YYYY-MM-DD date. */
export function nextDay(date: string): string {
  const t = Date.parse(date + "T00:00:00Z") + 86_400_000;
  return new Date(t).toISOString().slice(0, 10);
}
