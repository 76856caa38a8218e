import { useState } from "react";
import { workspace } from "../store/workspace";
import { errorText } from "../store/nav";
import { MODE_KEY } from "./recurrence";
import { review } from "./review";
import {
  addProjectTask,
  changeProject,
  deleteProject,
  finishReview,
  gtd,
  type GtdState,
  type Project,
  type Task,
  type TaskStatus,
} from "./tasks";
import { TAG_EDIT, TASKS as T } from "./texts";
import { Icon } from "../ui/icons";

// The project page and the weekly review of the task views.

const failed = (e: unknown) => T.failed + errorText(e);
const NOTES_LIMIT = 5000;
const GROUPS: TaskStatus[] = ["next", "waiting", "inbox", "someday"];
const GROUP_LABEL: Record<TaskStatus, string> = {
  inbox: T.inbox,
  next: T.next,
  waiting: T.waiting,
  someday: T.someday,
  done: T.done,
};

/**
 * A line that makes a task of its trimmed text on Enter. The text stays until the server has
 * taken the task, so a refused one can be sent again; what was typed meanwhile stays too.
 */
export function CaptureLine({ label, onTitle }: { label: string; onTitle: (title: string) => Promise<unknown> }) {
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  return (
    <input
      className="qm-capture"
      placeholder={label}
      aria-label={label}
      aria-busy={sending}
      maxLength={300}
      value={text}
      onChange={(e) => setText(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key !== "Enter" || e.nativeEvent.isComposing || sending || !text.trim()) return;
        const sent = text;
        setSending(true);
        onTitle(sent.trim())
          .then(
            () => setText((now) => (now.startsWith(sent) ? now.slice(sent.length).trimStart() : now)),
            (err: unknown) => gtd.set({ toast: failed(err) }),
          )
          .finally(() => setSending(false));
      }}
    />
  );
}

export function ProjectPage({
  project,
  tasks,
  row,
  onGone,
}: {
  project: Project;
  tasks: Task[];
  row: (t: Task) => React.ReactNode;
  onGone: () => void;
}) {
  const [name, setName] = useState(project.name);
  const [notes, setNotes] = useState(project.notes ?? "");
  const [showDone, setShowDone] = useState(false);
  const mine = tasks.filter((t) => t.project_id === project.id);
  const done = mine.filter((t) => t.status === "done");
  const change = (patch: Partial<Project>) =>
    changeProject(project.id, patch).catch((e: unknown) => gtd.set({ toast: failed(e) }));
  return (
    <div aria-label={project.name} role="region">
      <input
        className="qm-project-name"
        aria-label={T.projectName}
        maxLength={200}
        value={name}
        onChange={(e) => setName(e.currentTarget.value)}
        onBlur={() => {
          const n = name.trim();
          if (n && n !== project.name) void change({ name: n });
          else setName(project.name);
        }}
      />
      <label>
        {T.status}
        <select
          value={project.status}
          onChange={(e) => void change({ status: e.currentTarget.value as Project["status"] })}
        >
          {(Object.keys(T.projectStatus) as Project["status"][]).map((s) => (
            <option key={s} value={s}>
              {T.projectStatus[s]}
            </option>
          ))}
        </select>
      </label>
      {project.status === "active" && !mine.some((t) => t.status === "next") && (
        <p className="qm-hint">{T.projectFirst}</p>
      )}
      <textarea
        aria-label={T.projectNotes}
        placeholder={T.projectNotes}
        maxLength={NOTES_LIMIT}
        value={notes}
        onChange={(e) => setNotes(e.currentTarget.value)}
        onBlur={() => {
          if (notes !== (project.notes ?? "")) void change({ notes });
        }}
      />
      <CaptureLine label={T.addNext} onTitle={(title) => addProjectTask(project.id, title)} />
      {GROUPS.map((g) => {
        const list = mine.filter((t) => t.status === g);
        return list.length === 0 ? null : (
          <section key={g} aria-label={GROUP_LABEL[g]}>
            <h3>{GROUP_LABEL[g]}</h3>
            <ul className="qm-list">{list.map(row)}</ul>
          </section>
        );
      })}
      {done.length > 0 && (
        <button type="button" onClick={() => setShowDone(!showDone)}>
          {showDone ? T.hideDone : T.showDone(done.length)}
        </button>
      )}
      {showDone && <ul className="qm-list">{done.map(row)}</ul>}
      <button
        type="button"
        onClick={() => {
          if (!window.confirm(T.confirmDeleteProject)) return;
          deleteProject(project.id)
            .then(onGone)
            .catch((e: unknown) => gtd.set({ toast: failed(e) }));
        }}
      >
        {T.deleteProject}
      </button>
    </div>
  );
}

export function ReviewPage({
  state,
  onInbox,
  onProject,
}: {
  state: GtdState;
  onInbox: () => void;
  onProject: (id: string) => void;
}) {
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const [busy, setBusy] = useState(false);
  const r = review(state, Date.now());
  const steps: { title: string; text: React.ReactNode; clear?: boolean }[] = [
    {
      title: T.step1,
      clear: r.inbox === 0,
      text: (
        <>
          {r.inbox > 0 ? T.step1Left(r.inbox) : T.step1Empty}{" "}
          <button type="button" onClick={onInbox}>
            {T.openInbox}
          </button>
        </>
      ),
    },
    { title: T.step2, text: T.step2Text(r.next) + (r.overdue > 0 ? T.step2Overdue(r.overdue) : "") },
    { title: T.step3, text: r.waiting > 0 ? T.step3Text(r.waiting) : T.step3Empty },
    {
      title: T.step4,
      clear: r.stalled.length === 0,
      text:
        r.stalled.length === 0 ? (
          T.step4Empty
        ) : (
          <>
            {T.step4Text(r.stalled.length)}{" "}
            {r.stalled.map((p) => (
              <button key={p.id} type="button" className="qm-link" onClick={() => onProject(p.id)}>
                {p.name}
              </button>
            ))}
          </>
        ),
    },
    { title: T.step5, text: r.someday > 0 ? T.step5Text(r.someday) : T.step5Empty },
    {
      title: T.step6,
      text: (
        <>
          {T.step6Text}{" "}
          <button
            type="button"
            onClick={() => {
              try {
                localStorage.setItem(MODE_KEY, "week");
              } catch {
                // the calendar then opens in the mode it had
              }
              workspace.set({ view: { kind: "calendar" } });
            }}
          >
            {T.thisWeek}
          </button>
        </>
      ),
    },
  ];
  return (
    <div role="region" aria-label={T.review}>
      <h2>{T.review}</h2>
      <p>{r.last ? T.lastReview(r.last.date, r.last.days) + (r.due ? T.reviewDueSuffix : "") : T.neverReviewed}</p>
      <ol className="qm-list">
        {steps.map((s, i) => (
          <li key={s.title} data-testid="review-step">
            <label>
              <input
                type="checkbox"
                checked={ticked.has(i)}
                onChange={() => {
                  const next = new Set(ticked);
                  if (!next.delete(i)) next.add(i);
                  setTicked(next);
                }}
              />
              <b>{s.title}</b>
            </label>
            {s.clear && (
              <span aria-label={TAG_EDIT.cleared}>
                {" "}
                <Icon name="check" />
              </span>
            )}
            <p className="qm-hint">{s.text}</p>
          </li>
        ))}
      </ol>
      <button
        type="button"
        className="primary"
        disabled={busy}
        onClick={() => {
          setBusy(true);
          finishReview()
            .then(() => {
              setTicked(new Set());
              gtd.set({ toast: T.reviewed });
            })
            .catch((e: unknown) => gtd.set({ toast: failed(e) }))
            .finally(() => setBusy(false));
        }}
      >
        {T.finishReview}
      </button>
    </div>
  );
}
