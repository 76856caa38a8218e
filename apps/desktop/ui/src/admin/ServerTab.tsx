// The server tab: how file transfers may go through the server, its limits, and what it carries.
import { useState } from "react";
import { clampNumber } from "../model/gates";
import { saveRelay, useRelay, type RelayLimits } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Input, Select } from "../ui/Field";
import { Status } from "../ui/kit";
import { KIT } from "../ui/texts";
import { ADMIN, SERVER } from "./texts";

const LIMITS = [
  { key: "max_file_mb", label: SERVER.maxFile, min: 0, max: undefined },
  { key: "max_concurrent", label: SERVER.maxConcurrent, min: 1, max: 500 },
  { key: "max_rate_mbps", label: SERVER.maxRate, min: 0, max: undefined },
] as const;

type Limit = (typeof LIMITS)[number]["key"];
const FALLBACK: RelayLimits = { mode: "auto", max_file_mb: 0, max_concurrent: 1, max_rate_mbps: 0 };

/** A count as shown: whole, and nothing below zero. */
const whole = (n: number) => (Number.isFinite(n) && n > 0 ? Math.floor(n) : 0);
/** Bytes in the tab's own unit, megabytes of 1,048,576 bytes, to one decimal. */
const megabytes = (bytes: number) => (bytes / 1_048_576).toLocaleString("ko-KR", { maximumFractionDigits: 1 }) + " MB";

/** The relay settings as read, the user's edits over them, and saving them. */
function useRelayForm() {
  const loaded = useRelay();
  const [edits, setEdits] = useState<Partial<Record<keyof RelayLimits, string>>>({});
  const action = useChange({ taken: ADMIN.nameTaken });
  const d = loaded.data;
  const current: RelayLimits = d
    ? { mode: d.mode, max_file_mb: d.max_file_mb, max_concurrent: d.max_concurrent, max_rate_mbps: d.max_rate_mbps }
    : FALLBACK;
  const next: RelayLimits = { ...current, mode: edits.mode ?? current.mode };
  for (const l of LIMITS) {
    const typed = edits[l.key];
    if (typed !== undefined) next[l.key] = clampNumber(typed, l.min, l.max);
  }
  const save = () =>
    void action.run(async () => {
      await saveRelay(next);
      setEdits({});
      return ADMIN.savedFull;
    });
  return {
    loaded,
    action,
    next,
    usage: d?.usage ?? { active: 0, transfers: 0, bytes: 0 },
    shown: (key: Limit) => edits[key] ?? String(current[key]),
    edit: (key: keyof RelayLimits, value: string) => setEdits((e) => ({ ...e, [key]: value })),
    edited: Object.keys(edits).length > 0,
    revert: () => setEdits({}),
    save,
  };
}

export function ServerTab() {
  const f = useRelayForm();
  return (
    <section className="qw-panel">
      {!f.loaded.data && f.loaded.loading && <p>{KIT.loading}</p>}
      <Select label={SERVER.mode} value={f.next.mode} onChange={(v) => f.edit("mode", v)} options={SERVER.modes} />
      {LIMITS.map((l) => (
        <Input
          key={l.key}
          label={l.label}
          type="number"
          min={String(l.min)}
          max={l.max === undefined ? undefined : String(l.max)}
          value={f.shown(l.key)}
          onChange={(v) => f.edit(l.key, v)}
        />
      ))}
      <p>{SERVER.active(whole(f.usage.active))}</p>
      <p className="qw-hint" data-testid="relay-totals">
        {SERVER.totals(whole(f.usage.transfers), megabytes(whole(f.usage.bytes)))}
      </p>
      <p className="qw-hint">{SERVER.encryption}</p>
      <Status error={f.loaded.error ?? f.action.error} note={f.action.note} />
      {f.edited && (
        <div className="vq-dialog-actions">
          <Button className="secondary" onClick={f.revert}>
            {ADMIN.revert}
          </Button>
          <Button primary disabled={f.action.busy} onClick={f.save}>
            {ADMIN.save}
          </Button>
        </div>
      )}
    </section>
  );
}
