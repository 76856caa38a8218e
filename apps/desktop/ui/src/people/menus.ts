// What the person and unit menus of the people views offer, by who is looking and what he
// may do. The menus only shape the interface; the server checks every request it causes.
import { has, toPermissions } from "../model/permissions";
import type { Channel, Member, OrgUnit } from "../model/types";
import { unitAndBelow } from "../model/org";

export type PersonAction =
  | "profile"
  | "editProfile"
  | "setStatus"
  | "dmSelf"
  | "dm"
  | "voice"
  | "event"
  | "invite"
  | "searchAuthor"
  | "copyName"
  | "copyUsername"
  | "copyEmail"
  | "copyPhone"
  | "copyMobile"
  | "move"
  | "manage";

export interface PersonMenuInput {
  person: Member;
  meId: string | null;
  /** whether a direct message with the person exists, and whether it lets the user connect */
  dm: { exists: boolean; connect: boolean };
  startDms: boolean;
  /** whether the open channel can take the person (see `invitable`) */
  invite: boolean;
  manageOrg: boolean;
  manageUsers: boolean;
}

export const PERSON_LABELS: Record<PersonAction, string> = {
  profile: "프로필 보기",
  editProfile: "내 프로필 편집",
  setStatus: "상태 설정",
  dmSelf: "나에게 메시지 보내기",
  dm: "메시지 보내기",
  voice: "음성대화 시작",
  event: "함께할 일정 만들기…",
  invite: "현재 채널에 초대…",
  searchAuthor: "보낸 메시지 검색",
  copyName: "이름 복사",
  copyUsername: "아이디 복사",
  copyEmail: "이메일 복사",
  copyPhone: "전화번호 복사",
  copyMobile: "휴대전화 번호 복사",
  move: "소속 변경…",
  manage: "사원관리…",
};

const present = (v: string | null | undefined) => typeof v === "string" && v.trim() !== "";

/** The person menu's items in their order. */
export function personActions(i: PersonMenuInput): PersonAction[] {
  const { person: p } = i;
  const self = p.user.id === i.meId;
  const reach = i.dm.exists || i.startDms;
  const out: PersonAction[] = ["profile"];
  if (self) out.push("editProfile", "setStatus", "dmSelf");
  else {
    if (reach) out.push("dm");
    // a new conversation starts with every right; an existing one says whether voice is allowed
    if (reach && (!i.dm.exists || i.dm.connect)) out.push("voice");
    // whether a calendar can take the event is known once the calendars are read
    out.push("event");
    if (i.invite) out.push("invite");
  }
  out.push("searchAuthor");
  out.push("copyName", "copyUsername");
  if (present(p.profile.email)) out.push("copyEmail");
  if (present(p.profile.phone)) out.push("copyPhone");
  if (present(p.profile.mobile)) out.push("copyMobile");
  if (i.manageOrg) out.push("move");
  if (i.manageUsers) out.push("manage");
  return out;
}

/**
 * Whether the user may invite the person into the open channel: a text channel he belongs to
 * and may write in, the person not known as a member, and for a unit channel either a channel
 * manager inviting or a person of the unit or one below it.
 */
export function invitable(
  ch: Channel | undefined,
  person: Member,
  o: { members: readonly string[] | undefined; manageChannels: boolean; units: readonly OrgUnit[] },
): boolean {
  if (!ch || ch.kind !== "text" || !ch.membership) return false;
  if (!has(toPermissions(ch.my_permissions), "SEND_MESSAGES")) return false;
  if (o.members?.includes(person.user.id)) return false;
  if (!ch.org_unit_id || o.manageChannels) return true;
  const unit = person.profile.org_unit_id;
  return !!unit && unitAndBelow(o.units, ch.org_unit_id).has(unit);
}

/** The text each copy item puts on the clipboard. */
export function copied(p: Member, a: PersonAction): string | null {
  const v: Partial<Record<PersonAction, string | null | undefined>> = {
    copyName: p.user.display_name,
    copyUsername: p.user.username,
    copyEmail: p.profile.email,
    copyPhone: p.profile.phone,
    copyMobile: p.profile.mobile,
  };
  return v[a] ?? null;
}

export type UnitAction =
  | "toggle"
  | "leaderProfile"
  | "createChat"
  | "createVoice"
  | "export"
  | "copyName"
  | "copyPath"
  | "manage"
  | "addChild"
  | "rename"
  | "remove";

export const UNIT_LABELS: Record<Exclude<UnitAction, "toggle">, string> = {
  leaderProfile: "조직장 프로필 보기",
  createChat: "부서 채팅 채널 만들기…",
  createVoice: "부서 음성 채널 만들기…",
  export: "부서 연락처 내보내기…",
  copyName: "조직 이름 복사",
  copyPath: "전체 경로 복사",
  manage: "조직장 및 구성원 관리…",
  addChild: "하위 조직 추가…",
  rename: "이름 바꾸기…",
  remove: "조직 삭제…",
};

/**
 * The unit menu's items in their order; `leader` says whether the unit's leader is a known
 * member, `createsChannels` whether the user may make the unit's channels (its leader, or a
 * channel manager).
 */
export function unitActions(
  u: OrgUnit,
  knownParent: boolean,
  manageOrg: boolean,
  leader: boolean,
  createsChannels = false,
): UnitAction[] {
  const out: UnitAction[] = ["toggle"];
  if (leader) out.push("leaderProfile");
  if (createsChannels) out.push("createChat", "createVoice");
  out.push("export", "copyName");
  if (u.parent_id && knownParent) out.push("copyPath");
  if (manageOrg) out.push("manage", "addChild", "rename", "remove");
  return out;
}

export const MENU_TEXTS = {
  copiedSuffix: " 완료",
  copyFailed: "복사하지 못했습니다. 클립보드 접근 권한을 확인해 주세요.",
  collapse: "접기",
  expand: "펼치기",
  personMenu: "사람 메뉴",
  unitMenu: "조직 메뉴",
  moveTitle: "소속 변경",
  current: "현재 소속 · ",
  noUnit: "소속 미지정",
  newUnit: "새 소속",
  moveNote: "소속에 따라 참여하는 부서 채널과 열람 권한이 달라질 수 있습니다.",
  moved: (name: string) => `${name}님의 소속을 변경했습니다.`,
  cannotMove: "소속을 변경할 수 없습니다.",
  saving: "저장 중…",
  noCalendar: "일정을 만들 수 있는 캘린더가 없습니다.",
  newGroup: (unit: string) => `${unit} 부서 그룹 만들기`,
  addToGroup: (unit: string) => `${unit} 부서 그룹에 채널 추가`,
} as const;
