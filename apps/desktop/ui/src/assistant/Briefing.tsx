// The morning briefing's settings: each change is saved at once.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import { saveBriefing, useBriefing, type BriefingSettings } from "../data/assistant";
import { BRIEFING_TEXTS as B } from "./texts";

/** Minutes east of UTC (540 in Korea), as the briefing schedule wants them. */
export const minutesEast = (d: Date = new Date()) => -d.getTimezoneOffset();

const SAVED_MS = 1500;

export function Briefing() {
  const loaded = useBriefing();
  // the user's latest choice shows at once, before the server has answered it
  const [edited, setEdited] = useState<BriefingSettings | null>(null);
  const [note, setNote] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const settings = edited ?? loaded.data;
  if (!settings) return loaded.error ? <p className="qa-error">{loaded.error}</p> : null;

  const change = (patch: Partial<BriefingSettings>) => {
    const next = { ...settings, ...patch };
    setEdited(next);
    saveBriefing(next, minutesEast()).then(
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
