// The side list's projects, and the lists that group their tasks: next tasks under their tags,
// scheduled ones by how near their date is.
import { useState } from "react";
import { workspace } from "../store/workspace";
import { projectRows } from "./review";
import { dueGroups, tagGroups } from "./taskLists";
import { createProject, gtd, type GtdState, type Task } from "./tasks";
import { failed, TaskRow, type RowContext } from "./TaskRow";
import { TASKS as T } from "./texts";
import type { Page } from "./tasksPage";

export function Projects({ state, page, open }: { state: GtdState; page: Page; open: (p: Page) => void }) {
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
export function NextList({ tasks, ctx }: { tasks: Task[]; ctx: RowContext }) {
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
export function ScheduledList({ tasks, ctx }: { tasks: Task[]; ctx: RowContext }) {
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
