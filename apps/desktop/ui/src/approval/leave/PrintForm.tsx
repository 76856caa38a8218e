import { useState } from "react";
import { Dialog } from "../../ui/Dialog";
import { Input, Select } from "../../ui/Field";
import { printRefusal } from "./rules";

// The maternity benefit application: a personal print form. What is typed here stays in
// this dialog's state only; it is never sent, stored or logged.

type Kind = "text" | "date" | "number" | readonly string[];

const YES_NO = ["예", "아니오"] as const;

const SECTIONS: readonly [string, readonly [string, Kind][]][] = [
  [
    "신청 구분",
    [
      ["휴가 구분", ["출산전후휴가", "유산·사산휴가", "배우자 출산전후휴가", "난임치료휴가", "배우자 유산·사산휴가"]],
      ["신청 회차", "number"],
    ],
  ],
  [
    "신청인 정보",
    [
      ["성명", "text"],
      ["주민등록번호", "text"],
      ["주소", "text"],
      ["연락처", "text"],
      ["출산일·예정일 또는 유산·사산일", "date"],
      ["영아 주민등록번호", "text"],
      ["다태아 여부", YES_NO],
      ["미숙아 여부", YES_NO],
    ],
  ],
  [
    "신청 기간 및 지급 계좌",
    [
      ["신청 시작일", "date"],
      ["신청 종료일", "date"],
      ["은행명", "text"],
      ["예금주", "text"],
      ["계좌번호", "text"],
    ],
  ],
  [
    "사업주 지급 내역 및 근무 상태",
    [
      ["사업주로부터 통상임금 상당액 수령", YES_NO],
      ["수령 금액(원)", "number"],
      ["지급 대상 기간", "text"],
      ["조기 복직 또는 퇴사", ["해당 없음", "조기 복직", "퇴사"]],
      ["복직일 또는 퇴사일", "date"],
    ],
  ],
  [
    "신청 기간 중 다른 소득 활동",
    [
      ["다른 사업장 근로·자영업 여부", YES_NO],
      ["주당 근로시간", "number"],
      ["근로소득 활동 기간", "text"],
      ["근로소득 총액(원)", "number"],
      ["사업소득 활동 기간", "text"],
      ["사업소득 총액(원)", "number"],
      ["신청기간 연장 사유", "text"],
    ],
  ],
  [
    "신청 및 서명",
    [
      ["제출 기관", "text"],
      ["신청일", "date"],
      ["주민등록·가족관계 확인을 위한 행정정보 공동이용", ["동의", "미동의"]],
    ],
  ],
];

export const PRINT_TITLE = "출산전후휴가 급여등 신청서";

export function PrintForm({
  name,
  start,
  end,
  onClose,
}: {
  name: string;
  start?: string;
  end?: string;
  onClose: () => void;
}) {
  const [values, setValues] = useState<Record<string, string>>(() => ({
    "휴가 구분": "출산전후휴가",
    "신청 회차": "1",
    성명: name,
    "신청 시작일": start ?? "",
    "신청 종료일": end ?? "",
  }));
  const set = (k: string) => (v: string) => setValues((x) => ({ ...x, [k]: v }));
  const refusal = printRefusal(values["신청 시작일"] ?? "", values["신청 종료일"] ?? "");
  const signer = values["성명"] ?? "";
  const print = () => {
    if (refusal) return;
    document.body.classList.add("qw-printing");
    const done = () => {
      document.body.classList.remove("qw-printing");
      window.removeEventListener("afterprint", done);
    };
    window.addEventListener("afterprint", done);
    window.print();
  };
  return (
    <Dialog form title={PRINT_TITLE} onClose={onClose} wide>
      <p className="qw-hint">
        고용보험 별지 제105호를 바탕으로 만든 개인 인쇄용 양식입니다. 사내 결재나 기관에 전송되지 않으며 닫으면 입력
        내용이 사라집니다. 주민등록번호와 계좌번호는 출력 후 직접 적어도 됩니다.
      </p>
      {SECTIONS.map(([title, fields]) => (
        <fieldset key={title}>
          <legend>{title}</legend>
          {fields.map(([label, kind]) =>
            typeof kind === "string" ? (
              <Input
                key={label}
                label={label}
                type={kind}
                maxLength={150}
                value={values[label] ?? ""}
                onChange={set(label)}
              />
            ) : (
              <Select
                key={label}
                label={label}
                value={values[label] ?? ""}
                onChange={set(label)}
                options={[["", "선택"], ...kind.map((k) => [k, k] as const)]}
              />
            ),
          )}
        </fieldset>
      ))}
      <p className="qw-hint">
        휴가 확인서와 임금 확인 자료, 지급 내역 및 휴가 종류별 증빙을 준비하세요. 서명과 실제 제출은 별도로 진행하세요.
      </p>
      {refusal && (
        <p className="qw-error" role="alert">
          {refusal}
        </p>
      )}
      <div className="qw-print-sheet" aria-hidden="true">
        <h1>{PRINT_TITLE}</h1>
        <p>개인 작성용 · 고용보험법 시행규칙 별지 제105호 참고</p>
        {SECTIONS.map(([title, fields]) => (
          <section key={title}>
            <h2>{title}</h2>
            <dl>
              {fields.map(([label]) => (
                <div key={label}>
                  <dt>{label}</dt>
                  <dd>{values[label] ?? ""}</dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
        <p>
          {"위와 같이 급여를 신청합니다.\u3000\u3000 신청인\u3000"}
          {signer}
          {"\u3000 (서명 또는 인)"}
        </p>
        <p>
          {"행정정보 공동이용 동의 확인\u3000\u3000 신청인\u3000"}
          {signer}
          {"\u3000 (서명 또는 인)"}
        </p>
      </div>
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          닫기
        </button>
        <button type="button" disabled={!!refusal} onClick={print}>
          인쇄 / PDF 저장
        </button>
      </div>
    </Dialog>
  );
}
