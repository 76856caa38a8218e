// What a person's profile says about him beyond his own fields: whether he can be reached now,
// on which kinds of device, what time it is where he works, and the contact links.
import type { ClientDevice, Member } from "../model/types";

export const PROFILE_TEXTS = {
  title: (name: string) => `${name} 프로필`,
  online: "온라인",
  away: "자리 비움",
  offline: "오프라인",
  disabled: "비활성 계정",
  checking: "연결 확인 중",
  dndUntil: (time: string) => `알림 중지 · ${time}까지`,
  statusUntil: (time: string) => `${time}까지`,
  mobileFirst: " 우선",
  copyUsername: "아이디 복사",
  workInfo: "업무 정보",
  unit: "소속",
  leads: "조직장",
  responsibilities: "담당 업무",
  location: "근무지",
  hours: "근무 시간",
  localTime: "현지 시각",
  groups: "그룹",
  contacts: "연락처",
  email: "이메일",
  phone: "전화번호",
  mobile: "휴대전화",
  copy: (label: string) => `${label} 복사`,
  close: "닫기",
} as const;

const T = PROFILE_TEXTS;

const DEVICE_LABELS: Partial<Record<ClientDevice, string>> = { desktop: "PC 앱", web: "웹", mobile: "모바일" };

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

/** The time of day in the person's time zone, or null when the zone is not one the engine knows. */
export function localTime(zone: unknown, now: Date): string | null {
  if (typeof zone !== "string" || zone.trim() === "") return null;
  try {
    return new Intl.DateTimeFormat("ko-KR", { timeZone: zone, hour: "2-digit", minute: "2-digit" }).format(now);
  } catch {
    return null;
  }
}

/**
 * The address of a mail or phone link, or null when the value cannot make one: a mail address
 * is one word with one "@" and no characters that would add headers or parts to the link; a
 * phone number keeps its digits and a leading "+".
 */
export function contactAddress(kind: "mail" | "phone", value: string | null | undefined): string | null {
  const v = (value ?? "").trim();
  if (kind === "mail") return /^[^\s@?#&/:<>"]+@[^\s@?#&/:<>"]+$/.test(v) ? v : null;
  const digits = v.replace(/[^\d+]/g, "");
  const number = digits.startsWith("+") ? "+" + digits.slice(1).replace(/\+/g, "") : digits.replace(/\+/g, "");
  return /\d/.test(number) ? number : null;
}
