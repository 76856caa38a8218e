// The private text channels an installed app was added to, and adding it to another.
import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { addAppChannel, removeAppChannel, type App } from "../data/admin";
import { useChange } from "../data/query";
import { Button } from "../ui/Button";
import { Select } from "../ui/Field";
import { Status } from "../ui/kit";
import { ADMIN, APPS } from "./texts";

export function AppChannels({ app }: { app: App }) {
  const channels = useStore(workspace, (st) => st.channels);
  const added = app.private_channels;
  const [pick, setPick] = useState("");
  const action = useChange({ taken: ADMIN.nameTaken });
  const candidates = Object.values(channels).filter((c) => c.kind === "text" && c.is_private && !added.includes(c.id));
  const run = (fn: () => Promise<unknown>) => void action.run(fn);
  return (
    <section aria-label={APPS.privateChannels}>
      <h4>{APPS.privateChannels}</h4>
      {added.length === 0 && <p>{APPS.noPrivate}</p>}
      <ul className="qw-list">
        {added.map((c) => (
          <li key={c}>
            {channels[c] ? "#" + channels[c].name : ADMIN.hiddenChannel}
            <Button className="secondary" onClick={() => run(() => removeAppChannel(app.id, c))}>
              {APPS.leaveChannel}
            </Button>
          </li>
        ))}
      </ul>
      <div className="qw-row">
        <Select
          label={APPS.privateChannels}
          value={pick}
          onChange={setPick}
          options={[["", APPS.pickPrivate], ...candidates.map((c) => [c.id, "#" + c.name] as const)]}
        />
        <Button
          disabled={!pick || action.busy}
          onClick={() => {
            const channel = pick;
            setPick("");
            run(() => addAppChannel(app.id, channel));
          }}
        >
          {APPS.addChannel}
        </Button>
      </div>
      <Status error={action.error} />
    </section>
  );
}
