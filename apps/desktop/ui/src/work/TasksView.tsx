import { useEffect, useMemo, useState } from "react";
import { MenuButton } from "./Menu";
import { addTag, suggestedTags } from "./tags";
import { useStore } from "../store/store";
import { errorText } from "./nav";
import { captureTask, changeTask, deleteTask, gtd, loadGtd, reviewDue, type Task, type TaskStatus } from "./tasks";
import { TASKS as T } from "./texts";

type List = TaskStatus | "scheduled";

const LISTS: [List, string][] = [
  ["inbox", T.inbox],
  ["next", T.next],
  ["waiting", T.waiting],
  ["scheduled", T.scheduled],
  ["someday", T.someday],
  ["done", T.done],
];

const inList = (t: Task, l: List) => (l === "scheduled" ? t.status !== "done" && !!t.due_date : t.status === l);
const failed = (e: unknown) => T.failed + errorText(e);

function MoveNext({ t, tags }: { t: Task; tags: string[] }) {
  return (
    <span className="qm-user-panel">
      <MenuButton
        aria-label={T.moveNext}
        items={[
          { label: T.moveBare, run: () => void changeTask(t.id, { status: "next" }, failed) },
          { label: T.moveTagged, shown: tags.length > 0 },
          ...tags.slice(0, 10).map((tag) => ({
            label: tag,
            run: () => void changeTask(t.id, { status: "next", contexts: addTag(t.contexts ?? [], tag) }, failed),
          })),
        ]}
      >
        {T.moveNext}
      </MenuButton>
    </span>
  );
}

function TaskRow({ t, tags }: { t: Task; tags: string[] }) {
  const done = t.status === "done";
  return (
    <li className="qm-task" data-testid="task" data-task-id={t.id} data-status={t.status}>
      <input
        type="checkbox"
        aria-label={done ? T.reopen : T.doneBox}
        checked={done}
        onChange={() => void changeTask(t.id, { status: done ? "next" : "done" }, failed)}
      />
      <span className="qm-task-title">{t.title || T.untitled}</span>
      {(t.contexts ?? []).map((c) => (
        <span key={c} className="qm-tag">
          {c}
        </span>
      ))}
      {t.status === "inbox" && (
        <>
          <MoveNext t={t} tags={tags} />
          <button type="button" onClick={() => void changeTask(t.id, { status: "someday" }, failed)}>
            {T.moveSomeday}
          </button>
          <button type="button" onClick={() => void changeTask(t.id, { status: "done" }, failed)}>
            {T.twoMinutes}
          </button>
        </>
      )}
      <button type="button" onClick={() => void deleteTask(t.id, failed)}>
        {T.remove}
      </button>
    </li>
  );
}

export function TasksView() {
  const { state, toast } = useStore(gtd, (s) => s);
  const [list, setList] = useState<List>("inbox");
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    loadGtd().catch((e: unknown) => setError(errorText(e)));
  }, []);

  const tasks = state?.tasks ?? [];
  const shown = tasks.filter((t) => inList(t, list));
  const tags = useMemo(() => suggestedTags(tasks), [tasks]);
  return (
    <section className="qm-view qm-tasks" aria-label={T.title}>
      <nav className="qm-side-list" aria-label={T.title}>
        {LISTS.map(([k, label]) => (
          <button key={k} type="button" aria-pressed={list === k} onClick={() => setList(k)}>
            {label}
            {k !== "done" && <span className="qm-count">{tasks.filter((t) => inList(t, k)).length}</span>}
          </button>
        ))}
        <button type="button">
          {T.review}
          {state && reviewDue(state.last_review_at, Date.now()) && <span className="qm-hint">{T.reviewDue}</span>}
        </button>
      </nav>
      <div className="qm-view-main">
        <header className="qm-view-head">
          <h1>{T.title}</h1>
          <p>{T.subtitle}</p>
        </header>
        <input
          className="qm-capture"
          placeholder={T.capture}
          aria-label={T.capture}
          maxLength={300}
          value={text}
          onChange={(e) => setText(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || e.nativeEvent.isComposing || !text.trim()) return;
            const title = text.trim();
            setText("");
            captureTask(title)
              .then(() => {
                if (list !== "inbox") gtd.set({ toast: T.captured });
              })
              .catch((err: unknown) => gtd.set({ toast: failed(err) }));
          }}
        />
        {list === "inbox" && <p className="qm-hint">{T.inboxHint}</p>}
        {error && <p role="alert">{error}</p>}
        {!state && !error && <p>{T.loading}</p>}
        {state && shown.length === 0 && list === "inbox" && <p className="qm-empty">{T.inboxEmpty}</p>}
        <ul className="qm-list">
          {shown.map((t) => (
            <TaskRow key={t.id} t={t} tags={tags} />
          ))}
        </ul>
      </div>
      {toast && (
        <div className="qm-toast" role="status">
          {toast}
          {toast === T.captured && (
            <button
              type="button"
              onClick={() => {
                setList("inbox");
                gtd.set({ toast: null });
              }}
            >
              {T.view}
            </button>
          )}
          <button type="button" aria-label="닫기" onClick={() => gtd.set({ toast: null })}>
            ×
          </button>
        </div>
      )}
    </section>
  );
}
