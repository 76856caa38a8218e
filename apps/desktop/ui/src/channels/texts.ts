// Texts of channel creation and settings.
export const CREATE = {
  title: "채널 만들기",
  voiceTitle: "음성 채널 만들기",
  name: "이름",
  namePlaceholder: "프로젝트-알파",
  topic: "설명",
  private: "비공개 채널 — 초대한 사람만 볼 수 있습니다",
  people: "사람 추가",
  submit: "만들기",
  retry: "다시 추가",
  creating: "만드는 중…",
  inviteFailed: "채널은 만들어졌지만 사람을 추가하지 못했습니다: ",
  cancel: "취소",
  close: "닫기",
} as const;

export const SETTINGS = {
  title: (name: string) => `#${name} 설정`,
  general: "일반",
  permissions: "권한",
  webhooks: "웹훅",
  name: "이름",
  topic: "설명",
  topicPlaceholder: "어떤 채널인지 한 줄로",
  save: "저장",
  saved: "저장했습니다",
  target: "역할",
  deny: "막기",
  inherit: "역할 설정 따르기",
  allow: "허용",
  incoming: "메시지 받기",
  webhookName: "웹훅 이름 (예: GitLab, 배치서버)",
  webhookDefault: "관리 서버",
  createWebhook: "웹훅 만들기",
  shownOnce: (name: string) => `'${name}' URL — 지금만 표시됩니다. 안전한 곳에 보관하세요.`,
  created: (date: string) => `${date} 생성`,
  pending: " · URL 발급 대기",
  noWebhooks: "아직 웹훅이 없습니다",
  remove: "삭제",
  close: "닫기",
} as const;

export const MENU = {
  label: "채널 메뉴",
  create: "채널 만들기…",
  settings: "채널 설정…",
} as const;
