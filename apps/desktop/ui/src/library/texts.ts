// Texts of the library.
export const T = {
  tooLarge: "파일은 20MB까지 올릴 수 있습니다.",
  title: "자료실",
  list: "자료 목록",
  search: "제목, 파일 이름, 본문 검색",
  refresh: "새로고침",
  register: "자료 등록",
  registerHint:
    "파일마다 별도 자료로 등록됩니다. 모든 구성원이 원본을 내려받고 본문을 검색할 수 있으며, AI 답변에도 본문이 사용됩니다.",
  pick: "자료 파일 선택",
  pickHint: "여러 파일 선택 가능 · 파일당 최대 20MB",
  excluded: (n: number) => `선택에서 제외된 파일 ${n}개`,
  duplicate: " · 이미 선택한 파일입니다.",
  empty: " · 빈 파일입니다.",
  over: " · 20MB를 초과합니다.",
  selected: (n: number, size: string) => `${n}개 선택 · ${size}`,
  progress: (done: number, n: number, failed: number) =>
    `등록 완료 ${done}/${n}` + (failed ? ` · 실패 ${failed}개` : ""),
  submit: (n: number) => `${n}개 등록`,
  retry: (n: number) => `실패한 ${n}개 재시도`,
  running: "등록 중…",
  doneOne: "등록 완료",
  stop: "현재 파일까지만 등록",
  stopping: "현재 파일 등록 후 중지합니다",
  fieldTitle: "제목",
  fieldCategory: "분류",
  bulkCategory: "일괄 분류",
  mixed: "개별 설정",
  close: "닫기",
  indexing: "색인 중",
  extractFailed: "본문 추출 실패",
  bodyDoc: "본문 문서",
  noMatch: "검색 조건에 맞는 자료가 없습니다.",
  none: "아직 등록된 자료가 없습니다.",
  all: "전체",
  detail: "상세 정보",
  preview: "미리보기",
  modified: " 수정",
  edit: "자료 수정",
  editButton: "수정",
  delete: "삭제",
  confirmDelete: "원본과 본문을 삭제할까요?",
  saveFailed: "저장하지 못했습니다: ",
  deleteFailed: "삭제하지 못했습니다: ",
  notKept: "원본 미보관",
  downloadOriginal: "원본 다운로드",
  reading: "검색할 본문을 읽고 있습니다…",
  extracted: "검색용 본문입니다. 원본 파일과 내용이나 서식이 다를 수 있습니다.",
  fieldBody: "검색 및 AI 답변용 본문",
  bodyKeepsOriginal: "본문을 수정해도 첨부한 원본은 그대로 유지됩니다.",
  cancel: "취소",
  save: "저장",
} as const;

export const CATEGORIES = [
  ["form", "서식"],
  ["policy", "내규"],
  ["guide", "업무 안내"],
  ["other", "기타"],
] as const;

export const categoryLabel = (c: string) => CATEGORIES.find(([k]) => k === c)?.[1] ?? "기타";

export const ACCEPT = ".doc,.xls,.ppt,.hwp,.pdf,.docx,.xlsx,.pptx,.hwpx,.odt,.ods,.odp,.txt,.md,.csv,.json,.html";

export const ASK = {
  button: "AI에게 질문",
  heading: "자료실 전체에서 찾아 답합니다",
  body: "답변 아래 참고한 문서를 눌러 내용을 확인하세요.",
  examples: ["출장비 정산에 필요한 서식을 찾아 줘", "휴가 신청 절차를 알려 줘"],
  placeholder: "사내 자료에 대해 질문하세요",
  unavailable: "AI가 설정되지 않았거나 AI 사용 권한이 없습니다. 자료 목록에서 제목과 본문을 검색할 수 있습니다.",
  checking: "AI 설정 확인 중…",
};
