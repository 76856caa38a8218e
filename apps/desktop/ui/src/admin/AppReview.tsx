// A manager's review of an app's installation or permission change: what it may have of what it asked.
import { useState } from "react";
import { holds, reviewGrant } from "../model/gates";
import { flag, has, permissionsToWire } from "../model/permissions";
import { reviewApp, type App } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Check, Input } from "../ui/Field";
import { Status } from "../ui/kit";
import { APP_PERMISSIONS, permissionLabel } from "./apps";
import { ADMIN, APPS } from "./texts";

export function AppReview({ app, reviewer }: { app: App; reviewer: bigint }) {
  const requested = app.requested_permissions;
  const offered = APP_PERMISSIONS.filter((n) => has(requested, n));
  const [chosen, setChosen] = useState<bigint>(() => reviewGrant(requested, reviewer));
  const [note, setNote] = useState("");
  const action = useChange({ taken: ADMIN.nameTaken });
  const decide = (approve: boolean) =>
    void action.run(() =>
      reviewApp(app.id, {
        approve,
        permissions: permissionsToWire(reviewGrant(chosen, reviewer)),
        note: note.trim() || null,
      }),
    );
  return (
    <div className="qw-review">
      <p>{APPS.asked(app.name, app.requester_name ?? ADMIN.goneUser, app.install_state === "installed")}</p>
      <fieldset>
        <legend>{APPS.grant}</legend>
        <p className="qw-hint">{APPS.grantHint}</p>
        {offered.length === 0 && <p>{APPS.nothingAsked}</p>}
        {offered.map((n) => (
          <Check
            key={n}
            label={permissionLabel(n)}
            checked={has(chosen, n)}
            disabled={!holds(reviewer, n)}
            onChange={(on) => setChosen((c) => (on ? c | flag(n) : c & ~flag(n)))}
          />
        ))}
      </fieldset>
      <Input label={APPS.reviewNote} maxLength={400} value={note} onChange={setNote} />
      <div className="qw-row">
        <Button className="secondary" disabled={action.busy} onClick={() => decide(false)}>
          {ADMIN.reject}
        </Button>
        <Button primary disabled={action.busy} onClick={() => decide(true)}>
          {ADMIN.approve}
        </Button>
      </div>
      <Status error={action.error} />
    </div>
  );
}
