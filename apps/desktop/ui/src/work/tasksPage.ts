// The task view's state apart from its drawing: the task state loaded once, the page shown,
// the tasks of the shown list in its order, the open task dialog and what every row needs.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "../store/store";
import { errorText } from "../store/nav";
import { suggestedTags } from "./tags";
import { listOrder } from "./taskLists";
import { gtd, loadGtd, type Task, type TaskStatus } from "./tasks";
import type { RowContext } from "./TaskRow";

export type List = TaskStatus | "scheduled";
/** A list of tasks, the weekly review, or one project's page ("project:" + id). */
export type Page = List | "review" | `project:${string}`;

export const inList = (t: Task, l: List) => (l === "scheduled" ? t.status !== "done" && !!t.due_date : t.status === l);

export function useTasksPage() {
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
  return { state, toast, page, setPage, error, tasks, list, project, shown, dialog, setDialog, projects, ctx };
}
