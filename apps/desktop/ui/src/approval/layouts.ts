// How a form's fields are laid out into titled sections on the sheet.
import type { ApprovalForm, FormField } from "./model";
import { EXPENSE_FORM_ID } from "./model";
import { EXPENSE_FIELDS } from "./fields";

export interface Layout {
  sheetTitle?: string;
  body: string;
  item?: string;
  sections: readonly [string, readonly string[]][];
  note?: string;
}

/** The purchase request's terms: one section for the whole document, however many rows it has. */
export const PURCHASE_TERMS = "구매 및 지급 조건";

const SEND: [string, string[]] = ["수신 및 발신", ["수신", "경유", "발신 명의"]];

const LAYOUTS: Record<string, Layout> = {
  "1": {
    body: "기안 목적 및 추진 계획",
    sections: [SEND, ["사업 계획", ["추진 배경", "시행 예정일", "소요 예산(원)", "기대 효과", "붙임 목록"]]],
  },
  "3": {
    body: "인계·인수 확인 내용",
    sections: [
      ["인계·인수 관계자", ["인계자", "인수자", "입회자", "인계일"]],
      ["업무 현황", ["담당 업무", "업무계획 및 진행 현황", "주요 문제점", "현안 및 미결 사항", "후속 조치 및 기한"]],
      ["인계 자료 및 자산", ["관련 문서 및 자료 위치", "예산 및 물품 현황", "그 밖의 참고 사항"]],
    ],
  },
  "5": {
    body: "요청 사항",
    sections: [SEND, ["업무협조 요청", ["요청 대상", "요청 기한", "요청 배경", "필요 자료", "회신 방법", "붙임 목록"]]],
  },
  "6": {
    body: "협조 사항",
    sections: [SEND, ["시행 및 회신", ["협조 부서", "담당자", "시행일", "회신 기한", "처리 방법", "붙임 목록"]]],
  },
  "7": {
    body: "구매 사유 및 활용 계획",
    item: "물품",
    sections: [
      [PURCHASE_TERMS, ["사업명", "지급 방법", "검사기관", "수수료(원)", "긴급 발주 사유"]],
      [
        "수요물자 명세",
        [
          "품명",
          "규격",
          "물품분류번호",
          "물품식별번호",
          "단위",
          "수량",
          "단가(원)",
          "예상 금액(원)",
          "납품 기한",
          "납품 장소",
          "인도 조건",
        ],
      ],
    ],
  },
  "12": {
    body: "세부 일정 및 출장 명령 사항",
    item: "출장자",
    sections: [
      [
        "출장자 및 일정",
        [
          "출장자 성명",
          "직급 또는 직위",
          "출장 목적",
          "출장지",
          "출발일",
          "출발 시각",
          "복귀일",
          "복귀 시각",
          "교통편",
          "이동 사항",
          "여비 정산",
        ],
      ],
    ],
  },
  "17": {
    body: "단축근무 신청 사유",
    sections: [
      ["신청 정보", ["신청 구분", "임신기간"]],
      ["단축근무 기간 및 근무 시간", ["단축 개시 예정일", "단축 종료 예정일", "근무 개시 시각", "근무 종료 시각"]],
    ],
  },
  prenatal: {
    sheetTitle: "태아 검진 시간 신청서",
    body: "검진 내용",
    sections: [
      ["임신 기간", ["임신 개시 예정일", "개시 주수", "임신 종료 예정일", "종료 주수"]],
      ["검진 일정", ["검진 시각", "검진 주수", "업무 대행자", "직위(직급)"]],
    ],
    note: "검진일과 시각을 입력하고 진료확인서는 검진 후 담당자에게 제출하세요.",
  },
  sick: {
    sheetTitle: "병가 신청서",
    body: "병가 사유",
    sections: [["업무 대행 및 증빙", ["업무 대행자", "제출 서류"]]],
    note: "상세 진단 정보는 본문에 적지 말고 필요한 증빙을 첨부하세요.",
  },
  maternity: {
    sheetTitle: "출산전후휴가 신청서",
    body: "휴가 신청 및 전달 사항",
    sections: [
      ["출산 및 복귀 일정", ["출산일 또는 예정일", "복귀 예정일"]],
      ["업무 인계", ["업무 대행자", "인계 업무"]],
    ],
  },
};

const OTHER_LEAVE: Layout = { body: "신청 사유 및 인계 사항", sections: [] };
const EXPENSE: Layout = { body: "적요", item: "내역", sections: [] };
const PLAIN: Layout = { body: "내용", sections: [] };

export function layoutOf(form: Pick<ApprovalForm, "id" | "kind" | "original_number">, leaveKind?: string): Layout {
  if (form.id === EXPENSE_FORM_ID) return EXPENSE;
  if (form.kind === "leave") return (leaveKind && LAYOUTS[leaveKind]) || OTHER_LEAVE;
  return (form.original_number !== null && LAYOUTS[String(form.original_number)]) || PLAIN;
}

export interface Section {
  title: string;
  fields: FormField[];
}

/** Groups fields into the layout's sections first, then by their own section names. */
export function groupSections(fields: readonly FormField[], layout: Layout): Section[] {
  const out: Section[] = [];
  const placed = new Set<FormField>();
  for (const [title, labels] of layout.sections) {
    const inside = labels
      .map((l) => fields.find((f) => !f.section && f.label === l))
      .filter((f): f is FormField => !!f);
    inside.forEach((f) => placed.add(f));
    if (inside.length > 0) out.push({ title, fields: inside });
  }
  const fallback = layout.sections.length > 0 ? "추가 항목" : "상세 항목";
  for (const f of fields) {
    if (placed.has(f)) continue;
    const title = f.section || fallback;
    let sec = out.find((s) => s.title === title);
    if (!sec) out.push((sec = { title, fields: [] }));
    sec.fields.push(f);
  }
  return out;
}

const TOTAL_LABELS = new Set(["총액", "총금액", "합계금액", "지출금액", "결제금액", "금액"]);

/** The form counts as an expense form: the built-in one, or a general form named 지출결의(서). */
export function isExpenseForm(form: Pick<ApprovalForm, "id" | "kind" | "name">): boolean {
  if (form.id === EXPENSE_FORM_ID) return true;
  const name = form.name.replace(/\s+/g, "");
  return form.kind === "general" && (name === "지출결의" || name === "지출결의서");
}

/** The label of the form's total field, or null. */
export function totalField(form: Pick<ApprovalForm, "id" | "kind" | "name" | "fields">): string | null {
  if (form.id === EXPENSE_FORM_ID) return EXPENSE_FIELDS.total;
  if (!isExpenseForm(form)) return null;
  const f = form.fields.find(
    (x) => x.kind === "number" && TOTAL_LABELS.has(x.label.replace(/\s+/g, "").replace(/\(원\)$/, "")),
  );
  return f?.label ?? null;
}
