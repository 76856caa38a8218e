// Permission sets reach 35 bits, past what JavaScript's bit operators keep (32), so
// they are held as BigInt and only turned back into numbers (exact below 2^53) on the wire.

export type PermissionGroup = "workspace" | "channels" | "messages" | "files" | "voice" | "ai";

export interface PermissionInfo {
  name: string;
  bit: number;
  label: string;
  description: string | null;
  channel: boolean;
  group: PermissionGroup;
}

const W = "workspace",
  C = "channels",
  M = "messages",
  F = "files",
  V = "voice",
  A = "ai";

// name, bit, label, description, channel-overridable, group
const TABLE: [string, number, string, string | null, boolean, PermissionGroup][] = [
  ["ADMINISTRATOR", 0, "관리자", "모든 권한. 채널 설정도 무시합니다.", false, W],
  ["MANAGE_CHANNELS", 1, "채널 관리", "채널 이름·설명 수정, 삭제, 채널 권한 설정, 구성원 초대·내보내기", true, C],
  ["MANAGE_ROLES", 2, "역할 관리", "역할 만들기·수정, 구성원에게 역할 부여 (내가 가진 권한까지만)", false, W],
  ["MANAGE_USERS", 3, "계정 관리", "입사·퇴사·재입사, 계정 정지, 비밀번호 초기화, 직함·연락처 수정", false, W],
  ["MANAGE_WEBHOOKS", 4, "웹훅 관리", "채널 대화 외부 자동 전송, 수신 웹훅 관리, GitLab 구독", true, C],
  ["MANAGE_MESSAGES", 5, "메시지 관리", "다른 사람의 메시지 삭제", true, C],
  ["MANAGE_GROUPS", 6, "사용자 그룹 관리", "@개발팀 같은 멘션 그룹 만들기·수정", false, W],
  ["MANAGE_ORG", 7, "조직도 관리", "부서 만들기·이동·삭제, 조직장 지정, 구성원 부서 배치", false, W],
  ["MANAGE_APPS", 8, "앱 관리", "앱 설치 요청 승인·반려·해제, 모든 앱의 설정·토큰 관리", false, W],
  ["MANAGE_SERVER", 9, "서버 설정", "P2P 서버 경유 사용 여부와 한도 등 워크스페이스 설정", false, W],
  ["VIEW_CHANNEL", 10, "채널 보기", "채널을 보고 메시지를 읽기", true, M],
  ["SEND_MESSAGES", 11, "메시지 보내기", "채널에 새 메시지 쓰기", true, M],
  ["MENTION_EVERYONE", 12, "@channel 멘션", "@channel / @everyone / @here 로 모두에게 알림", true, M],
  ["ATTACH_FILES", 13, "파일 업로드", "서버에 파일을 올려 공유", true, F],
  ["ADD_REACTIONS", 14, "반응 추가", "메시지에 이모지 반응 달기", true, M],
  ["SEND_IN_THREADS", 15, "주제에 글 쓰기", "메시지에 이어지는 주제 대화에 답글 쓰기", true, M],
  ["SHARE_P2P", 16, "P2P 파일 보내기", "서버에 저장하지 않고 내 PC에서 바로 보내기", true, F],
  ["USE_APPS", 17, "앱 명령 사용", "봇·앱이 제공하는 슬래시 명령 실행", true, M],
  ["MANAGE_APPROVAL_FORMS", 18, "결재 양식 관리", "전자결재 양식과 필수 결재선 설정", false, W],
  ["MANAGE_LEAVE", 19, "연차 관리", "직원별 연차 부여·조정 및 휴가 사용 현황 조회", false, W],
  ["CONNECT", 20, "음성 채널 참여", "음성 채널·음성대화에 들어가기", true, V],
  ["SPEAK", 21, "말하기", "마이크 사용", true, V],
  ["VIDEO", 22, "카메라", "화상 송출", true, V],
  ["SCREEN_SHARE", 23, "화면 공유", null, true, V],
  ["CREATE_CHANNELS", 24, "공개 채널 만들기", "누구나 찾아 참여할 수 있는 채팅·음성 채널", false, C],
  ["CREATE_PRIVATE_CHANNELS", 25, "비공개 채팅 채널 만들기", "초대한 사람만 볼 수 있는 채팅 채널", false, C],
  ["START_DMS", 26, "DM 시작", "새 1:1 대화 열기 (이미 있는 대화와 상대가 먼저 연 대화는 그대로 쓸 수 있음)", false, M],
  ["USE_AI", 27, "AI 비서 사용", "번역·글 다듬기·요약·질문·파일 분석·AI 회의록", false, A],
  ["MANAGE_KNOWLEDGE", 28, "지식 베이스 관리", "직원들이 AI에게 물어볼 문서 올리기·수정·삭제", false, A],
  ["VIEW_AI_USAGE", 29, "AI 사용량 보기", "기능별·사람별 AI 사용량", false, A],
  ["MANAGE_NOTICES", 30, "공지사항 관리", "전사 공지 등록·수정·삭제 및 중요 공지 상단 고정", false, W],
  ["CREATE_PRIVATE_VOICE", 31, "비공개 음성 채널 만들기", "초대한 사람과 음성·영상 통화를 할 수 있는 채널", false, V],
  ["APPEAR_OFFLINE", 32, "오프라인으로 표시", "모든 기기의 접속 상태를 숨기고 메시지를 주고받기", false, W],
  ["USE_MCP", 33, "AI 도구 연결 (MCP)", "Claude·Cursor 같은 AI 도구에 개인 MCP 키로 내 계정 권한을 위임", false, A],
  ["CREATE_APPS", 34, "앱 만들기", "내 앱(봇)을 만들고 설정. 앱 관리 권한이 있는 사람이 승인해야 활동", false, W],
];

export const PERMISSIONS: readonly PermissionInfo[] = TABLE.map(([name, bit, label, description, channel, group]) => ({
  name,
  bit,
  label,
  description,
  channel,
  group,
}));

const BY_NAME = new Map(PERMISSIONS.map((p) => [p.name, p]));

export const GROUP_HEADINGS: Record<PermissionGroup, string> = {
  workspace: "워크스페이스 관리",
  channels: "채널",
  messages: "메시지",
  files: "파일",
  voice: "음성 · 화상",
  ai: "AI 비서",
};

/** The order in which the editors list the permissions inside each group. */
export const EDITOR_ORDER = [
  "ADMINISTRATOR",
  "APPEAR_OFFLINE",
  "USE_MCP",
  "MANAGE_USERS",
  "MANAGE_ROLES",
  "MANAGE_GROUPS",
  "MANAGE_ORG",
  "MANAGE_APPS",
  "CREATE_APPS",
  "MANAGE_APPROVAL_FORMS",
  "MANAGE_LEAVE",
  "MANAGE_NOTICES",
  "MANAGE_SERVER",
  "CREATE_CHANNELS",
  "CREATE_PRIVATE_CHANNELS",
  "CREATE_PRIVATE_VOICE",
  "MANAGE_CHANNELS",
  "MANAGE_WEBHOOKS",
  "MANAGE_MESSAGES",
  "VIEW_CHANNEL",
  "SEND_MESSAGES",
  "SEND_IN_THREADS",
  "MENTION_EVERYONE",
  "ADD_REACTIONS",
  "USE_APPS",
  "START_DMS",
  "ATTACH_FILES",
  "SHARE_P2P",
  "CONNECT",
  "SPEAK",
  "VIDEO",
  "SCREEN_SHARE",
  "USE_AI",
  "MANAGE_KNOWLEDGE",
  "VIEW_AI_USAGE",
] as const;

export const ADMIN_MENU_PERMISSIONS = [
  "MANAGE_USERS",
  "MANAGE_ROLES",
  "MANAGE_GROUPS",
  "MANAGE_ORG",
  "MANAGE_APPS",
  "CREATE_APPS",
  "MANAGE_SERVER",
] as const;

/** Every permission there is. */
export const ALL_PERMISSIONS = (1n << 35n) - 1n;
const ALL_BITS = ALL_PERMISSIONS;

export function permissionInfo(name: string): PermissionInfo | undefined {
  return BY_NAME.get(name);
}

export function flag(name: string): bigint {
  const p = BY_NAME.get(name);
  if (!p) throw new Error(`internal: unknown permission ${name}`);
  return 1n << BigInt(p.bit);
}

/** Reads a permission set from the wire: a non-negative integer number or decimal text. */
export function toPermissions(value: unknown): bigint {
  if (typeof value === "bigint") return value >= 0n ? value : 0n;
  if (typeof value === "number" && Number.isSafeInteger(value) && value >= 0) return BigInt(value);
  if (typeof value === "string" && /^\d{1,20}$/.test(value)) return BigInt(value);
  return 0n;
}

/** Writes a permission set for the wire (a JSON number; exact, as sets stay below 2^53). */
export function permissionsToWire(set: bigint): number {
  return Number(set & ALL_BITS);
}

/** A set has a permission (or a combination) when all of its bits are present. */
export function has(set: bigint, wanted: bigint | string): boolean {
  const bits = typeof wanted === "string" ? flag(wanted) : wanted;
  return (set & bits) === bits;
}

export function hasAny(set: bigint, names: readonly string[]): boolean {
  return names.some((n) => has(set, n));
}

export function combine(...names: string[]): bigint {
  return names.reduce((acc, n) => acc | flag(n), 0n);
}
