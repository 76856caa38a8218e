// Words of the shared controls: every screen's dialogs, menus and failure notes say these.
export const KIT = {
  failed: "화면을 표시하지 못했습니다. 다시 시도해 주세요.",
  retry: "다시 시도",
  loading: "불러오는 중…",
  close: "닫기",
  cancel: "취소",
} as const;

/** The person picker's search. */
export const PICKER = {
  search: "이름 또는 아이디 검색",
  noResults: "검색 결과가 없습니다.",
  /** The picker's legend where people are added to a channel. */
  add: "사람 추가",
} as const;

/** Adding people to a channel, from its own menu or from a person's. */
export const INVITE = {
  title: (name: string) => `#${name}에 사람 추가`,
  add: "추가",
  privateNote: "비공개 채널입니다. 추가한 사람은 이전 대화도 볼 수 있습니다.",
} as const;

/** A voice room's admission settings, as its creation dialog and its settings word them. */
export const ADMISSION = {
  admission: "음성·화상 채팅 입장 승인",
  admissionHint:
    "방장이나 관리자가 승인하면 입장할 수 있습니다. 직접 나가면 1분 이내에 바로 돌아올 수 있고, 관리자가 내보내면 다시 승인을 받아야 합니다.",
  unitExempt: "이 팀과 하위 조직 구성원은 승인 없이 입장합니다.",
  exempt: (n: number) => `승인 없이 입장할 사람 · ${n}명`,
  exemptHint: "채널 접근 권한이 있는 사람에게만 적용됩니다. 관리자는 자동으로 제외됩니다.",
  muteOnJoin: "입장 시 마이크 자동 음소거",
  muteOnJoinHint: "방장과 관리자를 포함해 새로 입장하는 모든 사람이 마이크를 끄고 시작합니다.",
  micApproval: "마이크 켜기 전 관리자 승인 필요",
  micApprovalHint:
    "저장하면 방장과 관리자를 제외한 현재 참가자의 마이크도 꺼집니다. 승인받은 사람은 퇴장 전까지 직접 마이크를 켜고 끌 수 있습니다.",
} as const;

/** How long ago something changed, as the lists show it. */
export const AGO = {
  now: "방금",
  minutes: (n: number) => `${n}분 전`,
  hours: (n: number) => `${n}시간 전`,
  days: (n: number) => `${n}일 전`,
} as const;
