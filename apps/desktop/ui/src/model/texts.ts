// Words of the records' own descriptions: permissions and their groups, the administration's
// tabs, the organisation chart's titles, a person no longer there, pasted tables and file cards.
// Every layer above may say these.

/** Each permission's name and what it allows, as the role and channel editors list them. */
export const PERMISSION_TEXTS = {
  ADMINISTRATOR: ["관리자", "모든 권한. 채널 설정도 무시합니다."],
  MANAGE_CHANNELS: ["채널 관리", "채널 이름·설명 수정, 삭제, 채널 권한 설정, 구성원 초대·내보내기"],
  MANAGE_ROLES: ["역할 관리", "역할 만들기·수정, 구성원에게 역할 부여 (내가 가진 권한까지만)"],
  MANAGE_USERS: ["계정 관리", "입사·퇴사·재입사, 계정 정지, 비밀번호 초기화, 직함·연락처 수정"],
  MANAGE_WEBHOOKS: ["웹훅 관리", "채널 대화 외부 자동 전송, 수신 웹훅 관리, GitLab 구독"],
  MANAGE_MESSAGES: ["메시지 관리", "다른 사람의 메시지 삭제"],
  MANAGE_GROUPS: ["사용자 그룹 관리", "@개발팀 같은 멘션 그룹 만들기·수정"],
  MANAGE_ORG: ["조직도 관리", "부서 만들기·이동·삭제, 조직장 지정, 구성원 부서 배치"],
  MANAGE_APPS: ["앱 관리", "앱 설치 요청 승인·반려·해제, 모든 앱의 설정·토큰 관리"],
  MANAGE_SERVER: ["서버 설정", "P2P 서버 경유 사용 여부와 한도 등 워크스페이스 설정"],
  VIEW_CHANNEL: ["채널 보기", "채널을 보고 메시지를 읽기"],
  SEND_MESSAGES: ["메시지 보내기", "채널에 새 메시지 쓰기"],
  MENTION_EVERYONE: ["@channel 멘션", "@channel / @everyone / @here 로 모두에게 알림"],
  ATTACH_FILES: ["파일 업로드", "서버에 파일을 올려 공유"],
  ADD_REACTIONS: ["반응 추가", "메시지에 이모지 반응 달기"],
  SEND_IN_THREADS: ["주제에 글 쓰기", "메시지에 이어지는 주제 대화에 답글 쓰기"],
  SHARE_P2P: ["P2P 파일 보내기", "서버에 저장하지 않고 내 PC에서 바로 보내기"],
  USE_APPS: ["앱 명령 사용", "봇·앱이 제공하는 슬래시 명령 실행"],
  MANAGE_APPROVAL_FORMS: ["결재 양식 관리", "전자결재 양식과 필수 결재선 설정"],
  MANAGE_LEAVE: ["연차 관리", "직원별 연차 부여·조정 및 휴가 사용 현황 조회"],
  CONNECT: ["음성 채널 참여", "음성 채널·음성대화에 들어가기"],
  SPEAK: ["말하기", "마이크 사용"],
  VIDEO: ["카메라", "화상 송출"],
  SCREEN_SHARE: ["화면 공유", null],
  CREATE_CHANNELS: ["공개 채널 만들기", "누구나 찾아 참여할 수 있는 채팅·음성 채널"],
  CREATE_PRIVATE_CHANNELS: ["비공개 채팅 채널 만들기", "초대한 사람만 볼 수 있는 채팅 채널"],
  START_DMS: ["DM 시작", "새 1:1 대화 열기 (이미 있는 대화와 상대가 먼저 연 대화는 그대로 쓸 수 있음)"],
  USE_AI: ["AI 비서 사용", "번역·글 다듬기·요약·질문·파일 분석·AI 회의록"],
  MANAGE_KNOWLEDGE: ["지식 베이스 관리", "직원들이 AI에게 물어볼 문서 올리기·수정·삭제"],
  VIEW_AI_USAGE: ["AI 사용량 보기", "기능별·사람별 AI 사용량"],
  MANAGE_NOTICES: ["공지사항 관리", "전사 공지 등록·수정·삭제 및 중요 공지 상단 고정"],
  CREATE_PRIVATE_VOICE: ["비공개 음성 채널 만들기", "초대한 사람과 음성·영상 통화를 할 수 있는 채널"],
  APPEAR_OFFLINE: ["오프라인으로 표시", "모든 기기의 접속 상태를 숨기고 메시지를 주고받기"],
  USE_MCP: ["AI 도구 연결 (MCP)", "Claude·Cursor 같은 AI 도구에 개인 MCP 키로 내 계정 권한을 위임"],
  CREATE_APPS: ["앱 만들기", "내 앱(봇)을 만들고 설정. 앱 관리 권한이 있는 사람이 승인해야 활동"],
} as const satisfies Record<string, readonly [string, string | null]>;

/** The headings the editors group the permissions under, in their order. */
export const PERMISSION_GROUPS = {
  workspace: "워크스페이스 관리",
  channels: "채널",
  messages: "메시지",
  files: "파일",
  voice: "음성 · 화상",
  ai: "AI 비서",
} as const;

/** The administration's tabs. */
export const ADMIN_TAB_LABELS = {
  members: "사원관리",
  roles: "역할",
  groups: "사용자 그룹",
  org: "조직도",
  bots: "앱",
  scm: "저장소 승인",
  reports: "채팅 신고",
  server: "서버 설정",
} as const;

/** The Korean a unit leader's tag is made of: a unit's kind and "장" name the leader (팀 → 팀장). */
export const LEADER = {
  /** The kinds of unit a name may end in, longer words before the ones they end in. */
  unitKinds: ["사업부", "연구소", "본부", "부문", "센터", "그룹", "지사", "파트", "팀", "실", "부", "단", "국", "과"],
  /** The end of a title that names a leader already, and the start of a head's title. */
  ending: "장",
  head: "대표",
  /** The tag of a unit whose name says no kind. */
  fallback: "조직장",
} as const;

/** "and" after a name: "과" after a syllable with a final consonant, "와" after one without. */
export const AND = { afterConsonant: "과", afterVowel: "와" } as const;

export const PERSON = {
  /** The name of an account that is gone. */
  deleted: "삭제된 사용자",
} as const;

/** Why a pasted table is refused. */
export const TABLE_PASTE = {
  tooLarge: "표가 너무 큽니다. 복사 범위를 줄여 주세요.",
  badSpan: "병합된 셀의 범위를 확인해 주세요.",
  overLimit: (limit: number) => `입력 한도 ${limit.toLocaleString("ko-KR")}자를 넘습니다. 표의 범위를 줄여 주세요.`,
} as const;

/** A file card's size line. */
export const FILE_CARD = {
  previews: (size: string) => `${size} · 미리보기`,
  overLimit: (size: string) => `${size} · 미리보기 한도 20MB 초과`,
} as const;
