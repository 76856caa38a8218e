// One task's row in the lists: its box, title, tags, project, dates and source, and the moves
// an inbox task offers (to next, waiting, someday, a project, done at once).
import { useState } from "react";
import { MenuDropButton } from "../ui/Menu";
import { addTag } from "./tags";
import { errorText } from "../store/nav";
import { koreanDate, localDate } from "../model/dates";
import { openSource, useSourceName } from "./TaskDialog";
import { daysWaiting } from "./taskLists";
import { changeTask, deleteTask, gtd, taskToProject, type Project, type Task } from "./tasks";
import { TASKS as T } from "./texts";

export const failed = (e: unknown) => T.failed + errorText(e);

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

export interface RowContext {
  tags: string[];
  /** The active projects an inbox task can join. */
  projects: Project[];
  /** Every project by id, for the row's project link. */
  byId: Map<string, Project>;
  openProject: (id: string) => void;
  openTask: (id: string) => void;
}

const dayText = (iso: string) => koreanDate(iso, iso);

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

export function TaskRow({ t, ctx: { tags, projects, byId, openProject, openTask } }: { t: Task; ctx: RowContext }) {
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
