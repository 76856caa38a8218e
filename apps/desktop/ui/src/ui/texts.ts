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
} as const;
