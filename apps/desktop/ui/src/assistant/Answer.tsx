// One question and its answer: the text as chat Markdown, redrawn on every poll, with the
// activity line, the sources (each opening its library document) and the note.
import { useState } from "react";
import { Slot } from "../store/slots";
import { MessageText, useMentionContext } from "../ui/MessageText";
import { errorText } from "../contract/errors";
import { stoppedText, waitingText, type Pair } from "./conversation";
import { AI } from "./texts";
import type { Job, Source } from "./jobs";

function Sources({ sources }: { sources: readonly Source[] }) {
  const [open, setOpen] = useState<string | null>(null);
  return (
    <div className="qa-sources">
      <h4>{AI.sources}</h4>
      <ul>
        {sources.map((s) => (
          <li key={s.id}>
            <button type="button" className="qm-link" title={s.section || AI.openSource} onClick={() => setOpen(s.id)}>
              {s.title}
            </button>
          </li>
        ))}
      </ul>
      {open && <Slot name="libraryDocument" props={{ id: open, onClose: () => setOpen(null) }} />}
    </div>
  );
}

export function JobAnswer({ job, waiting }: { job: Job | null; waiting: string | null }) {
  const ctx = useMentionContext();
  return (
    <>
      {job?.text ? (
        <div className="qa-text">
          <MessageText text={job.text} ctx={ctx} />
        </div>
      ) : null}
      {waiting !== null && <p className="qa-activity">{job?.text ? job.activity : waiting}</p>}
      {job?.error ? (
        <p className="qa-error" role="alert">
          {errorText(job.error)}
        </p>
      ) : null}
      {job && job.sources.length > 0 && <Sources sources={job.sources} />}
      {job?.note ? <p className="qa-note">{job.note}</p> : null}
    </>
  );
}

export function PairView({ pair }: { pair: Pair }) {
  const live = pair.state === "sending" || pair.state === "running";
  const stopped = pair.state === "stopped" || pair.job?.status === "cancelled";
  return (
    <li className="qa-pair">
      <p className="qa-question">{pair.question}</p>
      <div className="qa-answer" data-testid="ai-answer" aria-busy={live}>
        <JobAnswer job={pair.job} waiting={live ? waitingText(pair) : null} />
        {pair.state === "failed" && (
          <p className="qa-error" role="alert">
            {pair.failure}
          </p>
        )}
        {stopped && <p className="qa-stopped">{stoppedText(pair.job)}</p>}
      </div>
    </li>
  );
}
