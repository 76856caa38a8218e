// The morning briefing's settings: each change is saved at once.
import { useEffect, useRef, useState } from "react";
import { api } from "../contract/api";
import { errorText } from "../contract/errors";

const B = {
  daily: "매일 받기",
  at: "보낼 시각",
  weekdays: "주말 빼기",
  saved: "저장했습니다",
} as const;

export interface BriefingSettings {
  enabled: boolean;
  send_at: string;
  weekdays_only: boolean;
}

export function readBriefing(value: unknown): BriefingSettings {
  const v = (value && typeof value === "object" ? value : {}) as Record<string, unknown>;
  return {
    enabled: v.enabled === true,
    send_at: typeof v.send_at === "string" && /^\d\d:\d\d/.test(v.send_at) ? v.send_at.slice(0, 5) : "08:30",
    weekdays_only: v.weekdays_only === true,
  };
}

/** Minutes east of UTC (540 in Korea), as the briefing schedule wants them. */
export const minutesEast = (d: Date = new Date()) => -d.getTimezoneOffset();

const SAVED_MS = 1500;

export function Briefing() {
  const [settings, setSettings] = useState<BriefingSettings | null>(null);
  const [note, setNote] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    let live = true;
    api("GET", "/ai/briefing").then(
      (v) => live && setSettings(readBriefing(v)),
      (e: unknown) => live && setNote(errorText(e)),
    );
    return () => {
      live = false;
      clearTimeout(timer.current);
    };
  }, []);
  if (!settings) return note ? <p className="qa-error">{note}</p> : null;

  const change = (patch: Partial<BriefingSettings>) => {
    const next = { ...settings, ...patch };
    setSettings(next);
    api("PUT", "/ai/briefing", { body: { ...next, tz_offset: minutesEast() } }).then(
      () => {
        setNote(B.saved);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setNote(""), SAVED_MS);
      },
      (e: unknown) => setNote(errorText(e)),
    );
  };
  return (
    <div className="qa-row qa-briefing">
      <label>
        <input type="checkbox" checked={settings.enabled} onChange={(e) => change({ enabled: e.target.checked })} />
        {B.daily}
      </label>
      <input
        type="time"
        aria-label={B.at}
        value={settings.send_at}
        onChange={(e) => e.target.value && change({ send_at: e.target.value })}
      />
      <label>
        <input
          type="checkbox"
          checked={settings.weekdays_only}
          onChange={(e) => change({ weekdays_only: e.target.checked })}
        />
        {B.weekdays}
      </label>
      {note && <span className="qa-saved">{note}</span>}
    </div>
  );
}
