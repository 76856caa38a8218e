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
