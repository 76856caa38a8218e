// The apps tab: creating an app, the apps with their settings, and the reviews waiting.
import { useState } from "react";
import { holds } from "../model/gates";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { createApp, useApps } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Input } from "../ui/Field";
import { Status } from "../ui/kit";
import { AppEditor } from "./AppEditor";
import { AppReview } from "./AppReview";
import { appState, awaitsReview } from "./apps";
import { ADMIN, APPS } from "./texts";

const EMPTY = { name: "", username: "", description: "" };

/** The new app's form and the token it was created with (shown once, kept nowhere else). */
function useNewApp() {
  const [form, setForm] = useState(EMPTY);
  const [token, setToken] = useState<string | null>(null);
  const action = useChange({ taken: ADMIN.nameTaken });
  const create = () =>
    void action.run(async () => {
      setToken(
        await createApp({
          name: form.name.trim(),
          username: form.username.trim(),
          description: form.description.trim() || null,
        }),
      );
      setForm(EMPTY);
    });
  const field = (key: keyof typeof EMPTY) => ({
    value: form[key],
    onChange: (v: string) => setForm((f) => ({ ...f, [key]: v })),
  });
  return { field, token, action, create, ready: !!form.name.trim() && !!form.username.trim() };
}

function NewApp({ app }: { app: ReturnType<typeof useNewApp> }) {
  return (
    <div className="qw-row">
      <Input label={APPS.newName} maxLength={64} {...app.field("name")} />
      <Input label={APPS.username} maxLength={32} {...app.field("username")} />
      <Input label={APPS.newDescription} maxLength={400} {...app.field("description")} />
      <Button primary disabled={!app.ready || app.action.busy} onClick={app.create}>
        {APPS.create}
      </Button>
    </div>
  );
}

export function AppsTab() {
  const mine = useStore(workspace, myPermissions);
  const canCreate = holds(mine, "CREATE_APPS");
  const manager = holds(mine, "MANAGE_APPS");
  const list = useApps();
  const fresh = useNewApp();
  const [editing, setEditing] = useState<string | null>(null);
  const apps = list.data ?? [];
  const pending = apps.filter(awaitsReview);
  return (
    <section className="qw-panel">
      <p className="qw-hint">{APPS.about(canCreate)}</p>
      {canCreate && <NewApp app={fresh} />}
      {fresh.token && (
        <div className="qw-note" role="status">
          <p>{APPS.token}</p>
          <code>{fresh.token}</code>
          <p className="qw-hint">{APPS.sealing}</p>
        </div>
      )}
      <Status error={list.error ?? fresh.action.error} note={fresh.action.note} />
      {apps.length === 0 && !list.loading && <p>{manager ? APPS.noneAtAll : APPS.noneMine}</p>}
      <ul className="qw-list">
        {apps.map((a) => (
          <li key={a.id} className="qw-wrap">
            <b>{a.name}</b> <span>@{a.username}</span>
            <span>{appState(a)}</span>
            <span className="qw-hint">{a.owner_name ?? ADMIN.goneUser}</span>
            <span className="qw-row-actions">
              <Button className="secondary" onClick={() => setEditing(editing === a.id ? null : a.id)}>
                {editing === a.id ? ADMIN.close : APPS.settings}
              </Button>
            </span>
            {editing === a.id && <AppEditor app={a} manager={manager} />}
          </li>
        ))}
      </ul>
      {manager && pending.length > 0 && (
        <section>
          <h3>{APPS.waiting(pending.length)}</h3>
          {pending.map((a) => (
            <AppReview key={a.id} app={a} reviewer={mine} />
          ))}
        </section>
      )}
    </section>
  );
}
