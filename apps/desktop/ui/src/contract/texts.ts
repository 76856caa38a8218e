// Words of the native side's boundary: failures of requests and answers, the refusal of a
// permission, and the links the system's browser, mail or phone application opens.

export const CONTRACT = {
  /** The start of the failure of an answer that does not read as the record asked for. */
  badAnswer: "잘못된 응답: ",
  missingPermission: (label: string) => `'${label}' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.`,
  noPermission: "이 작업을 할 권한이 없습니다.",
  badId: (value: string) => `잘못된 식별자입니다: ${value}`,
  badAvatar: "잘못된 프로필 사진 주소입니다.",
} as const;

export const LINKS = {
  openInBrowser: (url: string) => `브라우저에서 다음 주소를 열어 주세요.\n${url}`,
  noApp: { mail: "메일 앱을 열 수 없습니다.", phone: "전화 앱을 열 수 없습니다." },
  terms: "이용약관",
  privacy: "개인정보처리방침",
  support: "고객지원",
} as const;
