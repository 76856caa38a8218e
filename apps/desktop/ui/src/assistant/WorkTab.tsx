// The own work tab (`LINES.workTab`): the weekly report draft, the morning briefing and catching up, each a job whose
// newest request replaces the one before.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import { localDate } from "../model/dates";
import { CANCELLED, runJob, type Job } from "./jobs";
import { jobApi } from "../data/assistant";
import { tzOffset } from "./conversation";
import { JobAnswer } from "./Answer";
import { Briefing } from "./Briefing";
import { LINES, WORK_TEXTS as W } from "./texts";

export const WORK_TAB = { key: "work", label: LINES.workTab } as const;

export function weeklyBody(lastWeek: boolean, now: Date = new Date()): Record<string, unknown> {
  const day = new Date(now);
  if (lastWeek) day.setDate(day.getDate() - 7);
  return { kind: "weekly_report", day: localDate(day), tz_offset: tzOffset(now) };
}

type Run = { job: Job | null; running: boolean; failure: string };

/** One job at a time: a newer start replaces the running one, whose later answers are dropped. */
export function useWorkJob(activity: string) {
  const [run, setRun] = useState<Run | null>(null);
  const generation = useRef(0);
  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );
  const start = (body: Record<string, unknown>) => {
    const mine = ++generation.current;
    const current = () => generation.current === mine;
    setRun({ job: null, running: true, failure: "" });
    runJob(
      jobApi,
      body,
      (job) => current() && setRun({ job, running: job.status === "running", failure: "" }),
      () => !current(),
    )
      .then((job) => current() && setRun({ job, running: false, failure: "" }))
      .catch((e: unknown) => {
        if (current() && !(e instanceof Error && e.message === CANCELLED))
          setRun({ job: null, running: false, failure: errorText(e) });
      });
  };
  const close = () => {
    generation.current++;
    setRun(null);
  };
  const shown = run && (
    <div className="qa-work-answer" data-testid="ai-answer">
      <JobAnswer job={run.job} waiting={run.running ? run.job?.activity || activity : null} />
      {run.failure && (
        <p className="qa-error" role="alert">
          {run.failure}
        </p>
      )}
    </div>
  );
  return { run, start, close, shown };
}

function ItemButton({
  run,
  label,
  onStart,
  onClose,
}: {
  run: Run | null;
  label: string;
  onStart: () => void;
  onClose: () => void;
}) {
  return (
    <>
      <button type="button" disabled={!!run?.running} onClick={onStart}>
        {run?.running ? W.writing : label}
      </button>
      {run && !run.running && (
        <button type="button" onClick={onClose}>
          {W.close}
        </button>
      )}
    </>
  );
}

export function WorkTab() {
  const [lastWeek, setLastWeek] = useState(false);
  const weekly = useWorkJob(W.writeActivity);
  const briefing = useWorkJob(W.briefingActivity);
  const catchUp = useWorkJob(W.catchUpActivity);
  return (
    <div className="qa-work" role="tabpanel" aria-label={WORK_TAB.label}>
      <section>
        <h3>{W.weekly}</h3>
        <p>{W.weeklyAbout}</p>
        <div className="qa-row">
          <select
            aria-label={W.weekly}
            value={lastWeek ? "last" : "this"}
            onChange={(e) => setLastWeek(e.target.value === "last")}
          >
            <option value="this">{W.thisWeek}</option>
            <option value="last">{W.lastWeek}</option>
          </select>
          <ItemButton
            run={weekly.run}
            label={W.write}
            onStart={() => weekly.start(weeklyBody(lastWeek))}
            onClose={weekly.close}
          />
        </div>
        {weekly.shown}
      </section>
      <section>
        <h3>{W.briefing}</h3>
        <Briefing />
        <div className="qa-row">
          <ItemButton
            run={briefing.run}
            label={W.preview}
            onStart={() => briefing.start({ kind: "briefing", tz_offset: tzOffset() })}
            onClose={briefing.close}
          />
        </div>
        {briefing.shown}
      </section>
      <section>
        <h3>{W.catchUp}</h3>
        <p>{W.catchUpAbout}</p>
        <div className="qa-row">
          <ItemButton
            run={catchUp.run}
            label={W.catchUpButton}
            onStart={() => catchUp.start({ kind: "catch_up", tz_offset: tzOffset() })}
            onClose={catchUp.close}
          />
        </div>
        {catchUp.shown}
      </section>
    </div>
  );
}
