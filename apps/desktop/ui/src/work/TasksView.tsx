import { useEffect, useMemo, useState } from "react";
import { MenuDropButton } from "../ui/Menu";
import { addTag, suggestedTags } from "./tags";
import { useStore } from "../store/store";
import { errorText } from "../store/nav";
import { CaptureLine, ProjectPage, ReviewPage } from "./GtdPages";
import { localDate, projectRows } from "./review";
import { openSource, TaskDialog, useSourceName } from "./TaskDialog";
import { daysWaiting, dueGroups, listOrder, tagGroups } from "./taskLists";
import { workspace } from "../store/workspace";
import {
  captureTask,
  changeTask,
  createProject,
  deleteTask,
  gtd,
  loadGtd,
  reviewDue,
  taskToProject,
  type GtdState,
  type Project,
  type Task,
  type TaskStatus,
} from "./tasks";
import { TASKS as T } from "./texts";

type List = TaskStatus | "scheduled";
/** A list of tasks, the weekly review, or one project's page ("project:" + id). */
type Page = List | "review" | `project:${string}`;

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
      <MenuDropButton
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
      </MenuDropButton>
    </span>
  );
}

/** Asks what the task waits for, then moves it to the waiting list (an empty answer stores none). */
function ToWaiting({ t }: { t: Task }) {
  const [asking, setAsking] = useState(false);
  const [who, setWho] = useState("");
  const move = () => {
    setAsking(false);
    void changeTask(t.id, { status: "waiting", waiting_for: who.trim() || null }, failed);
  };
  if (!asking)
    return (
      <button type="button" onClick={() => setAsking(true)}>
        {T.wait}
      </button>
    );
  return (
    <span>
      <input
        aria-label={T.waitingFor}
        placeholder={T.waitingHint}
        maxLength={300}
        autoFocus
        value={who}
        onChange={(e) => setWho(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.nativeEvent.isComposing) move();
          if (e.key === "Escape") setAsking(false);
        }}
      />
      <button type="button" onClick={move}>
        {T.toWaiting}
      </button>
    </span>
  );
}

function ToProject({ t, projects, open }: { t: Task; projects: Project[]; open: (id: string) => void }) {
  return (
    <span className="qm-user-panel">
      <MenuDropButton
        aria-label={T.toProject}
        items={[
          {
            label: T.newFromTask,
            run: () =>
              void taskToProject(t, failed)
                .then((p) => {
                  open(p.id);
                  gtd.set({ toast: T.projectMade });
                })
                .catch((e: unknown) => gtd.set({ toast: failed(e) })),
          },
          { label: T.addToExisting, shown: projects.length > 0 },
          ...projects.map((p) => ({
            label: p.name,
            run: () => void changeTask(t.id, { status: "next", project_id: p.id }, failed),
          })),
        ]}
      >
        {T.toProject}
      </MenuDropButton>
    </span>
  );
}

interface RowContext {
  tags: string[];
  /** The active projects an inbox task can join. */
  projects: Project[];
  /** Every project by id, for the row's project link. */
  byId: Map<string, Project>;
  openProject: (id: string) => void;
  openTask: (id: string) => void;
}

const dayText = (iso: string) => {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? iso : d.toLocaleDateString("ko-KR");
};

function Source({ t }: { t: Task }) {
  const name = useSourceName(t.channel_id);
  return (
    <button type="button" className="qm-link" onClick={() => openSource(t)}>
      {name ?? T.message}
    </button>
  );
}

function Due({ date }: { date: string }) {
  const day = date.slice(0, 10);
  const today = localDate(Date.now());
  return (
    <span className="qm-due" title={T.dueTitle(day)}>
      {day}
      {day < today && <span className="qm-tag">{T.overdueMark}</span>}
      {day === today && <span className="qm-tag">{T.todayMark}</span>}
    </span>
  );
}

function TaskRow({ t, ctx: { tags, projects, byId, openProject, openTask } }: { t: Task; ctx: RowContext }) {
  const done = t.status === "done";
  const project = t.project_id ? byId.get(t.project_id) : undefined;
  const days = t.status === "waiting" ? daysWaiting(t, Date.now()) : 0;
  return (
    <li className="qm-task" data-testid="task" data-task-id={t.id} data-status={t.status}>
      <input
        type="checkbox"
        aria-label={done ? T.reopen : T.doneBox}
        checked={done}
        onChange={() => void changeTask(t.id, { status: done ? "next" : "done" }, failed)}
      />
      <button type="button" className="qm-link qm-task-title" onClick={() => openTask(t.id)}>
        {t.title || T.untitled}
      </button>
      {(t.contexts ?? []).map((c) => (
        <span key={c} className="qm-tag">
          {c}
        </span>
      ))}
      {project && (
        <button type="button" className="qm-link" onClick={() => openProject(project.id)}>
          {project.name}
        </button>
      )}
      {t.due_date && <Due date={t.due_date} />}
      {t.waiting_for && <span className="qm-hint">{t.waiting_for}</span>}
      {t.channel_id && <Source t={t} />}
      {t.notes && <span className="qm-tag">{T.hasNotes}</span>}
      {done && t.completed_at && <span className="qm-hint">{T.completedOn(dayText(t.completed_at))}</span>}
      {t.status === "waiting" && <span className="qm-hint">{T.waitingDays(days)}</span>}
      {(t.status === "waiting" || t.status === "someday") && (
        <button type="button" onClick={() => void changeTask(t.id, { status: "next" }, failed)}>
          {T.moveToNext}
        </button>
      )}
      {t.status === "inbox" && (
        <>
          <MoveNext t={t} tags={tags} />
          <ToWaiting t={t} />
          <button type="button" onClick={() => void changeTask(t.id, { status: "someday" }, failed)}>
            {T.moveSomeday}
          </button>
          <ToProject t={t} projects={projects} open={openProject} />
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

function Projects({ state, page, open }: { state: GtdState; page: Page; open: (p: Page) => void }) {
  const [naming, setNaming] = useState<string | null>(null);
  const [showDone, setShowDone] = useState(false);
  const { rows, done } = projectRows(state);
  const item = (id: string, name: string, extra: React.ReactNode) => (
    <button
      key={id}
      type="button"
      data-testid="project"
      aria-pressed={page === `project:${id}`}
      onClick={() => open(`project:${id}`)}
    >
      {name}
      {extra}
    </button>
  );
  return (
    <div role="group" aria-label={T.projects}>
      <h3>{T.projects}</h3>
      <button type="button" onClick={() => setNaming(naming === null ? "" : null)}>
        {T.newProject}
      </button>
      {naming !== null && (
        <input
          aria-label={T.projectName}
          placeholder={T.projectName}
          maxLength={200}
          autoFocus
          value={naming}
          onChange={(e) => setNaming(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape") setNaming(null);
            if (e.key !== "Enter" || e.nativeEvent.isComposing || !naming.trim()) return;
            createProject(naming.trim())
              .then((p) => {
                setNaming(null);
                open(`project:${p.id}`);
              })
              .catch((err: unknown) => gtd.set({ toast: failed(err) }));
          }}
        />
      )}
      {rows.length === 0 && done.length === 0 && <p className="qm-hint">{T.noProjects}</p>}
      {rows.map((r) =>
        item(
          r.project.id,
          r.project.name,
          <>
            <span className="qm-count">{r.open}</span>
            {r.stalled && <span className="qm-hint">{T.noNext}</span>}
          </>,
        ),
      )}
      {done.length > 0 && (
        <button type="button" aria-expanded={showDone} onClick={() => setShowDone(!showDone)}>
          {T.doneProjects(done.length)}
        </button>
      )}
      {showDone && done.map((p) => item(p.id, p.name, null))}
    </div>
  );
}

/** Next tasks under their tags, with a chip per tag that keeps only its group. */
function NextList({ tasks, ctx }: { tasks: Task[]; ctx: RowContext }) {
  const [only, setOnly] = useState<string | null>(null);
  const all = tagGroups(tasks);
  const tag = only !== null && all.some((g) => g.tag === only) ? only : null;
  const row = (t: Task) => <TaskRow key={t.id} t={t} ctx={ctx} />;
  return (
    <>
      <div className="qm-toolbar" role="group" aria-label={T.tagFilter}>
        <button type="button" aria-pressed={tag === null} onClick={() => setOnly(null)}>
          {T.allChip(tasks.length)}
        </button>
        {all.flatMap((g) =>
          g.tag === null
            ? []
            : [
                <button key={g.tag} type="button" aria-pressed={tag === g.tag} onClick={() => setOnly(g.tag)}>
                  {g.tag} <span className="qm-count">{g.tasks.length}</span>
                </button>,
              ],
        )}
      </div>
      {all
        .filter((g) => tag === null || g.tag === tag)
        .map((g) => (
          <section key={g.tag ?? ""} aria-label={g.tag ?? T.noContext}>
            <h3>{g.tag ?? T.noContext}</h3>
            <ul className="qm-list">{g.tasks.map(row)}</ul>
          </section>
        ))}
    </>
  );
}

/** Open tasks with a due date, grouped by how near the date is. */
function ScheduledList({ tasks, ctx }: { tasks: Task[]; ctx: RowContext }) {
  return (
    <>
      {dueGroups(tasks, Date.now()).map((g) => (
        <section key={g.group} aria-label={T.dueGroups[g.group]}>
          <h3>{T.dueGroups[g.group]}</h3>
          <ul className="qm-list">
            {g.tasks.map((t) => (
              <TaskRow key={t.id} t={t} ctx={ctx} />
            ))}
          </ul>
        </section>
      ))}
      {tasks.length > 0 && (
        <button type="button" onClick={() => workspace.set({ view: { kind: "calendar" } })}>
          {T.inCalendar}
        </button>
      )}
    </>
  );
}

export function TasksView() {
  const { state, toast } = useStore(gtd, (s) => s);
  const [page, setPage] = useState<Page>("inbox");
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    loadGtd().catch((e: unknown) => setError(errorText(e)));
  }, []);

  const tasks = useMemo(() => state?.tasks ?? [], [state]);
  const list: List | null = page === "review" || page.startsWith("project:") ? null : (page as List);
  const project = page.startsWith("project:") ? state?.projects.find((p) => `project:${p.id}` === page) : undefined;
  const shown = list
    ? listOrder(
        list,
        tasks.filter((t) => inList(t, list)),
      )
    : [];
  const [dialog, setDialog] = useState<string | null>(null);
  const tags = useMemo(() => suggestedTags(tasks), [tasks]);
  const projects = state?.projects;
  const ctx = useMemo<RowContext>(
    () => ({
      tags,
      projects: (projects ?? []).filter((p) => p.status === "active"),
      byId: new Map((projects ?? []).map((p) => [p.id, p])),
      openProject: (id) => setPage(`project:${id}`),
      openTask: setDialog,
    }),
    [tags, projects],
  );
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
          <button type="button" aria-label="닫기" onClick={() => gtd.set({ toast: null })}>
            ×
          </button>
        </div>
      )}
    </section>
  );
}
