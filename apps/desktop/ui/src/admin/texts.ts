// Texts of the workspace administration: its tabs, their lists, editors and confirmations.
import type { Person } from "../model/person";

/** Words several tabs share. */
export const ADMIN = {
  title: "워크스페이스 관리",
  saved: "저장했습니다",
  savedFull: "저장했습니다.",
  save: "저장",
  revert: "되돌리기",
  refresh: "새로고침",
  remove: "삭제",
  take: "빼기",
  approve: "승인",
  reject: "반려",
  next: "다음",
  close: "닫기",
  goneUser: "삭제된 사용자",
  goneChannel: "삭제된 채널",
  hiddenChannel: "볼 수 없는 채널",
  nameTaken: "같은 이름이 있습니다. 다른 이름을 입력하세요.",
} as const;

/** The server's relay of file transfers. */
export const SERVER = {
  mode: "서버 경유",
  modes: [
    ["auto", "자동 (권장)"],
    ["always", "항상 서버 경유"],
    ["off", "사용 안 함"],
  ] as const,
  maxFile: "파일 크기 한도",
  maxConcurrent: "동시 전송 수",
  maxRate: "전체 속도 한도",
  active: (n: number) => `지금 서버 경유 중 ${n}건`,
  totals: (n: number, size: string) => `서버 시작 후 ${n}건 · ${size}`,
  encryption:
    "서버를 거쳐 가는 파일도 전송마다 X25519와 AES-256-GCM으로 만든 키로 끝까지 암호화되고, 직접 연결은 DTLS로 보호됩니다.",
} as const;

/** Approvals of repository servers. */
export const SCM = {
  hint: "GitLab·GitHub·SVN 서버 승인은 워크스페이스 전체에 적용됩니다. 기본 허용 주소와 배포 설정으로 등록한 주소는 목록에서 제외됩니다.",
  filters: [
    ["pending", "승인 대기"],
    ["approved", "승인한 서버"],
    ["closed", "반려·철회 내역"],
  ] as const,
  states: { pending: "승인 대기", approved: "승인됨", rejected: "반려됨", revoked: "철회됨" } as Record<string, string>,
  providers: { gitlab: "GitLab", github: "GitHub", svn: "SVN" } as Record<string, string>,
  none: "해당하는 요청이 없습니다.",
  requested: (at: string) => `${at} 요청`,
  reviewed: (who: string, at: string, reason: string) => `${who} · ${at} 처리 ${reason}`,
  privateIp: (ip: string) => `고정 사설 IP ${ip}`,
  actions: { approve: "승인", reject: "반려", revoke: "승인 철회" },
  approveNote: "이 주소와 포트를 모든 채널에서 사용할 수 있게 됩니다. 신뢰할 수 있는 서버인지 확인하세요.",
  ipLabel: "고정 사설 IP (사설망 전용)",
  ipPlaceholder: "공개 서버는 비워 두세요",
  revokeNote: "모든 채널에서 이 서버로 보내는 요청이 중단됩니다. 이미 등록된 수신 웹훅은 유지됩니다.",
  reason: (action: string) => `${action} 사유 (선택, 요청자에게 표시)`,
  confirm: (action: string) => `${action} 확정`,
} as const;

/** Chat reports. */
export const REPORTS = {
  open: "처리 대기",
  closed: "처리 완료",
  reasons: {
    harassment: "욕설·괴롭힘",
    spam: "스팸·사기",
    sexual: "성희롱·음란물",
    privacy: "개인정보 노출",
    other: "기타",
  } as Record<string, string>,
  decisions: { resolved: "처리 완료", dismissed: "반려" },
  decided: (d: string) => `신고를 ‘${d}’로 기록했습니다.`,
} as const;

/** Apps: their list, review, settings, installation and tokens. */
export const APPS = {
  about: (maker: boolean) =>
    "앱은 토큰으로 REST API와 Gateway를 쓰는 봇입니다. " +
    (maker ? "만든 앱은 " : "앱은 ") +
    "앱 관리 권한이 있는 사람이 설치를 승인해야 채널에서 활동할 수 있고, 승인하면 앱 전용 역할이 생깁니다.",
  newName: "앱 이름 (예: 버그 처리 봇)",
  username: "아이디 (영문)",
  newDescription: "설명 (선택)",
  create: "앱 만들기",
  token: "봇 토큰 — 지금만 표시됩니다. 설치가 승인되기 전에는 아무 채널도 볼 수 없습니다.",
  sealing: "API 요청은 봉인해서 보내야 합니다. 클라이언트 라이브러리나 함께 제공되는 봉인 도우미 스크립트를 쓰세요.",
  noneAtAll: "등록된 앱이 없습니다.",
  noneMine: "아직 만든 앱이 없습니다.",
  settings: "설정",
  waiting: (n: number) => `검토 대기 ${n}건`,
  asked: (app: string, who: string, change: boolean) => `${app} · ${who} 요청${change ? " · 권한 변경" : " · 설치"}`,
  grant: "허용할 권한 (요청한 것 중에서 고르기)",
  grantHint: "내가 가진 권한만 줄 수 있습니다",
  nothingAsked: "요청한 권한이 없습니다.",
  reviewNote: "요청자에게 남길 말 (선택, 반려 사유 등)",
  states: {
    changing: "권한 변경 검토 중",
    installed: "설치됨",
    pending: "설치 검토 중",
    rejected: "반려됨",
    none: "설치 안 됨",
  },
  intents: [
    [1, "워크스페이스"],
    [2, "구성원"],
    [4, "접속 상태"],
    [8, "메시지"],
    [16, "반응"],
    [32, "입력 중"],
    [64, "음성"],
  ] as readonly (readonly [number, string])[],
  name: "앱 이름",
  description: "설명",
  asks: "설치할 때 요청할 권한",
  events: "받을 이벤트 (Gateway 인텐트)",
  intentsHint:
    "인텐트를 바꾸면 연결된 봇이 끊기고, 다시 연결할 때 적용됩니다. 연결마다 ?intents=비트로 더 좁힐 수 있습니다.",
  install: "설치",
  granted: (names: string) => `허용된 권한: ${names || "없음"}`,
  beforeApproval: "승인 전에는 채널을 보거나 글을 쓸 수 없습니다.",
  rejectedFor: (note: string) => `반려 사유: ${note}`,
  requests: { change: "권한 변경 요청", again: "다시 설치 요청", first: "설치 요청" },
  saveFirst: "바꾼 권한을 먼저 저장하세요",
  uninstall: "설치 해제",
  uninstallHint: "역할과 권한을 지웁니다",
  renewToken: "토큰 재발급",
  renewHint: "기존 토큰 무효화",
  askDelete: "정말 삭제할까요?",
  delete: "앱 삭제",
  newToken: "새 봇 토큰 — 지금만 표시됩니다. 예전 토큰은 더 이상 쓸 수 없습니다.",
  privateChannels: "비공개 채널",
  noPrivate: "없음 — 공개 채널은 앱 역할의 권한대로 보입니다.",
  pickPrivate: "비공개 채널 선택…",
  leaveChannel: "채널에서 빼기",
  addChannel: "채널에 추가",
} as const;

/** An app's interaction address, signing secret and slash commands. */
export const COMMANDS = {
  title: "슬래시 명령 · 버튼",
  url: "Interaction URL",
  urlHint:
    "버튼을 누르거나 슬래시 명령을 실행하면 이 주소로 서명된 POST 요청을 보냅니다 (X-QM-Signature, X-QM-Timestamp). 인자는 options, 하위 명령은 subcommand로 전달됩니다.",
  hasSecret: "서명 비밀키가 설정되어 있습니다.",
  noSecret: "서명 비밀키가 없습니다. 발급해야 요청을 받을 수 있습니다.",
  renewSecret: "비밀키 재발급",
  issueSecret: "비밀키 발급",
  renewHint: "기존 키 무효화",
  secret: "서명 비밀키 — 지금만 표시됩니다. 앱 서버에 저장하세요.",
  command: "명령",
  commandPlaceholder: "/deploy",
  commandDescription: "설명 (예: 스테이징에 배포)",
  details: (args: number, channels: number) => `인자 (${args}) · 채널 ${channels > 0 ? `(${channels})` : "전체"}`,
  usage: "사용법 안내 (예: [서비스] [브랜치])",
  channels: "쓸 수 있는 채널",
  allChannels: "모든 채널 (제한하려면 선택)",
  addChannel: "+ 채널 추가",
  addCommand: "+ 명령 추가",
  save: "명령 저장",
  argType: "인자 유형",
  argName: "이름 (예: env)",
  argDescription: "설명",
  required: "필수",
  choices: "선택지 (선택, 예: 운영=prod, 스테이징=staging)",
  requiredFirst: "필수 인자는 선택 인자보다 앞에 둡니다",
  addArg: "+ 인자 추가",
} as const;

/** The organisation chart: its tree, a unit's leader, place and members, and dragging. */
export const ORG = {
  chart: "조직도",
  count: (n: number) => `조직 ${n}개`,
  expandAll: "모두 펼치기",
  collapseAll: "모두 접기",
  expand: "펼치기",
  collapse: "접기",
  export: "조직도 연락처 내보내기",
  rowHint: "끌어서 옮길 수 있습니다 · 두 번 눌러 이름 바꾸기",
  unitRow: (name: string, n: number) => `${name} (${n})`,
  unassigned: "소속 미지정",
  unassignedHint: "사람을 여기에 끌어다 놓으면 소속이 비워집니다",
  topZone: "여기에 놓으면 최상위 조직으로",
  addTop: "최상위 조직 추가",
  addChild: "하위 조직 추가",
  rename: "이름 바꾸기",
  remove: "삭제",
  newTop: "새 최상위 조직 이름 (Enter)",
  newChild: "새 하위 조직 이름 (Enter)",
  pick: "조직을 선택하면 조직장과 구성원을 정할 수 있습니다.",
  pickNote:
    "변경 내용은 모두의 ‘조직도’에 표시됩니다. 조직장을 지정하면 그 조직 맨 앞에 ‘팀장’, ‘본부장’처럼 표시됩니다.",
  unassignedNote: "조직에 배치되지 않은 사람들입니다. 조직을 고른 뒤 ‘구성원 추가’로 배치하세요.",
  top: "최상위 조직",
  leader: "조직장 (팀장)",
  none: "(없음)",
  members: (n: number) => `구성원 ${n}명`,
  membersHint: "끌어서 다른 조직으로 옮길 수 있습니다",
  empty: "아직 구성원이 없습니다. 아래에서 추가하세요.",
  take: "빼기",
  help1: "끌어서 옮기기: 조직 ",
  middle: "가운데",
  help2: "에 놓으면 그 안으로, ",
  edges: "위·아래 가장자리",
  help3: "에 놓으면 그 앞·뒤로 갑니다. 사람도 오른쪽 목록에서 끌어다 놓을 수 있습니다.",
  askDelete: (name: string) => `‘${name}’ 삭제?`,
  deleteIntoParent: (parent: string) => `하위 조직과 구성원은 ‘${parent}’(으)로 옮겨집니다.`,
  deleteAtTop: "하위 조직은 최상위로, 구성원은 ‘소속 미지정’으로 옮겨집니다.",
  parent: "상위 조직",
  topChoice: "(최상위)",
  order: "순서",
  up: "위로",
  down: "아래로",
  findByName: "이름으로 찾기",
  addMembers: "구성원 추가",
  noUnit: "소속 없음",
  moveNote: "다른 조직에 있던 사람은 이 조직으로 옮겨집니다.",
  add: (n: number) => (n > 1 ? `${n}명 추가` : "추가"),
} as const;

/** The members tab: the list, hiring and one member's management. */
export const MEMBERS = {
  search: "이름, 아이디, 이메일, 부서, 직급, 직책 검색",
  states: [
    ["", "전체"],
    ["재직", "재직"],
    ["계정 정지", "계정 정지"],
    ["퇴사", "퇴사"],
  ] as const,
  stateLabel: "재직 상태 필터",
  none: "미등록",
  hire: "+ 입사 등록",
  bulk: "일괄 수정",
  refresh: "새로고침",
  hireTitle: "입사 등록",
  hiring: "등록 중…",
  contactNote: "입력한 연락처는 사내 프로필에 공개됩니다.",
  created: (name: string) => `${name} 계정을 만들었습니다. 초기 비밀번호를 전달해 주세요.`,
  manage: (p: Person) => `사원관리 · ${p.name} (@${p.username})`,
  roles: "역할",
  saveRoles: "역할 저장",
  rolesSaved: "역할을 저장했습니다",
  profileSaved: "직급·직책과 연락처를 저장했습니다",
  save: "저장",
  password: "새 비밀번호",
  passwordButton: "비밀번호 초기화",
  passwordShort: "비밀번호는 8자 이상 입력하세요.",
  passwordSaved: "비밀번호를 바꿨습니다. 모든 기기에서 로그아웃됩니다.",
  // the employment list holds only the members within the manager's reach
  outOfReach: "관리할 수 없는 사원입니다.",
  list: "사원 목록",
  hired: (date: string) => `입사 ${date}`,
  resigned: (date: string) => `퇴사 ${date}`,
  info: [
    ["job_grade", "직급", 40],
    ["title", "직책", 80],
    ["phone", "전화번호", 40],
    ["mobile", "휴대전화", 40],
  ] as const,
  form: {
    name: "이름",
    username: "아이디 (영문)",
    email: "이메일",
    password: "임시 비밀번호 (영문·숫자 6자 또는 8자 이상, 첫 로그인 시 변경)",
    phone: "전화번호 (선택)",
    mobile: "휴대전화 번호 (선택)",
    phonePlaceholder: "010-0000-0000",
    grade: "직급 (선택)",
    gradePlaceholder: "예) 대리",
    hire: "입사일 (선택)",
  },
} as const;

/** User groups. */
export const GROUPS = {
  add: "+ 새 그룹",
  name: "그룹 이름",
  handle: "멘션 이름",
  description: "설명 (선택)",
  members: "구성원",
  count: (n: number) => `${n}명`,
  save: "저장",
  saved: "저장했습니다",
  cancel: "취소",
  remove: "그룹 삭제",
  confirm: "삭제할까요?",
  removed: "그룹을 삭제했습니다",
  none: "만든 그룹이 없습니다.",
} as const;

/** Roles and their permissions. */
export const ROLES = {
  add: "+ 새 역할",
  name: "역할 이름",
  color: "색상",
  everyone: "@everyone 권한은 모든 구성원에게 기본으로 적용됩니다.",
  app: "앱 전용 역할입니다. 앱에만 붙고, 앱 설치를 해제하면 함께 사라집니다.",
  adminOn: "관리자 권한이 켜져 있어 아래 설정과 관계없이 모든 권한을 가집니다.",
  save: "저장",
  saved: "저장했습니다",
  remove: "역할 삭제",
  removed: "역할을 삭제했습니다.",
  fresh: "새 역할",
  list: "역할 목록",
} as const;

/** Editing many members at once, as a sheet. */
export const BULK = {
  title: (n: number) => `일괄 수정 · ${n}명`,
  pasteHint: "엑셀에서 여러 행과 열을 붙여넣을 수 있습니다. 빈칸은 기존 값을 유지합니다.",
  moveHint: "Enter로 아래 칸으로 이동할 수 있습니다.",
  autoNext: "입사일 8자리 입력 후 다음 행으로",
  common: "공통 직급 입력 (예: 대리)",
  apply: (n: number) => `선택한 ${n}명에 적용`,
  applied: "표에서 변경 내용을 확인한 뒤 일괄 저장하세요.",
  saving: "저장 중…",
  save: (n: number) => `${n}명 일괄 저장`,
  saved: (n: number) => `${n}명의 사원 정보를 저장했습니다.`,
  hireFormat: "입사일은 20240301처럼 입력하세요.",
  name: "이름",
  fromChart: (unit: string) => unit + " (조직도)",
} as const;

/** A member's employment: its states, the changes offered, their buttons and confirmations. */
export const EMPLOYMENT = {
  states: { active: "재직", suspended: "계정 정지", resigned: "퇴사" },
  choices: {
    active: "재직",
    undoResignation: "퇴사 취소 (재직)",
    suspended: "계정 정지",
    resigned: "퇴사",
    rehired: "재입사",
  },
  actions: {
    keep: "인사정보 저장",
    undoResignation: "퇴사 취소",
    activate: "계정 활성화",
    rehire: "재입사 처리",
    resign: "퇴사 처리",
    suspend: "계정 정지",
  },
  resignRange: "퇴사일은 입사일 당일부터 오늘까지 입력하세요.",
  rehireRange: "재입사일은 이전 퇴사일 다음 날부터 오늘까지 입력하세요.",
  hintBlock: "확정 즉시 모든 기기에서 로그아웃되고 로그인이 차단됩니다. 대화와 결재 기록은 유지됩니다.",
  hintRehire: "이전 재직 기간은 이력에 남습니다. 기존 계정과 역할로 다시 로그인할 수 있습니다.",
  hintBack: "기존 계정과 역할로 다시 로그인할 수 있습니다.",
  title: "입사 · 퇴사 관리",
  state: (s: string) => `재직 상태: ${s}`,
  self: "본인의 재직 상태는 변경할 수 없습니다.",
  choice: "재직 상태",
  rehireDate: "재입사일",
  hireDate: "입사일",
  resignationDate: "퇴사일",
  ask: (name: string, change: string) => `${name} 님의 상태를 변경할까요? (${change})`,
  confirm: (action: string) => `${action} 확정`,
} as const;

/** The types of a slash command's arguments. */
export const ARG_TYPE_LABELS = {
  string: "텍스트",
  integer: "정수",
  number: "숫자",
  boolean: "예/아니오",
  user: "@사용자",
  channel: "#채널",
  subcommand: "하위 명령",
} as const;

/** The bulk editor's sheet: its columns and the checks of its cells. */
export const SHEET = {
  columns: {
    job_grade: "직급",
    hire_date: "입사일",
    title: "직책",
    phone: "전화번호",
    mobile: "휴대전화",
    display_name: "이름",
    department: "부서",
  },
  badHireDate: (at: string) => `${at} 입사일을 확인하세요. 예) 20240301`,
  hireAfterResignation: (at: string) => `${at} 입사일이 퇴사일보다 늦습니다.`,
  tooLong: (at: string, label: string, limit: number) => `${at} ${label}은 줄바꿈 없이 ${limit}자까지 입력하세요.`,
  pasteOutside: "표 범위를 벗어나 붙여넣지 않았습니다. 시작 셀과 행·열 수를 확인하세요.",
  departmentFromChart: (at: string) => `${at} 부서는 조직도에서만 변경할 수 있어 붙여넣지 않았습니다.`,
  tooMany: (max: number) => `한 번에 ${max}명까지 저장할 수 있습니다.`,
} as const;
