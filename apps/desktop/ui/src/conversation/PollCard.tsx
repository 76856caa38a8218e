import { useEffect, useState } from "react";
import { errorText } from "../contract/errors";
import { has } from "../model/permissions";
import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { canWrite, permissionsIn, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import {
  closePoll,
  isClosed,
  loadBallot,
  newestPoll,
  pollBars,
  pollStore,
  pollSummary,
  vote,
  type Ballot,
  type Poll,
} from "./poll";
import { POLL_CARD } from "./texts";

const deadlineFormat = new Intl.DateTimeFormat("ko-KR", { dateStyle: "medium", timeStyle: "short" });
const DAY_MS = 86_400_000;

/** The current time, looked at again when the poll's deadline passes. */
function useDeadlineClock(deadline: string | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const at = deadline ? Date.parse(deadline) : NaN;
    if (!Number.isFinite(at) || at <= now) return;
    const t = setTimeout(() => setNow(Date.now()), Math.min(DAY_MS, at - now));
    return () => clearTimeout(t);
  }, [deadline, now]);
  return now;
}

function Bars({ poll }: { poll: Poll }) {
  return (
    <ul className="vq-poll-bars">
      {pollBars(poll).map((b, i) => (
        <li key={i}>
          <span>{b.label}</span> <span className="vq-hint">{b.text}</span>
          <span className="vq-poll-bar" style={{ width: `${b.share}%` }} />
        </li>
      ))}
    </ul>
  );
}

function BallotDialog({
  message,
  poll,
  open,
  mayClose,
  onClose,
}: {
  message: Message;
  poll: Poll;
  open: boolean;
  mayClose: boolean;
  onClose: () => void;
}) {
  const members = useStore(workspace, (s) => s.members);
  const [ballot, setBallot] = useState<Ballot | null>(null);
  const [picked, setPicked] = useState<number[]>([]);
  const [busy, setBusy] = useState(false);
  const [closing, setClosing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadBallot(message).then(
      (b) => {
        if (!live) return;
        setBallot(b);
        setPicked(b.mine);
      },
      (e: unknown) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [message]);
  const run = (p: Promise<unknown>, after?: () => void) => {
    setBusy(true);
    setError(null);
    p.then(
      (b) => {
        setBusy(false);
        if (b && typeof b === "object" && "mine" in b) {
          setBallot(b as Ballot);
          setPicked((b as Ballot).mine);
        }
        after?.();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  const shown = newestPoll(poll, ballot?.poll);
  const nameOf = (id: string) => members[id]?.user.display_name ?? POLL_CARD.unknown;
  const toggle = (i: number) =>
    setPicked((cur) => (shown?.multiple ? (cur.includes(i) ? cur.filter((x) => x !== i) : [...cur, i]) : [i]));
  const voted = (ballot?.mine.length ?? 0) > 0;
  return (
    <Dialog title={poll.title} onClose={onClose}>
      <h2>{poll.title}</h2>
      {!ballot || !shown ? (
        !error && <p className="vq-hint">{POLL_CARD.loading}</p>
      ) : (
        <>
          <fieldset className="vq-ballot" disabled={!open || busy}>
            {shown.options.map((label, i) => (
              <label key={i}>
                <input
                  type={shown.multiple ? "checkbox" : "radio"}
                  name="poll"
                  checked={picked.includes(i)}
                  onChange={() => toggle(i)}
                />
                {label} <span className="vq-hint">{shown.counts[i] ?? 0}</span>
                {!shown.anonymous && (ballot.voters[i]?.length ?? 0) > 0 && (
                  <span className="vq-hint"> {ballot.voters[i]!.map(nameOf).join(", ")}</span>
                )}
              </label>
            ))}
          </fieldset>
          {!shown.anonymous && <p className="vq-hint">{POLL_CARD.public}</p>}
          {closing ? (
            <div className="vq-dialog-actions">
              <p>{POLL_CARD.closeWarning}</p>
              <button type="button" className="secondary" onClick={() => setClosing(false)}>
                {POLL_CARD.back}
              </button>
              <button
                type="button"
                className="danger"
                disabled={busy}
                onClick={() => run(closePoll(message), () => setClosing(false))}
              >
                {POLL_CARD.closeConfirm}
              </button>
            </div>
          ) : (
            open && (
              <div className="vq-dialog-actions">
                {mayClose && (
                  <button type="button" className="secondary" onClick={() => setClosing(true)}>
                    {POLL_CARD.close}
                  </button>
                )}
                {voted && (
                  <button type="button" className="secondary" disabled={busy} onClick={() => run(vote(message, []))}>
                    {POLL_CARD.withdraw}
                  </button>
                )}
                <button
                  type="button"
                  className="primary"
                  disabled={busy || picked.length === 0}
                  onClick={() =>
                    run(
                      vote(
                        message,
                        [...picked].sort((a, b) => a - b),
                      ),
                    )
                  }
                >
                  {voted ? POLL_CARD.change : POLL_CARD.vote}
                </button>
              </div>
            )
          )}
        </>
      )}
      <ErrorLine text={error} />
    </Dialog>
  );
}

/** A poll in a message: its summary, deadline and bars, and the ballot behind one button. */
export function PollCard({ message, poll: carried }: { message: Message; poll: Poll }) {
  const stored = useStore(pollStore, (s) => s.byMessage[message.id]);
  const channel = useStore(workspace, (s) => s.channels[message.channel_id]);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const poll = newestPoll(carried, stored) ?? carried;
  const now = useDeadlineClock(poll.deadline);
  const [ballot, setBallot] = useState(false);
  const open = !isClosed(poll, now) && !!channel && canWrite(channel);
  const mayClose = (!!meId && message.author.user_id === meId) || has(permissionsIn(channel), "MANAGE_MESSAGES");
  return (
    <section className="vq-poll" data-testid="poll">
      <p className="vq-tag">{POLL_CARD.tag}</p>
      <b>{poll.title}</b>
      <p className="vq-hint">{pollSummary(poll, now)}</p>
      {poll.deadline && <p className="vq-hint">{POLL_CARD.deadline(deadlineFormat.format(new Date(poll.deadline)))}</p>}
      <Bars poll={poll} />
      <button type="button" className="secondary" onClick={() => setBallot(true)}>
        {open ? POLL_CARD.voteOrResults : POLL_CARD.results}
      </button>
      {ballot && (
        <BallotDialog message={message} poll={poll} open={open} mayClose={mayClose} onClose={() => setBallot(false)} />
      )}
    </section>
  );
}
