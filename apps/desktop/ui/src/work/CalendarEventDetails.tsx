import { useMemo, useState } from "react";
import { answerEvent, deleteEvent, shareEvent } from "../data/work";
import { useStore } from "../store/store";
import { canWrite, workspace } from "../store/workspace";
import { channelTitle } from "../model/channels";
import { localDate, localTime } from "../model/dates";
import { errorText } from "../store/nav";
import { deleteQuery, reminderLabel, ruleText, type EventRecord, type Scope } from "./calendarForm";
import type { Calendar } from "./calendars";
import { Confirm, ScopeChoice } from "./CalendarScope";
import { CAL as T } from "./calendarTexts";
import { Dialog } from "../ui/Dialog";

const RESPONSES = ["yes", "maybe", "no"] as const;
type Response = "pending" | (typeof RESPONSES)[number];
const responseOf = (v: string | null | undefined): Response =>
  v === "yes" || v === "maybe" || v === "no" ? v : "pending";
const collator = new Intl.Collator("ko");

function timeText(e: EventRecord, start: Date, end: Date): string {
  if (e.all_day) {
    const first = start.toISOString().slice(0, 10);
    const last = new Date(Math.max(start.getTime(), end.getTime() - 86_400_000)).toISOString().slice(0, 10);
    return first === last ? first : `${first} – ${last}`;
  }
  const [from, to] = [localDate(start), localDate(end)];
  const [fromTime, toTime] = [localTime(start), localTime(end)];
  return from === to ? `${from} ${fromTime} – ${toTime}` : `${from} ${fromTime} – ${to} ${toTime}`;
}

/** Where an event may be shared: at most 50 writable text conversations, channels first, by title. */
function useShareTargets(q: string) {
  const channels = useStore(workspace, (s) => s.channels);
  const me = useStore(workspace, (s) => s.me);
  return useMemo(() => {
    const meId = me?.user.id ?? null;
    const needle = q.trim().toLowerCase();
    return Object.values(channels)
      .filter((c) => c.kind !== "voice" && canWrite(c))
      .map((c) => ({ c, title: channelTitle(c, meId, me?.user ?? null) }))
      .filter((x) => !needle || x.title.toLowerCase().includes(needle))
      .sort((a, b) => Number(a.c.kind === "dm") - Number(b.c.kind === "dm") || collator.compare(a.title, b.title))
      .slice(0, 50);
  }, [channels, me, q]);
}

function SharePicker({
  event,
  occurrenceStart,
  onShared,
  onClose,
}: {
  event: EventRecord;
  occurrenceStart: Date;
  onShared: (name: string, channelId: string) => void;
  onClose: () => void;
}) {
  const [q, setQ] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const targets = useShareTargets(q);
  const share = (channelId: string, name: string) => {
    setBusy(true);
    const body = {
      channel_id: channelId,
      ...(event.recurrence ? { occurrence_start: occurrenceStart.toISOString() } : {}),
    };
    shareEvent(event.id, body)
      .then(() => onShared(name, channelId))
      .catch((err: unknown) => {
        setError(T.shareFailed + errorText(err));
        setBusy(false);
      });
  };
  return (
    <Dialog title={T.shareAsk} onClose={onClose}>
      <h2>{T.shareAsk}</h2>
      <p className="qm-hint">{T.shareHint}</p>
      <input
        aria-label={T.shareSearch}
        placeholder={T.shareSearch}
        value={q}
        onChange={(e) => setQ(e.currentTarget.value)}
      />
      {targets.length === 0 ? (
        <p className="qm-empty">{T.shareNone}</p>
      ) : (
        <ul>
          {targets.map(({ c, title }) => (
            <li key={c.id}>
              <button type="button" disabled={busy} onClick={() => share(c.id, title)}>
                {c.kind === "dm" ? title : "#" + title}
              </button>
            </li>
          ))}
        </ul>
      )}
      {error && <p role="alert">{error}</p>}
      <footer className="qm-confirm">
        <button type="button" className="secondary" onClick={onClose}>
          {T.cancel}
        </button>
      </footer>
    </Dialog>
  );
}

/** One event (or occurrence): what it is, who comes, the user's answer, sharing, editing and deleting. */
export function EventDetails({
  event,
  start,
  end,
  calendar,
  canEdit,
  onEdit,
  onReplace,
  onDeleted,
  onShared,
  onClose,
}: {
  event: EventRecord;
  start: Date;
  end: Date;
  calendar: Calendar | undefined;
  canEdit: boolean;
  onEdit: (scope: Scope | null) => void;
  onReplace: (e: EventRecord) => void;
  onDeleted: () => void;
  onShared: (name: string, channelId: string) => void;
  onClose: () => void;
}) {
  const members = useStore(workspace, (s) => s.members);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [scoping, setScoping] = useState(false);
  const [sharing, setSharing] = useState(false);
  const nameOf = (id: string | null | undefined) => (id && members[id]?.user.display_name) || T.unknownUser;
  const attendees = (event.attendees ?? []).map((a) => ({ id: a.user_id, response: responseOf(a.response) }));
  const mine = attendees.find((a) => a.id === meId);
  const count = (r: Response) => attendees.filter((a) => a.response === r).length;
  const invited = !!mine && event.organizer_id !== meId;
  const reminders = [...(event.reminders ?? [])].sort((a, b) => a - b);

  const answer = (response: Response) => {
    setBusy(true);
    setError(null);
    answerEvent(event.id, response)
      .then((r) => {
        setBusy(false);
        // the answer is the event as it now stands
        if (r) onReplace(r);
      })
      .catch((err: unknown) => {
        setError(T.rsvpFailed + errorText(err));
        setBusy(false);
      });
  };
  const remove = (scope: Scope) => {
    setBusy(true);
    setError(null);
    deleteEvent(event.id, deleteQuery(!!event.recurrence, scope, start))
      .then(onDeleted)
      .catch((err: unknown) => {
        setError(T.deleteFailed + errorText(err));
        setBusy(false);
      });
  };

  return (
    <Dialog form title={T.details} onClose={onClose}>
      <h3>
        <span className="qm-cal-swatch" style={{ background: calendar?.color ?? "#64748b" }} />
        <span style={mine?.response === "no" ? { textDecoration: "line-through" } : undefined}>
          {event.title || T.untitled}
        </span>
      </h3>
      <p>{timeText(event, start, end)}</p>
      {event.recurrence && <p>{ruleText(event.recurrence)}</p>}
      {event.recurring_event_id && <p className="qm-hint">{T.changedOccurrence}</p>}
      {event.location && <p>{event.location}</p>}
      {event.description && <p style={{ whiteSpace: "pre-wrap" }}>{event.description}</p>}
      {reminders.length > 0 && <p>{reminders.map((m) => reminderLabel(m, event.all_day)).join(", ") + " " + T.byDm}</p>}
      <p className="qm-hint">
        {(calendar?.name ?? T.invitedEvent) + (event.organizer_id ? T.organizer(nameOf(event.organizer_id)) : "")}
      </p>
      {attendees.length > 0 && (
        <section aria-label={T.attendees}>
          <p>
            {T.attendeeCount(attendees.length)} {T.tally(count("yes"), count("maybe"), count("no"), count("pending"))}
          </p>
          <ul>
            {attendees.map((a) => (
              <li key={a.id} data-testid="attendee">
                {nameOf(a.id)}
                {a.id === meId ? T.me : ""} · {T.response[a.response]}
              </li>
            ))}
          </ul>
        </section>
      )}
      {invited && (
        <div role="group" aria-label={T.rsvpAsk}>
          {T.rsvpAsk}
          {RESPONSES.map((r) => (
            <button key={r} type="button" disabled={busy} aria-pressed={mine.response === r} onClick={() => answer(r)}>
              {T.response[r]}
            </button>
          ))}
        </div>
      )}
      {error && <p role="alert">{error}</p>}
      <footer className="qm-confirm">
        <button type="button" onClick={() => setSharing(true)}>
          {T.share}
        </button>
        {canEdit && (
          <>
            <button type="button" disabled={busy} onClick={() => (event.recurrence ? setScoping(true) : onEdit(null))}>
              {T.edit}
            </button>
            <button type="button" disabled={busy} onClick={() => setConfirming(true)}>
              {T.remove}
            </button>
          </>
        )}
      </footer>
      {confirming && event.recurrence && (
        <ScopeChoice
          verb={T.verbDelete}
          onPick={(s) => {
            setConfirming(false);
            if (s) remove(s);
          }}
        />
      )}
      {scoping && (
        <ScopeChoice
          verb={T.verbEdit}
          onPick={(s) => {
            setScoping(false);
            if (s) onEdit(s);
          }}
        />
      )}
      {confirming && !event.recurrence && (
        <Confirm
          ask={T.confirmDelete}
          yes={T.remove}
          onAnswer={(yes) => {
            setConfirming(false);
            if (yes) remove("all");
          }}
        />
      )}
      {sharing && (
        <SharePicker
          event={event}
          occurrenceStart={start}
          onShared={(name, id) => {
            setSharing(false);
            onShared(name, id);
          }}
          onClose={() => setSharing(false)}
        />
      )}
    </Dialog>
  );
}
