// The receipts of a document form: each photo with its amount, description and note, the
// duplicates to check, and the total.
import { useEffect, useMemo, useRef, useState } from "react";
import { Check } from "../../ui/Field";
import { CameraDialog } from "./CameraDialog";
import type { Receipts, ReceiptItem } from "./machine";
import type { PhotoSource } from "./photo";
import { validAmount } from "./amount";
import { grouped } from "./total";
import { useReceiptState, useReceiptTotals } from "./hooks";
import { R, STATUS_TEXT } from "./texts";

const STATUS: Record<ReceiptItem["status"], string> = STATUS_TEXT;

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
        ? R.aiPending
        : STATUS[item.status];
  const big = useMemo(() => (open ? <Thumb item={item} /> : null), [open, item]);
  return (
    <li data-testid="receipt-row">
      <span>{R.receipt(position)}</span>
      <button type="button" className="link" aria-label={R.photo(position)} onClick={() => setOpen(!open)}>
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
        aria-label={`${R.receipt(position)} ${R.amount}`}
        value={validAmount(item.amount) ? grouped(Number(item.amount)) : item.amount}
        onChange={(e) => list.change(item.id, { amount: e.target.value.replace(/[^\d,]/g, "") })}
      />
      <span className="qw-hint">{statusText}</span>
      {suspectOf !== undefined && (
        <span>
          {R.similar(suspectOf)}
          {R.excluded}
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
            aria-label={`${R.receipt(position)} ${R.description}`}
            placeholder={R.example}
            maxLength={250}
            value={item.description}
            onChange={(e) => list.change(item.id, { description: e.target.value })}
          />
          <input
            aria-label={`${R.receipt(position)} ${R.note}`}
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
        {R.head}
        {R.count(state.items.length)}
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
        {R.total} {totals.complete ? R.won(grouped(totals.sum)) : suspects ? R.suspects : R.check}
      </p>
      <p className="qw-hint">{R.zoomHint}</p>
      {camera && <CameraDialog list={list} onClose={() => setCamera(false)} />}
    </section>
  );
}
