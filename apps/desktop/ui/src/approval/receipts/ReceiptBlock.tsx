import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { readReceipt } from "../../data/approval";
import { bytesToBase64 } from "../../contract/bridge";
import { Check } from "../../ui/Field";
import { CameraDialog } from "./CameraDialog";
import { deviceEngine } from "./engine";
import { Receipts, type ReceiptItem, type ReceiptState } from "./machine";
import { normalisePhoto, type PhotoSource } from "./photo";
import { validAmount } from "./amount";
import { grouped, receiptTotals } from "./total";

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
  suggestions: ["야근", "출장교통비", "회의비", "식대", "주차비", "숙박비", "소모품비"],
} as const;

const STATUS_TEXT: Record<ReceiptItem["status"], string> = {
  pending: "금액 인식 중…",
  ai: "AI 인식 · 확인하세요.",
  read: "기기 인식 · 확인하세요.",
  manual: "직접 입력",
  unknown: "총액을 찾지 못했습니다. 직접 입력하세요.",
  unavailable: "자동 인식 불가 · 직접 입력하세요.",
};

/** The receipt list of an open document form, with the page's photo, AI and OCR facilities. */
export function useReceipts(available: boolean): Receipts<PhotoSource> {
  const list = useMemo(
    () =>
      new Receipts<PhotoSource>(
        {
          normalise: normalisePhoto,
          ai: (photo) => readReceipt(bytesToBase64(photo.bytes)),
          engine: deviceEngine,
          newId: () => crypto.randomUUID(),
          setTimer: (fn, ms) => window.setTimeout(fn, ms),
          clearTimer: (h) => window.clearTimeout(h as number),
        },
        available,
      ),
    [available],
  );
  useEffect(() => () => list.close(), [list]);
  return list;
}

export function useReceiptState(list: Receipts<PhotoSource>) {
  return useSyncExternalStore(
    (fn) => list.subscribe(fn),
    () => list.get(),
  );
}

/** The sum of the receipts as they stand, worked out again only when the items change. */
export function useReceiptTotals(state: ReceiptState) {
  return useMemo(() => receiptTotals(state.items), [state.items]);
}

function Thumb({ item }: { item: ReceiptItem }) {
  const url = useMemo(
    () => URL.createObjectURL(new Blob([item.photo.bytes as BlobPart], { type: "image/jpeg" })),
    [item.photo],
  );
  useEffect(() => () => URL.revokeObjectURL(url), [url]);
  return <img src={url} alt="" className="qw-thumb" />;
}

function Row({
  list,
  item,
  position,
  suspectOf,
  expense,
}: {
  list: Receipts<PhotoSource>;
  item: ReceiptItem;
  position: number;
  suspectOf: number | undefined;
  expense: boolean;
}) {
  const [open, setOpen] = useState(false);
  const typedBad = item.status === "manual" && item.amount !== "" && !validAmount(item.amount);
  const statusText =
    typedBad || (item.status === "manual" && item.amount === "")
      ? R.minimum
      : item.status === "pending" && item.ai && list.ai
        ? "AI 금액 인식 중…"
        : STATUS_TEXT[item.status];
  const big = useMemo(() => (open ? <Thumb item={item} /> : null), [open, item]);
  return (
    <li data-testid="receipt-row">
      <span>영수증 {position}</span>
      <button type="button" className="link" aria-label={`영수증 ${position} 사진`} onClick={() => setOpen(!open)}>
        <Thumb item={item} />
      </button>
      {open && (
        <div>
          {big}
          <button type="button" className="secondary" onClick={() => void list.rotate(item.id)}>
            {R.rotate}
          </button>
          <button type="button" className="secondary" onClick={() => setOpen(false)}>
            {R.fold}
          </button>
        </div>
      )}
      <input
        inputMode="numeric"
        placeholder={R.amount}
        aria-label={`영수증 ${position} ${R.amount}`}
        value={validAmount(item.amount) ? grouped(Number(item.amount)) : item.amount}
        onChange={(e) => list.change(item.id, { amount: e.target.value.replace(/[^\d,]/g, "") })}
      />
      <span className="qw-hint">{statusText}</span>
      {suspectOf !== undefined && (
        <span>
          영수증 {suspectOf}과 금액과 사진이 비슷해요. {R.excluded}
          <button type="button" className="secondary" onClick={() => list.change(item.id, null)}>
            {R.duplicate}
          </button>
          <button type="button" className="secondary" onClick={() => list.distinct(item.id)}>
            {R.different}
          </button>
        </span>
      )}
      {expense && (
        <>
          <input
            list="qw-expense-suggestions"
            aria-label={`영수증 ${position} ${R.description}`}
            placeholder="예) 야근"
            maxLength={250}
            value={item.description}
            onChange={(e) => list.change(item.id, { description: e.target.value })}
          />
          <input
            aria-label={`영수증 ${position} ${R.note}`}
            maxLength={250}
            value={item.note}
            onChange={(e) => list.change(item.id, { note: e.target.value })}
          />
        </>
      )}
    </li>
  );
}

export function ReceiptBlock({ list, expense }: { list: Receipts<PhotoSource>; expense: boolean }) {
  const state = useReceiptState(list);
  const totals = useReceiptTotals(state);
  const [camera, setCamera] = useState(false);
  const file = useRef<HTMLInputElement>(null);
  const suspects = Object.keys(totals.suspects).length > 0;
  return (
    <section aria-label={R.head}>
      <h4>
        {R.head} {state.items.length}장
      </h4>
      {list.available && <Check label={R.ai} checked={state.choice} onChange={(on) => list.chooseAI(on)} />}
      <p className="qw-hint">
        {list.ai ? R.hintAI : R.hintDevice}
        {R.hintTail}
      </p>
      <div className="qw-row">
        <button type="button" onClick={() => setCamera(true)}>
          {R.scan}
        </button>
        <button type="button" disabled={state.importing} onClick={() => file.current?.click()}>
          {state.importing ? R.adding : R.add}
        </button>
        <input
          ref={file}
          type="file"
          accept="image/*"
          multiple
          hidden
          onChange={(e) => {
            const files = [...(e.target.files ?? [])];
            e.target.value = "";
            void list.add(files);
          }}
        />
      </div>
      {state.error && (
        <p className="qw-error" role="alert">
          {state.error}
        </p>
      )}
      {state.notice && <p className="qw-note">✓ {state.notice}</p>}
      <datalist id="qw-expense-suggestions">
        {R.suggestions.map((s) => (
          <option key={s} value={s} />
        ))}
      </datalist>
      <ol className="qw-list">
        {state.items.map((item, i) => (
          <Row
            key={item.id}
            list={list}
            item={item}
            position={i + 1}
            suspectOf={totals.suspects[item.id]}
            expense={expense}
          />
        ))}
      </ol>
      <p data-testid="receipt-total">
        {R.total} {totals.complete ? `${grouped(totals.sum)}원` : suspects ? R.suspects : R.check}
      </p>
      <p className="qw-hint">{R.zoomHint}</p>
      {camera && <CameraDialog list={list} onClose={() => setCamera(false)} />}
    </section>
  );
}
