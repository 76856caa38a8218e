import {
  createProjectRecord,
  createTask,
  deleteProjectRecord,
  deleteTaskRecord,
  fetchGtd,
  patchProject,
  patchTask,
  ProjectRecord,
  recordReview,
  TaskRecord,
} from "../data/work";
import * as v from "valibot";
import { createStore } from "../store/store";
import { featureSinks } from "../store/workspace";
import { TASKS } from "./texts";

// The task state of the GTD views: loaded whole, changed optimistically, and put back when
// the server refuses a change. The server's events about the user's tasks (a task made from a
// message, a change on another device) are applied as they come.

export type TaskStatus = "inbox" | "next" | "waiting" | "someday" | "done";

export interface Task {
  id: string;
  title: string;
  notes?: string | null;
  status: TaskStatus;
  contexts?: string[] | null;
  project_id?: string | null;
  due_date?: string | null;
  waiting_for?: string | null;
  channel_id?: string | null;
  message_id?: string | null;
  created_at: string;
  updated_at: string;
  completed_at?: string | null;
}

export interface Project {
  id: string;
  name: string;
  notes?: string | null;
  status: "active" | "someday" | "done";
}

export interface GtdState {
  tasks: Task[];
  projects: Project[];
  last_review_at: string | null;
}

export const gtd = createStore<{ state: GtdState | null; toast: string | null }>({ state: null, toast: null });

export async function loadGtd(): Promise<void> {
  applyState(await fetchGtd());
}

function applyState({ tasks, projects, last_review_at }: GtdState): void {
  gtd.set({ state: { tasks, projects, last_review_at } });
}

const setTasks = (fn: (t: Task[]) => Task[]) => {
  const s = gtd.get().state;
  if (s) gtd.set({ state: { ...s, tasks: fn(s.tasks) } });
};

export async function captureTask(title: string): Promise<Task> {
  const t = await createTask({ title, status: "inbox" });
  setTasks((ts) => [...ts.filter((x) => x.id !== t.id), t]);
  return t;
}

/** A change with the completion time it implies: set on completing, cleared on reopening. */
function withCompletion(before: Task, patch: Partial<Task>, now: () => string): Partial<Task> {
  const body: Partial<Task> = { ...patch };
  if (patch.status === "done" && before.status !== "done") body.completed_at = now();
  if (patch.status && patch.status !== "done") body.completed_at = null;
  return body;
}

export interface TaskForm {
  title: string;
  status: TaskStatus;
  waiting_for: string;
  project_id: string;
  due_date: string;
  contexts: string[];
  notes: string;
}

export const taskForm = (t: Task): TaskForm => ({
  title: t.title,
  status: t.status,
  waiting_for: t.waiting_for ?? "",
  project_id: t.project_id ?? "",
  due_date: t.due_date?.slice(0, 10) ?? "",
  contexts: t.contexts ?? [],
  notes: t.notes ?? "",
});

/** The fields the task dialog changed, empty texts as null; the text fields are trimmed. */
export function taskChanges(before: Task, form: TaskForm, now = () => new Date().toISOString()): Partial<Task> {
  const old = taskForm(before);
  const out: Partial<Task> = {};
  const title = form.title.trim();
  if (title !== old.title) out.title = title;
  if (form.status !== old.status) out.status = form.status;
  const nullable = ["waiting_for", "project_id", "due_date"] as const;
  for (const k of nullable) {
    const v = form[k].trim();
    if (v !== old[k]) out[k] = v || null;
  }
  if (form.contexts.join("\n") !== old.contexts.join("\n")) out.contexts = form.contexts;
  if (form.notes !== old.notes) out.notes = form.notes;
  return withCompletion(before, out, now);
}

/** Sends the dialog's changes; the answer replaces the task, a refusal is the caller's to show. */
export async function saveTask(id: string, body: Partial<Task>): Promise<void> {
  if (Object.keys(body).length === 0) return;
  const after = await patchTask(id, body);
  setTasks((ts) => ts.map((t) => (t.id === id ? after : t)));
}

/** Deletes a task once the server agrees. */
export async function removeTask(id: string): Promise<void> {
  await deleteTaskRecord(id);
  setTasks((ts) => ts.filter((t) => t.id !== id));
}

/** Shows a change at once; the server's answer replaces it, a refusal puts the old task back. */
export async function changeTask(
  id: string,
  patch: Partial<Task>,
  failed: (e: unknown) => string,
  now = () => new Date().toISOString(),
): Promise<void> {
  const before = gtd.get().state?.tasks.find((t) => t.id === id);
  if (!before) return;
  const body = withCompletion(before, patch, now);
  setTasks((ts) => ts.map((t) => (t.id === id ? { ...t, ...body } : t)));
  try {
    const after = await patchTask(id, body);
    setTasks((ts) => ts.map((t) => (t.id === id ? after : t)));
  } catch (e) {
    setTasks((ts) => ts.map((t) => (t.id === id ? before : t)));
    gtd.set({ toast: failed(e) });
  }
}

export async function deleteTask(id: string, failed: (e: unknown) => string): Promise<void> {
  const s = gtd.get().state;
  const index = s?.tasks.findIndex((t) => t.id === id) ?? -1;
  if (!s || index < 0) return;
  const task = s.tasks[index]!;
  setTasks((ts) => ts.filter((t) => t.id !== id));
  try {
    await deleteTaskRecord(id);
  } catch (e) {
    setTasks((ts) => [...ts.slice(0, index), task, ...ts.slice(index)]);
    gtd.set({ toast: failed(e) });
  }
}

const REVIEW_DAYS = 7;
export function reviewDue(last: string | null, now: number): boolean {
  if (!last) return true;
  const t = Date.parse(last);
  return Number.isNaN(t) || now - t > REVIEW_DAYS * 86_400_000;
}

const setProjects = (fn: (p: Project[]) => Project[]) => {
  const s = gtd.get().state;
  if (s) gtd.set({ state: { ...s, projects: fn(s.projects) } });
};

export async function createProject(name: string, notes = ""): Promise<Project> {
  const p = await createProjectRecord({ name, notes, status: "active" });
  setProjects((ps) => [...ps.filter((x) => x.id !== p.id), p]);
  return p;
}

/** Sends the changed fields of a project; its answer replaces it. */
export async function changeProject(id: string, patch: Partial<Project>): Promise<void> {
  const p = await patchProject(id, patch);
  setProjects((ps) => ps.map((x) => (x.id === id ? p : x)));
}

/** Deletes a project; its tasks stay, without a project. */
export async function deleteProject(id: string): Promise<void> {
  await deleteProjectRecord(id);
  dropProject(id);
}

function dropProject(id: string): void {
  setProjects((ps) => ps.filter((x) => x.id !== id));
  setTasks((ts) => ts.map((t) => (t.project_id === id ? { ...t, project_id: null } : t)));
}

export async function addProjectTask(projectId: string, title: string): Promise<Task> {
  const t = await createTask({ title, status: "next", project_id: projectId });
  setTasks((ts) => [...ts.filter((x) => x.id !== t.id), t]);
  return t;
}

/** Records a finished weekly review; the answer is the whole task state. */
export async function finishReview(): Promise<void> {
  applyState(await recordReview());
}

/** Turns a task into a project of its title and notes; the task goes once the project exists. */
export async function taskToProject(t: Task, failed: (e: unknown) => string): Promise<Project> {
  const p = await createProject(t.title.trim() || TASKS.untitled, t.notes ?? "");
  await deleteTask(t.id, failed);
  return p;
}

const upsert = <T extends { id: string }>(list: T[], item: T): T[] =>
  list.some((x) => x.id === item.id) ? list.map((x) => (x.id === item.id ? item : x)) : [...list, item];

const Removed = v.looseObject({ id: v.string() });
const Reviewed = v.looseObject({ at: v.string() });

/** Applies an event's record once it has the shape it should; another shape changes nothing. */
function sink<S extends v.GenericSchema>(kind: string, schema: S, apply: (d: v.InferOutput<S>) => void): void {
  featureSinks.set(kind, (d) => {
    const read = v.safeParse(schema, d);
    if (read.success) apply(read.output);
  });
}

sink("task_upsert", TaskRecord, (t) => setTasks((ts) => upsert(ts, t)));
sink("task_remove", Removed, ({ id }) => setTasks((ts) => ts.filter((t) => t.id !== id)));
sink("project_upsert", ProjectRecord, (p) => setProjects((ps) => upsert(ps, p)));
sink("project_remove", Removed, ({ id }) => dropProject(id));
sink("gtd_reviewed", Reviewed, ({ at }) => {
  const s = gtd.get().state;
  if (s) gtd.set({ state: { ...s, last_review_at: at } });
});
