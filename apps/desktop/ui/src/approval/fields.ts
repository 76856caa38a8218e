// The field names the interface reads by name. They are the built-in forms' own labels, stored
// in every document as its answers' labels, so they stay as the forms spell them: data, not texts.

/** The built-in expense voucher's fields. */
export const EXPENSE_FIELDS = {
  proposed: "발의일",
  total: "총액(원)",
  subject: "과목",
  item: "항목",
  description: "적요",
  amount: "금액(원)",
  note: "비고",
} as const;

/** The purchase request's (template 7) row fields that make its estimate, and its fee. */
export const PURCHASE_FIELDS = {
  quantity: "수량",
  unitPrice: "단가(원)",
  estimate: "예상 금액(원)",
  fee: "수수료(원)",
} as const;

/** The approver roles a voucher's signature columns stand for, as the approval line names them. */
export const VOUCHER_ROLES: readonly (readonly string[])[] = [["팀장", "그룹장"], ["본부장"], ["대표이사"]];
