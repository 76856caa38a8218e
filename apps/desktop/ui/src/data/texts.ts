// The texts of the data layer's own failures.
export const DATA = {
  readFailed: "파일을 읽지 못했습니다.",
  uploadTooLarge: "파일은 20MB까지 올릴 수 있습니다.",
  deleteRefused: "채널이 없거나 삭제 권한이 없습니다.",
  /** A saved name that is taken already. */
  nameTaken: "같은 이름이 있습니다. 다른 이름을 입력하세요.",
};

/** Why a message cannot be scheduled. */
export const SCHEDULE = {
  empty: "예약할 메시지를 입력하세요",
  noReplies: "답장은 예약할 수 없습니다",
  noCommands: "명령은 예약할 수 없습니다",
  past: "미래의 시각을 선택하세요",
} as const;
