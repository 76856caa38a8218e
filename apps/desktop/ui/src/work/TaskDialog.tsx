import { useState } from "react";
import { Dialog } from "../ui/Dialog";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { jumpTo, select } from "../store/workspace/actions";
import { channelTitle } from "../model/channels";
import { koreanDate } from "../model/dates";
import { errorText } from "../store/nav";
import { addTag, suggestedTags } from "./tags";
import { gtd, removeTask, saveTask, taskChanges, taskForm, type Task, type TaskForm, type TaskStatus } from "./tasks";
import { TAG_EDIT, TASKS as T } from "./texts";

// The dialog that shows and edits one task.

const TITLE_LIMIT = 300;
const NOTES_LIMIT = 5000;
const SUGGESTIONS = 8;
const STATUSES: TaskStatus[] = ["inbox", "next", "waiting", "someday", "done"];
const STATUS_LABEL: Record<TaskStatus, string> = {
  inbox: T.inbox,
  next: T.next,
  waiting: T.waiting,
  someday: T.someday,
  done: T.done,
};

/** The name of the conversation a task came from ("#" + channel or the direct message's title),
 * or null when that conversation is not known here. */
export function useSourceName(channelId: string | null | undefined): string | null {
  return useStore(workspace, (s) => {
    const ch = channelId ? s.channels[channelId] : undefined;
    if (!ch) return null;
    return ch.kind === "dm" ? channelTitle(ch, s.me?.user.id ?? null, s.me?.user ?? null) : "#" + ch.name;
  });
}

/** Opens the message a task came from in its conversation. */
export function openSource(t: Task): void {
  if (!t.channel_id) return;
  if (t.message_id) void jumpTo(t.channel_id, t.message_id, null);
  else select(t.channel_id);
}

function TagsField({
  tags,
  onChange,
  suggested,
}: {
  tags: string[];
  onChange: (t: string[]) => void;
  suggested: string[];
}) {
  const [typed, setTyped] = useState("");
  const add = (text: string) => {
    onChange(addTag(tags, text));
    setTyped("");
  };
  const q = typed.trim().replace(/^@/, "");
  const matches = suggested.filter((s) => !tags.includes(s) && s.slice(1).includes(q)).slice(0, SUGGESTIONS);
  return (
    <div role="group" aria-label={T.tags.trim()}>
      {/* the words above the field, as every field of the dialog has them; the tags follow */}
      <label>
        {T.tags}
        <input
          aria-label={T.tagsHint}
          placeholder={T.tagsHint}
          value={typed}
          onChange={(e) => setTyped(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.nativeEvent.isComposing) return;
            if (e.key === "Enter" || e.key === "," || e.key === " ") {
              e.preventDefault();
              if (typed.trim()) add(typed);
            } else if (e.key === "Backspace" && typed === "" && tags.length > 0) {
              onChange(tags.slice(0, -1));
            }
          }}
        />
      </label>
      {tags.map((tag) => (
        <span key={tag} className="qm-tag">
          {tag}
          <button
            type="button"
            aria-label={TAG_EDIT.remove(tag)}
            onClick={() => onChange(tags.filter((x) => x !== tag))}
          >
            ×
          </button>
        </span>
      ))}
      {typed.trim() !== "" &&
        matches.map((s) => (
          <button key={s} type="button" className="qm-tag" onClick={() => add(s)}>
            {s}
          </button>
        ))}
    </div>
  );
}

/** The task dialog (`TASKS.dialog`); `id` names a task of the loaded state. */
export function TaskDialog({ id, onClose }: { id: string; onClose: () => void }) {
  const state = useStore(gtd, (s) => s.state);
  const task = state?.tasks.find((t) => t.id === id);
  const [form, setForm] = useState<TaskForm | null>(() => (task ? taskForm(task) : null));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const source = useSourceName(task?.channel_id);
  if (!task || !form)
    return (
      <Dialog title={T.dialog} onClose={onClose}>
        <p role="alert">{T.missing}</p>
        <footer className="qm-confirm">
          <button type="button" className="secondary" onClick={onClose}>
            {T.cancel}
          </button>
        </footer>
      </Dialog>
    );
  const set = (patch: Partial<TaskForm>) => setForm({ ...form, ...patch });
  const projects = (state?.projects ?? []).filter((p) => p.status !== "done" || p.id === task.project_id);
  const run = (work: Promise<void>, failure: string) => {
    setBusy(true);
    setError(null);
    work.then(onClose).catch((e: unknown) => {
      setError(failure + errorText(e));
      setBusy(false);
    });
  };
  const save = () => {
    if (!form.title.trim()) {
      setError(T.needTitle);
      return;
    }
    run(saveTask(task.id, taskChanges(task, form)), T.saveFailed);
  };
  return (
    <Dialog title={T.dialog} onClose={onClose}>
      <form
        className="qm-task-form"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <h2>{T.dialog}</h2>
        <label>
          {T.fieldTitle}
          <input
            placeholder={T.titleHint}
            maxLength={TITLE_LIMIT}
            value={form.title}
            onChange={(e) => set({ title: e.currentTarget.value })}
          />
        </label>
        <label>
          {T.status}
          <select value={form.status} onChange={(e) => set({ status: e.currentTarget.value as TaskStatus })}>
            {STATUSES.map((s) => (
              <option key={s} value={s}>
                {STATUS_LABEL[s]}
              </option>
            ))}
          </select>
        </label>
        {form.status === "waiting" && (
          <label>
            {T.waitingLabel}
            <input
              placeholder={T.waitingHint}
              maxLength={TITLE_LIMIT}
              value={form.waiting_for}
              onChange={(e) => set({ waiting_for: e.currentTarget.value })}
            />
          </label>
        )}
        <label>
          {T.project}
          <select value={form.project_id} onChange={(e) => set({ project_id: e.currentTarget.value })}>
            <option value="">{T.noProject}</option>
            {projects.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name + T.projectMarks[p.status]}
              </option>
            ))}
          </select>
        </label>
        <label>
          {T.due}
          <input type="date" value={form.due_date} onChange={(e) => set({ due_date: e.currentTarget.value })} />
        </label>
        {form.due_date && (
          <button type="button" onClick={() => set({ due_date: "" })}>
            {T.clearDue}
          </button>
        )}
        <TagsField
          tags={form.contexts}
          onChange={(contexts) => set({ contexts })}
          suggested={suggestedTags(state?.tasks ?? [])}
        />
        <label>
          {T.notes}
          <textarea
            placeholder={T.notesHint}
            maxLength={NOTES_LIMIT}
            value={form.notes}
            onChange={(e) => set({ notes: e.currentTarget.value })}
          />
        </label>
        {task.channel_id &&
          (source ? (
            <button
              type="button"
              className="qm-link"
              onClick={() => {
                openSource(task);
                onClose();
              }}
            >
              {T.source(source)}
            </button>
          ) : (
            <p className="qm-hint">{T.sourceGone}</p>
          ))}
        <p className="qm-hint">
          {T.createdOn(koreanDate(task.created_at))}
          {task.completed_at && " · " + T.completedOn(koreanDate(task.completed_at))}
        </p>
        {error && <p role="alert">{error}</p>}
        <footer className="qm-confirm">
          <button
            type="button"
            className="danger"
            disabled={busy}
            onClick={() => window.confirm(T.confirmDelete) && run(removeTask(task.id), T.deleteFailed)}
          >
            {T.remove}
          </button>
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            {T.cancel}
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {T.save}
          </button>
        </footer>
      </form>
    </Dialog>
  );
}
