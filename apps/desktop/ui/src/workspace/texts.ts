// The workspace frame's texts.
import type { UnreadKind } from "../data/reads";

export const T = {
  brand: "VANTREL ",
  brandBold: "Vedov",
  connected: "연결됨",
  connecting: "연결 중",
  starred: "즐겨찾기",
  channels: "채널",
  newMentions: "새 멘션",
  frequent: "자주 사용하는 채널",
  regularChannels: "일반 채널",
  quiet: "조용한 채널",
  inactive: "장기 미사용",
  archived: "채널 보관함",
  foldersSessionOnly: "채널 정리 정보를 저장할 수 없어 이번 세션에만 적용합니다.",
  dms: "다이렉트 메시지",
  dmsEmpty: "사람 이름을 눌러 대화를 시작하세요",
  channelsEmpty: "채널 참여하기",
  sectionEmpty: "채널을 여기로 끌어다 놓으세요",
  voice: "음성 채널",
  search: "사람, 채널, 메시지, 파일 검색",
  unread: "안 읽음",
  unreadTitle: "앱 아이콘에 표시된 안 읽은 메시지",
  workspace: "워크스페이스",
} as const;

/** Dragging channels between the sidebar's sections. */
export const DRAG = {
  failed: (name: string, error: string) => `#${name} 채널을 옮기지 못했습니다. ${error}`,
} as const;

/** A badge count as shown: above 99 reads "99+". */
export const badgeText = (n: number) => (n > 99 ? "99+" : String(n));

export const SWITCHER = {
  keys: "↑↓ 선택 · Enter 열기 · Esc 닫기",
  hint: typeof navigator !== "undefined" && /Mac OS X|Macintosh/.test(navigator.userAgent) ? "⌘K" : "Ctrl+K",
} as const;

export const SEARCH = {
  title: "검색",
  field: "사람, 채널, 메시지, 파일 검색",
  period: "기간",
  where: "위치",
  author: "보낸 사람",
  anywhere: "모든 대화",
  dms: "다이렉트 메시지",
  anyone: "보낸 사람 전체",
  bot: " (봇)",
  seeAll: "모두 보기",
  more: "더 보기",
  loadingMore: "불러오는 중…",
  count: "건",
  none: "검색 결과가 없습니다",
  noneHint: "다른 낱말로 찾거나 위의 기간·위치·보낸 사람 필터를 바꿔 보세요.",
  searching: "검색 중…",
  startTitle: "무엇을 찾고 있나요?",
  startText: "메시지와 파일, 채널, 사람을 한 번에 찾습니다. 서버에 올린 파일은 안의 내용까지 찾아요.",
  formats: ["PDF", "Word", "Excel", "PowerPoint", "한글 hwpx", "CSV·텍스트·코드"],
  recent: "최근 검색",
  clear: "지우기",
  tips: "검색어와 함께 쓰기",
  people: "사람",
  channels: "채널",
  messages: "메시지",
  files: "파일",
  everywhere: (q: string) => `“${q}” 전체 검색`,
  detailed: "상세 검색 및 최근 검색어",
  recentHeading: "최근",
  tabs: { all: "전체", messages: "메시지", files: "파일", channels: "채널", people: "사람" },
  periods: { all: "전체 기간", today: "오늘", week: "최근 7일", month: "최근 30일", year: "최근 1년" },
  operators: {
    from: "보낸 사람",
    in: "채널",
    file: "파일 있음",
    link: "링크 있음",
    thread: "주제 대화",
    after: "이후",
    before: "이전",
    phrase: "문구 그대로",
  },
} as const;

/** The menus of the sidebar's sections and the dialogs they open. */
export const BROWSE = {
  title: "채널 탐색",
  filter: "채널 이름 검색",
  loading: "불러오는 중…",
  none: "조건에 맞는 채널이 없습니다.",
  join: "채널 참여",
  joined: "참여 중",
  publicMark: "#",
} as const;

/** The dialog of what the tray count stands for. */
export const UNREAD = {
  title: (n: number) => `안 읽은 메시지 ${n}개`,
  none: "모두 읽었습니다.",
  readAll: "목록의 대화 모두 읽음",
  running: "처리 중…",
  failed: (n: number) => `${n}곳을 읽음 처리하지 못했습니다. 다시 시도해 주세요.`,
  kinds: { dm: "다이렉트 메시지", mention: "멘션", thread: "주제 답글" } satisfies Record<UnreadKind, string>,
} as const;
