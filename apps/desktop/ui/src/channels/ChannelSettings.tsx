// A channel's settings: the tabs this user's rights open, each a view of its own.
import { useState } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { Slot } from "../store/slots";
import { INTEGRATIONS, SETTINGS as T } from "./texts";
import "./channels.css";
import { GeneralTab } from "./GeneralTab";
import { IncomingWebhooks } from "./IncomingWebhooks";
import { OutgoingWebhooks } from "./OutgoingWebhooks";
import { PermissionsTab } from "./PermissionsTab";
import { tabsFor, type Tab } from "../store/settingsTabs";
import { Integrations } from "./Integrations";
import { Dialog } from "../ui/Dialog";

const TAB_LABELS: Record<Tab, string> = {
  general: T.general,
  admission: T.admission,
  permissions: T.permissions,
  integrations: INTEGRATIONS.tab,
  webhooks: T.webhooks,
};

function Webhooks({ channelId }: { channelId: string }) {
  return (
    <div role="tabpanel" className="qm-webhooks" aria-label={T.webhooks}>
      <IncomingWebhooks channelId={channelId} />
      <OutgoingWebhooks channelId={channelId} />
    </div>
  );
}

export function ChannelSettings({ channelId, onClose }: { channelId: string; onClose: () => void }) {
  const ch = useStore(workspace, (s) => s.channels[channelId]);
  const [picked, setTab] = useState<Tab>("general");
  // joined into one text so that the store hands out an equal value while the rights stay
  const shown = useStore(workspace, (s) => tabsFor(s, s.channels[channelId]).join(" "));
  const tabs = shown ? (shown.split(" ") as Tab[]) : [];
  if (!ch) return null;
  // a tab whose right was taken away while it was open falls back to the first one left
  const tab = tabs.includes(picked) ? picked : tabs[0];
  return (
    <Dialog form title={T.title(ch.name)} onClose={onClose}>
      <div className="qw-tabs" role="tablist">
        {tabs.map((k) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {TAB_LABELS[k]}
          </button>
        ))}
      </div>
      {tab === "general" && <GeneralTab channelId={channelId} />}
      {tab === "admission" && (
        <div role="tabpanel" className="qm-admission-tab" aria-label={T.admission}>
          <Slot name="admissionSettings" props={{ channelId, onClose: () => setTab("general") }} />
        </div>
      )}
      {tab === "permissions" && <PermissionsTab channelId={channelId} />}
      {tab === "integrations" && <Integrations channelId={channelId} />}
      {tab === "webhooks" && <Webhooks channelId={channelId} />}
    </Dialog>
  );
}
