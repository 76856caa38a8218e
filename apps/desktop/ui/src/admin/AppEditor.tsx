// One app's settings, installation and token. A new token lives only in this editor's state.
import { useState } from "react";
import { isUuid } from "../contract/api";
import { flag, has, permissionsToWire } from "../model/permissions";
import { changeApp, deleteApp, renewAppToken, requestInstall, uninstallApp, type App } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Check, Input } from "../ui/Field";
import { Status } from "../ui/kit";
import { AppChannels } from "./AppChannels";
import { APP_PERMISSIONS, appState, permissionLabel } from "./apps";
import { CommandsEditor } from "./Commands";
import { ADMIN, APPS } from "./texts";

/** The app's form over its saved settings, and every change the editor makes. */
function useAppForm(app: App) {
  const saved = {
    name: app.name,
    description: app.description,
    permissions: app.requested_permissions,
    intents: app.intents,
  };
  const [form, setForm] = useState(saved);
  const [token, setToken] = useState<string | null>(null);
  const action = useChange({ taken: ADMIN.nameTaken });
  const unsaved =
    form.name !== saved.name ||
    form.description !== saved.description ||
    form.permissions !== saved.permissions ||
    form.intents !== saved.intents;
  const act = (fn: () => Promise<unknown>, note?: string) =>
    void action.run(async () => {
      await fn();
      return note;
    });
  return {
    form,
    set: (patch: Partial<typeof saved>) => setForm((f) => ({ ...f, ...patch })),
    unsaved,
    action,
    token,
    save: () =>
      act(
        () =>
          changeApp(app.id, {
            name: form.name.trim(),
            description: form.description.trim(),
            requested_permissions: permissionsToWire(form.permissions),
            intents: form.intents,
          }),
        ADMIN.saved,
      ),
    requestInstall: () => act(() => requestInstall(app.id)),
    uninstall: () => act(() => uninstallApp(app.id)),
    remove: () => act(() => deleteApp(app.id)),
    renewToken: () => void action.run(async () => setToken(await renewAppToken(app.id))),
  };
}

const toggledBit = <T extends bigint | number>(set: T, bit: T, on: boolean): T => (on ? set | bit : set & ~bit) as T;

function Installation({ app, manager, f }: { app: App; manager: boolean; f: ReturnType<typeof useAppForm> }) {
  const state = app.install_state;
  const granted = APP_PERMISSIONS.filter((n) => has(app.granted_permissions, n)).map(permissionLabel);
  const ask =
    state === "installed" ? APPS.requests.change : state === "rejected" ? APPS.requests.again : APPS.requests.first;
  return (
    <section aria-label={APPS.install}>
      <h4>{APPS.install}</h4>
      <p>{appState(app)}</p>
      <p>{state === "installed" ? APPS.granted(granted.join(", ")) : APPS.beforeApproval}</p>
      {state === "rejected" && app.review_note ? <p>{APPS.rejectedFor(app.review_note)}</p> : null}
      <div className="qw-row">
        <Button
          disabled={f.unsaved || f.action.busy}
          title={f.unsaved ? APPS.saveFirst : undefined}
          onClick={f.requestInstall}
        >
          {ask}
        </Button>
        {f.unsaved && <span className="qw-hint">{APPS.saveFirst}</span>}
        {manager && state === "installed" && (
          <Button className="secondary" title={APPS.uninstallHint} onClick={f.uninstall}>
            {APPS.uninstall}
          </Button>
        )}
      </div>
    </section>
  );
}

function TokenAndRemoval({ f }: { f: ReturnType<typeof useAppForm> }) {
  const [deleting, setDeleting] = useState(false);
  return (
    <div className="qw-row">
      <Button className="secondary" onClick={f.renewToken}>
        {APPS.renewToken}
      </Button>
      <span className="qw-hint">{APPS.renewHint}</span>
      {deleting ? (
        <>
          <span>{APPS.askDelete}</span>
          <Button className="danger" onClick={f.remove}>
            {APPS.delete}
          </Button>
        </>
      ) : (
        <Button className="secondary" onClick={() => setDeleting(true)}>
          {APPS.delete}
        </Button>
      )}
    </div>
  );
}

export function AppEditor({ app, manager }: { app: App; manager: boolean }) {
  const f = useAppForm(app);
  const installed = app.install_state === "installed";
  const botId = app.bot_id ?? app.id;
  return (
    <div className="qw-app-editor">
      <Input label={APPS.name} maxLength={64} value={f.form.name} onChange={(v) => f.set({ name: v })} />
      <Input
        label={APPS.description}
        maxLength={400}
        value={f.form.description}
        onChange={(v) => f.set({ description: v })}
      />
      <fieldset>
        <legend>{APPS.asks}</legend>
        {APP_PERMISSIONS.map((n) => (
          <Check
            key={n}
            label={permissionLabel(n)}
            checked={has(f.form.permissions, n)}
            onChange={(on) => f.set({ permissions: toggledBit(f.form.permissions, flag(n), on) })}
          />
        ))}
      </fieldset>
      <fieldset>
        <legend>{APPS.events}</legend>
        {APPS.intents.map(([bit, label]) => (
          <Check
            key={bit}
            label={label}
            checked={(f.form.intents & bit) !== 0}
            onChange={(on) => f.set({ intents: toggledBit(f.form.intents, bit, on) })}
          />
        ))}
        <p className="qw-hint">{APPS.intentsHint}</p>
      </fieldset>
      <Button primary disabled={!f.unsaved || f.action.busy} onClick={f.save}>
        {ADMIN.save}
      </Button>
      <Installation app={app} manager={manager} f={f} />
      <TokenAndRemoval f={f} />
      {installed && <AppChannels app={app} />}
      {installed && isUuid(botId) && <CommandsEditor botId={botId} />}
      {f.token && (
        <div className="qw-note" role="status">
          <p>{APPS.newToken}</p>
          <code>{f.token}</code>
        </div>
      )}
      <Status error={f.action.error} note={f.action.note} />
    </div>
  );
}
