// Texts of the people panels and dialogs.
import type { ClientDevice } from "../model/types";
import type { PersonAction, UnitAction } from "./menus";
import type { Expiry } from "./status";
import type { PausePreset } from "./userMenu";

export const ORG = {
  title: "조직도",
  members: (n: number) => `${n}명`,
  export: "조직도 연락처 내보내기",
  search: "조직도 검색",
  myTeam: "내 팀",
  noMembers: "구성원이 없습니다",
  unassigned: "소속 미지정",
  everyone: "전체 구성원",
  me: "(나)",
  message: "메시지 보내기",
  notFound: "찾는 사람이 없습니다",
  emptyChart: "아직 조직도가 없습니다",
  emptyChartHint: "관리자가 조직도를 등록하면 여기에 표시됩니다.",
  emptyChartEditHint: "위의 편집 버튼을 눌러 본부와 팀을 만들어 보세요.",
  noOwnUnit: "내 소속이 아직 지정되지 않았습니다. 관리자에게 요청하세요.",
  edit: "조직도 편집",
  close: "닫기",
} as const;

export const ONLINE = {
  title: "접속 중",
  search: "이름, 직급, 직책, 부서로 찾기",
  count: (n: number) => `${n}명`,
  found: (n: number, total: number) => `${n}명 / ${total}명`,
  unknown: "서버 연결 후 접속 상태를 확인합니다.",
  none: "지금 접속 중인 동료가 없습니다.",
  noResults: "검색 결과가 없습니다.",
  dnd: "알림 중지",
  away: "자리 비움",
  mobileFirst: "모바일 우선",
} as const;

export const EXPORT = {
  title: "조직도 연락처 내보내기",
  scope: "내보낼 범위",
  all: "전체 구성원",
  search: "현재 검색 결과",
  unassigned: "소속 미지정",
  subUnits: "하위 조직 포함",
  format: "파일 형식",
  language: "Outlook 표시 언어",
  korean: "한국어",
  english: "English",
  encoding: "CSV 인코딩",
  utf8: "UTF-8",
  cp949: "한국어 (CP949)",
  googleLabel: "Google 연락처 라벨 (선택)",
  company: "회사명",
  phone: (n: number) => `전화번호 포함 (${n}명 등록)`,
  mobile: (n: number) => `휴대전화 번호 포함 (${n}명 등록)`,
  count: (n: number) => `구성원 ${n}명`,
  partCount: (n: number) => ` · 이 파일 ${n}명`,
  fields: "이름 · 회사 · 부서 · 직책 · 이메일",
  empty: "내보낼 구성원이 없습니다.",
  note: "사내 연락처가 담긴 파일입니다. 기존 전화번호에 개인 번호가 있는지 확인한 뒤 저장하세요.",
  parts: "저장할 파일 · 최대 3,000명씩 나눠 저장",
  part: (i: number, n: number, first: number, last: number) => `${i} / ${n} · ${first}~${last}번째`,
  googleSplit: "Google 연락처는 3,000명씩 나눠 저장하세요.",
  save: "파일로 저장",
  saving: "저장 중…",
  saved: (n: number) => `${n}명의 연락처를 저장했습니다.`,
  excelHint: "부서별로 정렬하고 열 필터를 넣습니다. 전화번호 앞의 0과 국가번호가 유지됩니다.",
  csvHint: "첫 행에 한국어 열 제목을 넣습니다. 연락처를 다른 시스템으로 옮길 때 사용하세요.",
} as const;

/** The words a contacts file carries: its default company and label, its sheet and column titles. */
export const CONTACT_FILE = {
  company: "퀼미어",
  googleLabel: "사내 연락처",
  sheet: "조직도 연락처",
  /** name, company, unit, title, e-mail, phone, mobile */
  plain: ["이름", "회사", "부서", "직책", "이메일", "전화번호", "휴대전화 번호"],
  outlook: ["이름", "회사", "부서", "직함", "전자 메일 주소", "근무지 전화", "휴대폰"],
} as const;

export const FORMATS = [
  ["excel", "Excel 통합 문서 (.xlsx)"],
  ["google", "Google 연락처 · Google CSV (.csv)"],
  ["outlook", "Outlook (.csv)"],
  ["classic", "Outlook 클래식 (.csv)"],
  ["legacy", "Outlook 2010 이전 (.csv)"],
  ["csv", "일반 CSV · UTF-8 (.csv)"],
  ["mac", "Mac 연락처 (.vcf)"],
  ["apple", "iPhone 연락처 (.vcf)"],
] as const;

export const ME = {
  /** Follows an expiry choice but "never" ("1시간 후"). */
  after: " 후",
  setStatus: "상태 설정…",
  changeStatus: "상태 변경…",
  clearStatus: "상태 지우기",
  editProfile: "프로필 편집…",
  statusTitle: "상태 설정",
  emoji: "이모지 선택",
  statusText: "상태를 입력하세요",
  expiry: "상태 자동 해제",
  save: "저장",
  saving: "저장 중…",
  cancel: "취소",
  profileTitle: "프로필 편집",
  displayName: "표시 이름",
  jobTitle: "직함",
  jobTitleHint: "예: 백엔드 개발자",
  department: "부서",
  departmentHint: "예: 플랫폼팀",
  unit: "소속",
  unitHint: "조직도에서 관리자가 지정합니다.",
  workInfo: "업무 정보",
  workInfoHint: "선택 항목입니다. 입력한 내용은 사내 구성원에게 보입니다.",
  responsibilities: "담당 업무",
  responsibilitiesHint: "예: 그룹웨어 운영, 계정 발급",
  location: "근무지",
  locationHint: "예: 대전 본사 3층",
  hours: "근무 시간",
  hoursHint: "예: 평일 09:00~18:00",
  intro: "한 줄 소개",
  introHint: "예: 계정 관련 문의는 메시지로 주세요.",
  phone: "전화번호",
  mobile: "휴대전화 번호",
  contactHint: "입력한 연락처는 사내 프로필에 공개됩니다.",
  timezone: "시간대",
  avatarUrl: "프로필 사진 URL",
} as const;

/** The ready-made statuses of the status dialog. */
export const STATUS_PRESETS = {
  meeting: "회의 중",
  travelling: "이동 중",
  lunch: "점심 식사 중",
  home: "재택 근무",
  sick: "병가",
  holiday: "휴가 중",
} as const;

/** How long a status lasts. */
export const EXPIRY_LABELS: Record<Expiry, string> = {
  never: "지우지 않음",
  "30m": "30분",
  "1h": "1시간",
  "4h": "4시간",
  today: "오늘",
  week: "이번 주",
};

/** How long notifications pause, in the user menu's order. */
export const PAUSE_LABELS: Record<PausePreset, string> = {
  "30m": "30분",
  "1h": "1시간",
  "2h": "2시간",
  tomorrow: "내일까지",
  nextWeek: "다음 주까지",
};

export const PHOTO = {
  choose: "사진 선택",
  change: "사진 변경",
  loading: "불러오는 중…",
  hint: "JPG, PNG, WebP · 최대 15MB",
  cannotOpen: "사진을 열 수 없습니다. 다른 사진을 선택해 주세요.",
  move: "사진을 드래그하거나 방향키로 위치를 조정하세요.",
  zoom: "확대",
  rotate: "90° 회전",
  reset: "위치 초기화",
  cancel: "변경 취소",
  edit: "사진 편집",
  remove: "사진 삭제",
  removed: "저장하면 사진이 삭제됩니다.",
  wrongType: "JPG, PNG 또는 WebP 사진을 선택해 주세요.",
  tooLarge: "15MB 이하의 사진을 선택해 주세요.",
} as const;

export const MCP = {
  menu: "개인 MCP 연결…",
  title: "개인 MCP 연결",
  reach: "이 키를 가진 외부 AI는 내가 볼 수 있는 채널과 DM을 검색하고, 내 이름으로 메시지와 답글을 보낼 수 있습니다.",
  caution:
    "신뢰하는 클라이언트에서만 사용하고 전송 전 승인 기능을 켜세요. 이 로그인 세션이 만료되거나 서버에서 로그아웃되면 키도 비활성화됩니다.",
  integrations: "웹훅·저장소 연동 관리 허용",
  integrationsHint:
    "선택하면 내 채널 권한에 따라 웹훅, 저장소 연결, 구독을 조회·추가·변경·삭제할 수 있습니다. 이 설정은 새로 발급하는 키에 적용됩니다.",
  admin: "워크스페이스 관리 허용 (연동 관리 포함)",
  adminHint:
    "외부 AI가 관리자 권한을 부여하거나 회수하고, 계정·조직도·채널·서버 설정을 변경할 수 있습니다. 클라이언트에서 변경마다 승인을 요청하도록 설정하세요.",
  address: "원격 MCP 주소 (Streamable HTTP)",
  addressHint:
    "AI 도구에 이 주소를 추가하고 헤더 " +
    "Authorization: Bearer 개인키" +
    "를 넣으면 됩니다. 별도 프로그램 설치는 필요 없습니다.",
  localHelper: "로컬 qm-mcp 실행 파일을 쓰는 경우: ",
  tokenVariable: "QM_MCP_TOKEN=개인키",
  keyOnce: "개인 MCP 키 · 이 창을 닫으면 키를 다시 볼 수 없습니다.",
  copy: "복사",
  command: "Claude Code에 바로 추가하는 명령 (키 포함)",
  checking: "연결 상태 확인 중…",
  working: "처리 중…",
  ownKey: (scope: string) => `이 로그인의 키 · ${scope}. 재발급하면 기존 키는 즉시 해제됩니다.`,
  othersOnly: (n: number) => `이 로그인에 발급된 키는 없습니다. 다른 로그인에서 발급한 키 ${n}개는 아래에 있습니다.`,
  none: "이 계정에 발급된 키가 없습니다.",
  revoke: "키 해제",
  confirmRevoke: "해제할까요?",
  reissue: "키 재발급",
  confirmReissue: "교체할까요?",
  issue: "개인 키 발급",
  issueHere: "이 로그인용 키 새로 발급",
  others: (n: number) => `다른 로그인에서 발급한 키 ${n}개`,
  othersHint:
    "다른 PC·브라우저·모바일 앱에서 발급한 키입니다. 폐기하면 그 키를 쓰는 AI 도구는 바로 연결이 끊기고, 해당 로그인은 그대로 유지됩니다.",
  issued: " 발급",
  signedIn: " 로그인",
  lastUsed: (d: string) => `최근 사용 ${d}`,
  neverUsed: "사용 기록 없음",
  discard: "폐기",
  confirmDiscard: "폐기할까요?",
  gone: "이미 폐기되었거나 다시 발급된 키입니다. 목록을 새로 불러왔습니다.",
  loadFailed: "MCP 설정을 불러올 수 없습니다. 서버 버전과 연결을 확인하세요.",
  scopeAdmin: "워크스페이스 관리 포함",
  scopeIntegrations: "채팅과 연동 관리",
  scopeChat: "채팅 전용",
} as const;

/** The kinds of client a personal key was issued on. */
export const MCP_CLIENTS: Record<string, string> = { desktop: "PC 앱", mobile: "모바일 앱", web: "웹" };

export const USER_MENU = {
  invisible: "오프라인으로 표시 중",
  paused: "알림 일시 중지됨",
  offline: "오프라인",
  active: "활성",
  away: "자리 비움",
  appearOffline: "오프라인으로 표시",
  appearOnline: "오프라인 표시 해제",
  setAway: "나를 자리 비움으로 설정",
  setActive: "나를 활성으로 설정",
  notifications: "알림 설정",
  pause: "알림 일시 중지",
  resume: "알림 다시 받기",
  custom: "직접 지정…",
  customTitle: "언제까지 알림을 멈출까요?",
  schedule: "방해 금지 시간 설정…",
  scheduleNamed: (start: string, end: string) => `방해 금지 시간 ${start}–${end}`,
  scheduleTitle: "방해 금지 시간",
  scheduleOn: "매일 방해 금지 시간 사용",
  start: "시작",
  end: "종료",
  viewProfile: "프로필 보기",
  consent: "국외 이전 동의 관리",
  media: "음성 · 영상 설정…",
  admin: "워크스페이스 관리",
  autoUpdate: "앱 실행 시 자동 업데이트",
  checkUpdate: (v: string) => `업데이트 확인 · 버전 ${v}`,
  upToDate: (v: string) => `최신 버전입니다 (${v})`,
  signOut: "로그아웃",
  until: "멈출 시각",
  pastTime: "지금 이후의 시각을 선택하세요.",
  sameTimes: "시작과 종료 시각을 다르게 입력하세요.",
} as const;

export const PROFILE = {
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
  mobile: "휴대전화 번호",
  copy: (label: string) => `${label} 복사`,
  close: "닫기",
  backToUnit: (unit: string) => `조직도의 ${unit}(으)로 돌아가기`,
} as const;

/** The kinds of device a profile names. */
export const DEVICE_LABELS: Partial<Record<ClientDevice, string>> = { desktop: "PC 앱", web: "웹", mobile: "모바일" };

/** The person menu's items. */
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

/** The unit menu's items. */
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

/** The menus' notes, their dialog for moving a person, and their group entries. */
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
  unitHeading: (unit: string, count: number) => `${unit} · ${count}명`,
} as const;
