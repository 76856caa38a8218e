// Texts of the workspace administration: its tabs, their lists, editors and confirmations.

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
