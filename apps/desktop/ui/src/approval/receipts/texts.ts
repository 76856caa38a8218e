// Texts of the receipts: the list on a document form and the camera scan.
/** Texts of the receipt list. */
export const R = {
  head: "영수증 스캔",
  ai: "AI로 금액 자동 입력",
  hintAI: "사진을 추가하면 상신 전에 연결된 AI로 영수증 사진을 전송합니다.",
  hintDevice: "이 기기에서 금액을 인식합니다.",
  hintTail: " 영수증을 한 장씩 스캔한 뒤 저장하세요.",
  scan: "문서 스캔",
  add: "사진 추가",
  adding: "불러오는 중…",
  total: "총액",
  suspects: "중복 영수증 확인 필요",
  check: "각 금액을 확인하세요",
  zoomHint: "사진을 누르면 확대할 수 있습니다. 증빙은 상신자와 결재자만 볼 수 있습니다.",
  amount: "금액 입력",
  rotate: "90° 회전",
  fold: "접기",
  minimum: "1원 이상 입력하세요.",
  duplicate: "중복 삭제",
  different: "다른 영수증",
  excluded: "확인 전까지 이 장은 합계에서 제외됩니다.",
  description: "적요 *",
  note: "비고",
  aiPending: "AI 금액 인식 중…",
  receipt: (n: number) => `영수증 ${n}`,
  photo: (n: number) => `영수증 ${n} 사진`,
  similar: (n: number) => `영수증 ${n}과 금액과 사진이 비슷해요. `,
  example: "예) 야근",
  count: (n: number) => ` ${n}장`,
  won: (sum: string) => `${sum}원`,
  suggestions: ["야근", "출장교통비", "회의비", "식대", "주차비", "숙박비", "소모품비"],
} as const;

/** What each reading state of a receipt says. */
export const STATUS_TEXT = {
  pending: "금액 인식 중…",
  ai: "AI 인식 · 확인하세요.",
  read: "기기 인식 · 확인하세요.",
  manual: "직접 입력",
  unknown: "총액을 찾지 못했습니다. 직접 입력하세요.",
  unavailable: "자동 인식 불가 · 직접 입력하세요.",
} as const;

/** Texts of the camera scan. */
export const C = {
  title: "문서 스캔",
  noCamera: "카메라를 열 수 없습니다. 권한을 확인하거나 사진을 추가하세요.",
  auto: "자동 촬영",
  shoot: "촬영",
  remove: "영수증을 치운 뒤 다음 장을 놓으세요",
  hold: "그대로 유지하세요 · 자동 촬영 중",
  place: "어두운 배경 위에 영수증 전체를 맞추세요",
  press: "촬영 버튼을 눌러주세요",
  last: "마지막 촬영",
  saving: "저장 중…",
  idle: "영수증 한 장씩 촬영하세요",
  done: (n: number) => `촬영 완료 (${n}장)`,
} as const;

/** Texts of the receipt list's rules and of the photos and PDF it makes. */
export const RECEIPT_TEXT = {
  tooMany: "한 문서에 영수증을 최대 50장까지 추가할 수 있습니다.",
  unreadable: "읽지 못한 사진이 있습니다. 장수를 확인하고 다시 추가하세요.",
  failed: "스캔할 수 없습니다. 사진을 추가하세요.",
  rotateFailed: "회전하지 못했습니다. 사진을 다시 추가하세요.",
  added: (n: number) => `${n}장 추가`,
  sameSkipped: (n: number) => `동일한 사진 ${n}장 제외`,
  total: (n: number) => `총 ${n}장`,
  pdfTooBig: "영수증 PDF가 4MB를 넘습니다. 일부 영수증을 별도 문서로 상신해 주세요.",
  pdfName: "영수증.pdf",
  convertFailed: "사진을 변환할 수 없습니다.",
} as const;
