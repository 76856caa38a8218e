// The assistant's own words on screen.
export const AI = {
  pill: "AI",
  pillTitle: "AI 비서: 대화 요약·질문, 회사 전체 검색, 지식 베이스, 따라잡기·주간보고",
  title: "AI 비서",
  close: "AI 비서 닫기",
  noUse: "AI 기능을 쓸 수 없습니다. 'AI 비서 사용' 권한이 없습니다. 워크스페이스 관리자에게 요청하세요.",
  noServer: "AI 기능을 쓸 수 없습니다. 서버에 OPENROUTER_API_KEY가 설정되어 있지 않습니다.",
  footer: "AI 답변은 틀릴 수 있습니다. 중요한 내용은 원문을 확인하세요.",
  stop: "멈추기",
  send: "보내기",
  newChat: "새 대화",
  again: "새로 답 받기",
  againTitle: "저장된 답 대신 AI에게 다시 물어 새 답을 받습니다 (다른 사람에게도 새 답이 보입니다)",
  sources: "참고한 문서",
  openSource: "자료실에서 보기",
  tooLong: "질문은 4,000자까지 쓸 수 있습니다.",
} as const;

export interface TabText {
  key: "channel" | "workspace" | "knowledge";
  label: string;
  kind: "channel_ask" | "workspace_ask" | "knowledge_ask";
  examples: string[];
}

export const CHANNEL_TAB: TabText = {
  key: "channel",
  label: "이 대화방",
  kind: "channel_ask",
  examples: [
    "이번 주 진행한 업무를 요약해줘",
    "이번 달에 완료해야만 하는 업무의 진행 현황은?",
    "오늘 놓친 중요한 내용만 알려줘",
    "결정된 사항과 담당자를 정리해줘",
  ],
};

export const WORKSPACE_TAB: TabText = {
  key: "workspace",
  label: "회사 전체",
  kind: "workspace_ask",
  examples: [
    "결제 모듈 배포는 누구에게 물어보면 돼?",
    "지난달 고객사 요청사항을 모아서 정리해줘",
    "이번 주 우리 팀에서 결정된 일은?",
    "견적서 양식 파일 어디 있어?",
  ],
};

export const KNOWLEDGE_TAB: TabText = {
  key: "knowledge",
  label: "지식 베이스",
  kind: "knowledge_ask",
  examples: [
    "우리 회사 신규 멤버가 온보딩 할 때 중요한 것을 정리해줘",
    "경비 지출 규정에 대해서 알려줘",
    "휴가 신청은 어떻게 해?",
  ],
};

export const CHANNEL_INTRO = {
  heading: (label: string) => label + " 대화 맥락으로 답합니다",
  body: "이 대화방의 메시지를 읽고 요약하거나, 진행 상황·결정 사항을 찾아 드립니다. 내가 볼 수 있는 대화만 읽습니다.",
  placeholder: (label: string) => label + " 대화에 대해 물어보세요",
};

export const WORKSPACE_INTRO = {
  heading: "내가 볼 수 있는 모든 곳에서 찾아 답합니다",
  body:
    "모든 채널·DM의 대화, 주고받은 파일의 내용, 지식 베이스, 조직도를 찾아 답하고 어디서 봤는지 알려 드립니다. " +
    "\u201C누구에게 물어보면 돼?\u201D" +
    "라고 물으면 담당자를 추천합니다.",
  placeholder: "회사 전체에서 찾아 물어보세요",
};

export const KNOWLEDGE_INTRO = {
  heading: "회사 문서를 근거로 답합니다",
  body: (ready: number) => `지식 베이스 문서 ${ready}개에서 찾아 답하고, 참고한 문서를 함께 알려 드립니다.`,
  loading: "문서 목록을 불러오는 중…",
  none: "아직 지식 베이스에 문서가 없습니다.",
  waitForAdmin: "관리자가 문서를 넣으면 질문할 수 있습니다.",
  placeholder: "회사 규정·안내 문서에 대해 물어보세요",
  manage: "지식 베이스 문서 관리",
  add: "문서 추가하기",
};

export const FILE_Q = {
  button: "AI에게 질문",
  buttonTitle: (name: string) => name + "에 대해 AI에게 질문",
  title: "AI에게 질문",
  askTab: "질문하기",
  textTab: "텍스트 추출",
  reading: "파일에서 글자를 읽는 중",
  copyAll: "전체 복사",
  chars: "자",
  cut: " · 파일이 길어 앞부분만 읽었습니다",
  placeholder: "이 파일에 대해 물어보세요",
  heading: "무엇이 궁금하세요?",
  body: "선택한 파일을 바탕으로 답합니다. 질문과 답변은 대화방에 게시되지 않습니다.",
  documentExamples: ["파일 요약", "담당자별로 할 일과 기한을 정리해 줘", "주요 수치와 금액을 표로 보여 줘"],
  imageExamples: ["이미지 설명", "이미지 속 글자를 모두 옮겨 줘", "이 화면에서 오류나 문제를 찾아 줘"],
  close: "닫기",
} as const;

export const USAGE_LABELS: Record<string, string> = {
  translate: "메시지 번역",
  compose_polish: "글 다듬기",
  compose_fix: "맞춤법",
  compose_shorten: "줄이기",
  compose_translate: "입력창 번역",
  thread_summary: "주제 요약",
  channel_ask: "대화방 질문",
  knowledge_ask: "지식 베이스 질문",
  receipt: "영수증 금액 인식",
  file_summary: "파일 요약",
  file_ask: "파일 질문",
  voice_stt: "AI 회의록 음성 인식",
  voice_minutes: "AI 회의록 작성",
  voice_captions: "통화 자막 번역",
  workspace_ask: "회사 전체 질문",
  mention_ask: "@ai 답글",
  suggest: "할 일·일정 찾기",
  catch_up: "따라잡기",
  weekly_report: "주간업무보고",
  briefing: "아침 브리핑",
};

export const COMPOSE = {
  button: "AI 글쓰기 도우미 (다듬기·맞춤법·번역)",
  emptyTitle: "먼저 메시지를 입력하세요",
  emptyBody: "입력한 글을 AI가 다듬거나 번역해 줍니다",
  title: "AI 글쓰기 도우미",
  polish: "비즈니스 말투로 다듬기",
  polishHint: "존댓말",
  fix: "맞춤법·띄어쓰기 고치기",
  shorten: "짧고 간결하게",
  translate: "다른 언어로 번역",
  translateTo: (language: string) => `${language}로 번역`,
  working: "글을 고치는 중",
  cancel: "취소",
  again: "다시",
  replace: "바꾸기",
} as const;

/** A feature's word-correction pass. */
export const USAGE_FIXED = (label: string) => `${label} (낱말 고침)`;

export const WORK_TEXTS = {
  weekly: "주간업무보고 초안",
  weeklyAbout:
    "이번 주에 끝낸 할 일, 내가 쓴 메시지, 참여한 통화의 회의록, 일정으로 금주 실적·차주 계획을 씁니다. 개조식(음슴체)으로, 날짜·수치 없이.",
  thisWeek: "이번 주",
  lastWeek: "지난 주",
  write: "초안 쓰기",
  writeActivity: "한 주 기록을 모으는 중",
  briefing: "아침 브리핑",
  preview: "오늘 브리핑 미리 보기",
  briefingActivity: "오늘 일정과 할 일을 보는 중",
  catchUp: "놓친 대화 따라잡기",
  catchUpAbout:
    "안 읽은 메시지·멘션·DM과 따라가는 주제의 새 답글을 읽고, 꼭 볼 것·대화방별 요약·내가 할 일로 정리합니다. 읽음 표시는 그대로입니다.",
  catchUpButton: "따라잡기",
  catchUpActivity: "안 읽은 글을 모으는 중",
  writing: "쓰는 중…",
  close: "닫기",
} as const;

export const RECORD_TEXTS = {
  title: "AI 회의록",
  recording: "통화 기록 중",
  minutes: "통화 회의록",
  live: " · 기록 중",
  summaryTab: "회의록",
  speakersTab: "화자별 기록",
  liveNote: "통화가 끝나거나 누군가 AI 회의록을 끝내면 화자별로 정리한 회의록을 씁니다.",
  summarizing: "기록을 읽고 회의록을 쓰는 중",
  failed: "회의록을 쓰지 못했습니다",
  kept: ". 기록은 그대로 남아 있습니다.",
  rewrite: "다시 쓰기",
  copySummary: "회의록 복사",
  noLinesNoSummary: "기록된 발언이 없어 회의록을 만들지 않았습니다.",
  onlyThis: "이 사람의 발언만 보기",
  everyone: "모든 사람 보기",
  copyAll: "전체 기록 복사",
  copyOne: (name: string) => name + "님 발언 복사",
  emptyLive: "아직 기록된 발언이 없습니다.",
  empty: "기록된 발언이 없습니다.",
} as const;

export const USAGE_TEXTS = {
  total: (requests: number, cost: string) => `요청 ${requests}회 · 약 ${cost}`,
  byPerson: (name: string, requests: number, cost: string) => `${name} · ${requests}회 · ${cost}`,
  feature: "기능",
  requests: "요청",
  tokens: "토큰 (입력/출력)",
  cost: "비용",
  byUser: "사용자별",
  unknown: "(알 수 없음)",
  loading: "불러오는 중…",
} as const;

export const USAGE_PERIODS: [number, string][] = [
  [1, "오늘"],
  [7, "최근 7일"],
  [30, "최근 30일"],
  [90, "최근 90일"],
];

export const CALL_NOTES = {
  recordingBold: "AI 회의록",
  recordingRest: "이 이 통화를 기록하고 있습니다",
  calledBy: (name: string) => ` · ${name}님이 불렀습니다`,
  summarizing: "기록을 정리해 회의록을 쓰고 있습니다. 끝나면 채널에 올라갑니다.",
  lobby: "AI 회의록이 이 통화를 기록하고 있습니다. 참여하면 내 발언도 기록됩니다.",
} as const;

export const KNOWLEDGE_TEXTS = {
  upload: "파일 올리기",
  paste: "직접 쓰기",
  note: "PDF, Word, Excel, PowerPoint, 한글(HWP·HWPX), 텍스트 파일은 자료실에 보관되며 모든 직원이 원본을 내려받고 AI에게 질문할 수 있습니다. 스캔한 이미지 PDF는 글자를 읽지 못합니다.",
  titleLabel: "제목 (예: 경비 지출 규정)",
  contentLabel: "내용을 붙여 넣으세요. # 제목이나 '제1조' 같은 머리글이 있으면 더 잘 찾습니다.",
  save: "저장",
  remove: "삭제",
  tooLarge: (name: string) => name + ": 20MB까지 올릴 수 있습니다",
} as const;

export const SUGGESTION_TEXTS = {
  title: "AI가 이 메시지에서 찾았습니다. 나에게만 보입니다.",
  task: "할 일로 추가",
  event: "일정에 추가",
  dismiss: "필요 없음",
  added: "할 일 수집함에 추가했습니다",
  failed: "추가하지 못했습니다: ",
  view: "보기",
} as const;

export const BRIEFING_TEXTS = {
  daily: "매일 받기",
  at: "보낼 시각",
  weekdays: "주말 빼기",
  saved: "저장했습니다",
} as const;

export const CAPTION_TEXTS = {
  empty: "말하면 여기에 누가 무슨 말을 했는지 자막으로 나옵니다.",
  tile: "AI 회의록",
  listening: "듣는 중 · ",
  writing: "회의록을 쓰는 중…",
} as const;

export const NOTE_CARD = {
  unreadable: "회의록을 읽지 못했습니다.",
  open: "회의록 전체 보기",
  detail: "화자별 기록 · 발언 통계",
};

export const SUMMARY = {
  button: "주제 요약",
  activity: "주제 대화를 읽는 중",
  close: "닫기",
} as const;

// Where an answer of the assistant stands.
export const ANSWER_STATE = {
  stoppedMidway: "여기까지 쓰고 멈췄습니다",
  stopped: "중단했습니다",
  asking: "질문을 보내는 중",
  preparing: "답변을 준비하는 중",
} as const;

// A knowledge document's state line.
export const KNOWLEDGE_STATE = {
  reading: "글자를 읽는 중…",
  failed: (why: string) => `${why} · 실패`,
  unreadable: "읽지 못했습니다",
  ready: (chars: string, chunks: number, day: string) => `${chars}자 · 조각 ${chunks}개 · ${day}`,
} as const;

export const OWN_CAPTURE = {
  recording: "내 발언 기록 중",
  connecting: "연결 중…",
  micOff: "마이크 꺼짐 — 내 발언은 기록되지 않음",
  failed: "이 기기에서는 내 발언을 기록할 수 없습니다.",
} as const;

export const RECORD_LINES = {
  speaking: (s: number) => (s < 60 ? `${s}초` : `${Math.floor(s / 60)}분 ${s % 60}초`),
  started: (month: number, day: number, weekday: string, time: string) => `${month}월 ${day}일 (${weekday}) ${time}`,
  counts: (speakers: number, lines: number) => `말한 사람 ${speakers}명 · 발언 ${lines}개`,
  lines: (n: number) => `${n}개`,
  someone: "알 수 없음",
} as const;

// Single lines: the weekdays, a suggestion's day, the spoken-language choices, two tabs' names, a job refused.
export const LINES = {
  /** The days of the week from Sunday, one letter each. */
  weekdays: "일월화수목금토",
  dueBy: (day: string) => day + "까지",
  allDay: (day: string) => day + " 종일",
  companyLanguage: "기본 (회사 설정)",
  detectLanguage: "자동 감지",
  workTab: "내 업무",
  usageTab: "AI 사용량",
  jobNotStarted: "작업을 시작하지 못했습니다.",
} as const;
