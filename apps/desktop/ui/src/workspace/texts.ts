// The workspace frame's texts.
export const T = {
  brand: "VANTREL ",
  brandBold: "Vedov",
  connected: "연결됨",
  connecting: "연결 중",
  starred: "즐겨찾기",
  channels: "채널",
  dms: "다이렉트 메시지",
  dmsEmpty: "사람 이름을 눌러 대화를 시작하세요",
  channelsEmpty: "채널 참여하기",
  sectionEmpty: "채널을 여기로 끌어다 놓으세요",
  voice: "음성 채널",
  search: "사람, 채널, 메시지, 파일 검색",
  unread: "안 읽음",
  unreadTitle: "앱 아이콘에 표시된 안 읽은 메시지",
  invisible: "오프라인으로 표시 중",
  signOut: "로그아웃",
  workspace: "워크스페이스",
} as const;

/** A badge count as shown: above 99 reads "99+". */
export const badgeText = (n: number) => (n > 99 ? "99+" : String(n));

export const SWITCHER = {
  keys: "↑↓ 선택 · Enter 열기 · Esc 닫기",
  hint: typeof navigator !== "undefined" && /Mac OS X|Macintosh/.test(navigator.userAgent) ? "⌘K" : "Ctrl+K",
} as const;
