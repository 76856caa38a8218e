// Texts of the electronic approval view.
export const A = {
  title: "전자결재",
  refresh: "새로고침",
  quickExpense: "빠른 지출결의",
  newDoc: "새 문서",
  disabled: "전자결재 사용이 중지되었습니다.",
  noForms: "사용 가능한 결재 양식이 없습니다.",
  areas: { docs: "결재함", lines: "결재선", leave: "연차 관리", forms: "양식 관리" },
  search: "제목, 양식, 상신자, 문서 번호 검색",
  view: "문서 보기",
  prev: "이전",
  next: "다음",
  emptySearch: "검색 결과가 없습니다.",
  emptyInbox: "현재 결재할 문서가 없습니다.",
  empty: "표시할 결재 문서가 없습니다.",
  myTurn: "내 결재 대기",
  toExecute: "시행 대기",
  detail: "결재 문서",
  newTitle: "새 결재 문서",
  resubmit: "다시 상신",
  form: "결재 양식",
  savedLine: "저장한 결재선",
  direct: "직접 지정",
  designLine: "결재선 지정",
  fixedLine: "이 양식은 결재자가 지정되어 있습니다.",
  invalidLine: "지정할 수 없는 직원이 포함되어 있습니다. 결재선을 확인하세요.",
  docTitle: "제목",
  leaveKind: "휴가 종류",
  leaveDay: "휴가일",
  start: "시작일",
  end: "종료일",
  leaveHint1: "토·일 및 대한민국 공휴일과 대체공휴일을 제외합니다.",
  leaveHint2:
    "최종 승인 후 전 직원이 일정에서 이름과 휴가일, 오전·오후 반차 여부를 볼 수 있습니다. 사유와 세부 휴가 종류는 일정에 표시되지 않습니다.",
  sensitive: "최종 승인 후 시행자와 수신참조자도 본문과 결재 의견을 볼 수 있습니다. 민감한 정보는 파일로 첨부하세요.",
  cancel: "취소",
  submit: "상신",
  submitting: "상신 중…",
  comment: "결재 의견 (반려 시 필수)",
  reject: "반려",
  approve: "승인",
  finalApprove: "최종 승인",
  executeNote: "시행 내용 (선택)",
  execute: "시행 완료",
  withdrawNote: "회수 사유 (선택)",
  withdraw: "상신 회수",
  again: "수정 후 재상신",
  inactiveForm: "이 양식은 사용 중지되었습니다. 새 문서에서 다른 양식을 선택하세요.",
  history: "결재 이력",
  executors: "시행자",
  recipients: "수신참조자",
  evidenceOpen: "첨부 증빙 확인",
  evidenceClose: "증빙 닫기",
  evidenceDownload: "증빙 PDF 다운로드",
  choose: "선택하세요",
  expenseBody: "상기금액을 정히 영수함",
  company: "㈜퀼미어",
  deletedUser: "삭제된 사용자",
} as const;

export const ROLE_NAMES = { approvers: "결재자", executors: "시행자", recipients: "수신참조자" } as const;

/** Texts of a document being written. */
export const DRAFT = {
  noUnit: "미배정",
  drafted: (today: string) => `${today} 기안 · 번호는 상신 시 부여`,
  lineRegion: "결재선",
  routeUnresolved: " · 조직도에서 결재자를 모두 찾지 못했습니다. 순서대로 지정하세요.",
  routeCount: (named: number, roles: number) => ` 결재자 ${named} / ${roles}명 지정`,
  step: (n: number, name: string) => `${n}차 결재 ${name}`,
  executors: "시행자\u3000",
  recipients: "수신참조\u3000",
  none: "—",
  titlePlaceholder: (form: string) => `${form} 제목`,
  leaveRegion: "휴가",
  asked: (days: number, deducting: boolean) => `신청 ${days}일 · ${deducting ? "연차 차감 예정" : "연차 차감 없음"}`,
  period: (year: number, units: number, available: number) =>
    `${year}년 시작 · 차감 ${units}일 / 사용 가능 ${available}일`,
  short: " · 잔액 부족",
  reapply: "같은 임신에 대한 단축근무 재신청",
  printForm: "출산전후휴가 급여등 신청서 작성 · 개인 인쇄용",
  receivedOn: "결의일 · 영수일\u3000",
  receiver: "영수인\u3000",
  requester: "상신자",
  evidenceRegion: "증빙",
  doctorsNote: "의사 진단서",
  evidence: "증빙 첨부",
  required: "필수",
  optional: "선택",
  evidenceReaders: "상신자와 결재자만 열람 가능",
  attachEvidence: "증빙 파일을 첨부하세요",
  evidenceKinds: "PDF, PNG, JPG · 1개 · 최대 4MB",
  attachAgain: "기존 증빙이 필요하면 다시 첨부하세요.",
  replaceFile: "파일 교체",
  chooseFile: "파일 선택",
  detach: "첨부 해제",
  tooLarge: (bytes: number) => `${bytes} 바이트 · 4MB 초과`,
} as const;

export const FORMS = {
  title: "결재 양식 관리",
  add: "+ 양식 추가",
  leaveKind: "휴가 신청 · ",
  generalKind: "일반 결재 · ",
  approversLine: "결재자\u3000",
  named: (n: number) => `${n}명 지정됨`,
  requesterLine: "상신자가 결재선 지정",
  inactive: "사용 중지",
  copy: "복사하여 새 양식",
  newName: "새 결재 양식",
  previewTitle: "양식 미리보기",
  trialNotSaved: "시험 입력은 저장되지 않습니다.",
  leavePreview: "실제 신청 시 휴가 종류, 기간과 유형별 추가 항목이 표시됩니다.",
  backToEdit: "편집으로 돌아가기",
  editTitle: "결재 양식 수정",
  copied: "입력 항목과 결재선을 복사했습니다. 원본 전용 계산과 증빙 규칙은 적용되지 않습니다.",
  shorterHoursRequired: "임신기간, 단축 예정일 및 근무 시각 5개 항목은 필수입니다.",
  name: "양식 이름",
  kind: "결재 유형",
  general: "일반 결재",
  leave: "휴가 신청",
  category: "문서 분류",
  instructions: "작성 안내",
  fields: "추가 입력 항목",
  fieldName: "항목 이름",
  fieldKind: "입력 유형",
  required: "필수",
  up: "항목 위로",
  down: "항목 아래로",
  remove: "항목 삭제",
  section: "구역 이름 (선택)",
  sectionHint: "같은 구역 이름을 입력하면 항목이 한 표에 모입니다. 구역을 비우면 기본 배치를 사용합니다.",
  wide: "한 줄 전체 사용",
  options: "선택지",
  optionsPlaceholder: "선택지를 한 줄에 하나씩 입력하세요",
  addField: "+ 항목 추가",
  bodyTemplate: "본문 기본 문구",
  requiredLine: "필수 결재선",
  freeLine: "자율 지정 · 필수 결재자 설정하기",
  requiredLineHint: "비워 두면 상신자가 직접 지정합니다. 필수 결재자는 이 양식을 본인이 상신할 수 없습니다.",
  active: "새 문서 작성에 사용",
  appliesLater: "변경 사항은 이후 상신하는 문서에 적용됩니다. 사용을 중지해도 기존 문서는 유지됩니다.",
  preview: "미리보기",
  save: "양식 저장",
} as const;

export const LINES = {
  roleLine: { approvers: "결재자\u3000", executors: "시행자\u3000", recipients: "수신참조자\u3000" },
  title: "내 결재선",
  add: "+ 결재선 추가",
  empty: "자주 사용하는 결재 순서를 저장해 두세요.",
  unstar: "즐겨찾기 해제",
  star: "즐겨찾기 등록",
  editTitle: "결재선 수정",
  newTitle: "새 결재선",
  name: "결재선 이름",
  namePlaceholder: "예) 팀장 → 본부장",
  favorite: "즐겨 쓰는 결재선",
  hint: "전체 결재선 또는 필요한 역할만 저장할 수 있습니다. 결재자는 위에서부터 차례대로 승인합니다.",
  deleteAsk: "결재선을 삭제할까요?",
  delete: "삭제",
  save: "결재선 저장",
} as const;

export const DESIGN = {
  emptyHint: { approvers: "위에서부터 순차 결재", executors: "승인 후 시행 및 완료 기록", recipients: "승인 후 열람" },
  andOthers: (first: string, more: number) => `${first} 외 ${more}명`,
  dragHint: (approversOnly: boolean) =>
    `사원을 아래로 끌어 놓으세요. 여러 명을 체크하면 함께 옮길 수 있습니다. 지정 후에도 끌어서 ${approversOnly ? "순서를" : "역할과 순서를"} 바꿀 수 있습니다.`,
  columns: ["", "부서", "직책", "사원명"],
  me: " (나)",
  chosen: (n: number) => `${n}명 선택`,
  addAs: (role: string) => `${role} 추가`,
  roleCount: (role: string, n: number) => `${role} ${n}명`,
  fixed: " · 고정",
  loadOnly: (role: string) => `${role}만 불러오기`,
  orgChart: "조직도",
  wholeOrg: "조직도 전체",
  noUnit: "미배정",
  search: "사원명, 아이디, 부서, 직책 검색",
  selectAll: "검색 결과 전체 선택",
  deletedUser: "삭제된 사용자",
  unassignable: " (지정 불가)",
  up: "위로",
  down: "아래로",
  leaveOut: "제외",
  clear: "해제",
  title: "결재선 지정",
  saveName: "저장할 결재선 이름",
  saveNamePlaceholder: "즐겨찾기에 저장할 이름",
  saved: "내 결재선에 저장했습니다.",
  save: "즐겨찾기 저장",
  apply: "결재선 적용",
} as const;

/** Texts of an open document's record. */
export const DETAIL = {
  approved: "승인",
  rejected: "반려",
  waiting: "결재 대기",
  upcoming: "예정",
  ended: "종료",
  submitted: (unit: string, name: string, at: string) => `${unit} · ${name} 상신 · ${at}`,
  days: (n: number) => ` · ${n}일`,
  excluded: (weekends: number, holidays: number) => `차감 제외 · 주말 ${weekends}일 · 평일 공휴일 ${holidays}일`,
  executed: (at: string) => "시행 완료 · " + at,
  toExecute: "시행 대기",
  afterApproval: "승인 후 시행",
  withdrawn: (at: string) => `상신자 회수 · ${at}`,
  evidenceFile: (id: string) => `증빙-${id}.pdf`,
  evidence: "증빙",
} as const;

export const PICKER = {
  columns: ["번호", "분류", "양식명", "등록일"],
  title: "기안 양식 선택",
  category: "분류",
  allCategories: "전체 분류",
  search: "양식명으로 찾기",
  none: "일치하는 양식이 없습니다.",
  printOnly: "개인 작성 · 인쇄 전용",
} as const;

/** Texts of a form's sheet of fields. */
export const SHEET = {
  item: "항목",
  remove: (item: string) => `${item} 삭제`,
  add: (item: string) => `${item} 추가`,
  estimate: (sum: number, withFee: boolean) =>
    `예상 합계 ${withFee ? "(수수료 포함)" : ""}\u3000${sum.toLocaleString("ko-KR")}원`,
} as const;

/** Dates and amounts written out on a voucher. */
export const NUMERALS = {
  date: (year: string, month: number, day: number) => `${year}년 ${month}월 ${day}일`,
  amount: (words: string, figure: string) => `일금 ${words} 원정\u3000(￦ ${figure})`,
} as const;

/** Texts of the printable expense voucher; its field names are the form's own. */
export const VOUCHER = {
  none: "—",
  waiting: "대기",
  unnamed: "미지정",
  line: "결재\u3000",
  title: "지 출 결 의 서",
  proposed: "발의",
  resolved: "결의",
  details: "내 역",
  columns: ["적요", "금액", "비고"],
  receiver: "영수인\u3000",
  seal: "\u3000(인)",
} as const;

export const LINE_REFUSALS = {
  fixed: "고정 결재자는 변경할 수 없습니다.",
  full: "역할별로 최대 20명까지 지정할 수 있습니다.",
  self: "본인은 시행자로만 지정할 수 있습니다.",
} as const;

export const FIELD_ERRORS = {
  label: "항목 이름을 입력하세요.",
  duplicate: "항목 이름이 중복됩니다.",
  options: "서로 다른 선택지를 2~30개 입력하세요. 항목당 최대 80자입니다.",
} as const;

/** Why a document cannot be submitted yet. */
export const REFUSALS = {
  noApprover: "결재자를 지정하세요.",
  allApprovers: "결재자를 모두 지정하세요.",
  title: "제목을 입력하세요.",
  body: "본문을 입력하세요.",
  receipts: "영수증 금액을 확인하세요.",
  evidence: "증빙 파일을 첨부하세요",
  field: (label: string) => `${label}을(를) 입력하세요.`,
  row: "추가한 행을 채우세요.",
  leave: "휴가 일수를 확인하세요.",
  evidenceKind: "PDF, PNG, JPG 파일만 첨부할 수 있습니다.",
  evidenceEmpty: "빈 파일입니다. 다른 파일을 선택하세요.",
  evidenceSize: "4MB 이하의 파일로 교체하세요.",
  copySuffix: " 복사본",
  total: "총액은 1원 이상의 정수로 입력하세요.",
} as const;

/** The names of a document's states, views, leave kinds and field kinds. */
export const STATUS_LABEL: Record<"pending" | "approved" | "rejected" | "withdrawn", string> = {
  pending: "결재 중",
  approved: "결재완료",
  rejected: "반려",
  withdrawn: "회수",
};

export const FIELD_KINDS: readonly ["text" | "textarea" | "date" | "time" | "number" | "select", string][] = [
  ["text", "한 줄"],
  ["textarea", "여러 줄"],
  ["date", "날짜"],
  ["time", "시각"],
  ["number", "숫자"],
  ["select", "선택 목록"],
];

export const VIEWS: readonly [string, string][] = [
  ["all", "전체 문서"],
  ["inbox", "결재 대기"],
  ["execute", "시행 대기"],
  ["executed", "시행 완료"],
  ["cc", "수신참조"],
  ["mine", "내 상신함"],
  ["pending", "결재 중"],
  ["approved", "결재완료"],
  ["rejected", "반려"],
  ["withdrawn", "회수"],
  ["leave", "내 휴가 신청"],
];

export const LEAVE_KINDS: readonly [string, string][] = [
  ["annual", "연차휴가"],
  ["am", "오전 반차"],
  ["pm", "오후 반차"],
  ["prenatal", "태아 검진 휴가"],
  ["sick", "병가"],
  ["family", "경조휴가"],
  ["comp", "대체휴가"],
  ["maternity", "산전산후휴가"],
  ["other", "기타휴가"],
];

/** What a record reads as when the server leaves a name out. */
export const MODEL = { formName: "결재 양식", otherCategory: "기타문서", noUnit: "미배정" } as const;
