// Words of the sign-in's own prompts.

/** The question whether to sign in shown as offline. */
export const VISIBILITY = {
  title: "접속 상태 선택",
  invisibleNow: "현재 모든 기기에서 오프라인으로 표시 중입니다. 일반 로그인하면 접속 상태가 다시 표시됩니다.",
  hides: "오프라인으로 로그인하면 모든 기기에서 접속 상태와 입력 중 표시가 숨겨집니다.",
  cancel: "취소",
  offline: "오프라인으로 로그인",
  normal: "일반 로그인",
} as const;
