import { CaptureLine, ProjectPage, ReviewPage } from "./GtdPages";
import { TaskDialog } from "./TaskDialog";
import { NextList, Projects, ScheduledList } from "./TaskLists";
import { TaskRow } from "./TaskRow";
import { captureTask, gtd, reviewDue } from "./tasks";
import { inList, useTasksPage, type List } from "./tasksPage";
import { TASKS as T } from "./texts";

const LISTS: [List, string][] = [
  ["inbox", T.inbox],
  ["next", T.next],
  ["waiting", T.waiting],
  ["scheduled", T.scheduled],
  ["someday", T.someday],
  ["done", T.done],
];

export function TasksView() {
  const { state, toast, page, setPage, error, tasks, list, project, shown, dialog, setDialog, projects, ctx } =
    useTasksPage();
  return (
    <section className="qm-view qm-tasks" aria-label={T.title}>
      <nav className="qm-side-list" aria-label={T.title}>
        {LISTS.map(([k, label]) => (
          <button key={k} type="button" aria-pressed={page === k} onClick={() => setPage(k)}>
            {label}
            {k !== "done" && <span className="qm-count">{tasks.filter((t) => inList(t, k)).length}</span>}
          </button>
        ))}
        <button type="button" aria-pressed={page === "review"} onClick={() => setPage("review")}>
          {T.review}
          {state && reviewDue(state.last_review_at, Date.now()) && <span className="qm-hint">{T.reviewDue}</span>}
        </button>
        {state && <Projects state={state} page={page} open={setPage} />}
      </nav>
      <div className="qm-view-main">
        <header className="qm-view-head">
          <h1>{T.title}</h1>
          <p>{T.subtitle}</p>
        </header>
        <CaptureLine
          label={T.capture}
          onTitle={(title) =>
            captureTask(title).then(() => {
              if (list !== "inbox") gtd.set({ toast: T.captured });
            })
          }
        />
        {list === "inbox" && <p className="qm-hint">{T.inboxHint}</p>}
        {error && <p role="alert">{error}</p>}
        {!state && !error && <p>{T.loading}</p>}
        {state && shown.length === 0 && list === "inbox" && (
          <p className="qm-empty">
            {T.inboxEmpty} <span className="qm-hint">{T.inboxAdvice}</span>
          </p>
        )}
        {list === "next" ? (
          <NextList tasks={shown} ctx={ctx} />
        ) : list === "scheduled" ? (
          <ScheduledList tasks={shown} ctx={ctx} />
        ) : (
          <ul className="qm-list">
            {shown.map((t) => (
              <TaskRow key={t.id} t={t} ctx={ctx} />
            ))}
          </ul>
        )}
        {list === "someday" && (projects ?? []).some((p) => p.status === "someday") && (
          <section aria-label={T.somedayProjects}>
            <h3>{T.somedayProjects}</h3>
            {(projects ?? [])
              .filter((p) => p.status === "someday")
              .map((p) => (
                <button key={p.id} type="button" className="qm-link" onClick={() => setPage(`project:${p.id}`)}>
                  {p.name}
                </button>
              ))}
          </section>
        )}
        {dialog && <TaskDialog key={dialog} id={dialog} onClose={() => setDialog(null)} />}
        {state && page === "review" && (
          <ReviewPage state={state} onInbox={() => setPage("inbox")} onProject={(id) => setPage(`project:${id}`)} />
        )}
        {project && (
          <ProjectPage
            key={project.id}
            project={project}
            tasks={tasks}
            row={(t) => <TaskRow key={t.id} t={t} ctx={ctx} />}
            onGone={() => setPage("inbox")}
          />
        )}
      </div>
      {toast && (
        <div className="qm-toast" role="status">
          {toast}
          {toast === T.captured && (
            <button
              type="button"
              onClick={() => {
                setPage("inbox");
                gtd.set({ toast: null });
              }}
            >
              {T.view}
            </button>
          )}
          <button type="button" aria-label={T.close} onClick={() => gtd.set({ toast: null })}>
            ×
          </button>
        </div>
      )}
    </section>
  );
}
