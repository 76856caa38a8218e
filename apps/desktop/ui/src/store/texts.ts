// Words the store puts into its state: the rank badges, a reply's excerpt of a message without
// text, an update's failure and a message a jump could not find.

/** The badge beside a name, by the person's rank in the channel. */
export const RANKS = {
  admin: "전체 관리자",
  owner: "방장",
  moderator: "관리자",
} as const;

/** A reply's excerpt of a message that has no text of its own. */
export const EXCERPT = {
  photo: "사진",
  message: "메시지",
} as const;

export const UPDATE = {
  /** The install started at the last launch never finished. */
  unfinished: "지난 설치가 완료되지 않았습니다. 지금 업데이트를 눌러 다시 시도하세요.",
} as const;

export const JUMP = {
  notFound: "원문을 찾을 수 없습니다.",
} as const;
