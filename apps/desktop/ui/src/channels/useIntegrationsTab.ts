// The integrations tab's record: the channel's connections and subscriptions, whether this user
// may change them, and whether the server's hook address can be reached from outside at all.
import { useCallback } from "react";
import { integrationsChanged, showIntegrations, useIntegrations } from "../data/integrations";
import { moderates } from "../store/ranks";
import { managesWebhooks } from "../store/settingsTabs";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { isLocalAddress, readIntegrations, readSubscription, type Integrations } from "./integrations";

export function useIntegrationsTab(channelId: string) {
  const canEdit = useStore(
    workspace,
    (s) => managesWebhooks(s, s.channels[channelId]) || moderates(s, s.channels[channelId]),
  );
  const { data, error } = useIntegrations(channelId, readIntegrations);
  const load = useCallback(() => void integrationsChanged(channelId), [channelId]);
  // A subscription's answer replaces its row; an answer that is no subscription reloads the tab.
  const saved = useCallback(
    (answer: unknown) => {
      const sub = readSubscription(answer);
      if (!sub) {
        load();
        return;
      }
      showIntegrations<Integrations>(channelId, (d) => {
        const known = d.subscriptions.some((x) => x.id === sub.id);
        return {
          ...d,
          subscriptions: known ? d.subscriptions.map((x) => (x.id === sub.id ? sub : x)) : [...d.subscriptions, sub],
        };
      });
    },
    [channelId, load],
  );
  // GitLab and GitHub post their news to that address; SVN is read from here
  const unreachableHook =
    data?.hookBase &&
    isLocalAddress(data.hookBase) &&
    data.connections.some((c) => c.provider === "gitlab" || c.provider === "github")
      ? data.hookBase
      : null;
  return { canEdit, data, error, load, saved, unreachableHook };
}
