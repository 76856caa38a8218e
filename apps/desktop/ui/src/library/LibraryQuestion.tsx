import { useEffect, useState } from "react";
import { Conversation } from "../assistant/Panel";
import { assistant, refreshStatus } from "../assistant/store";
import { has } from "../model/permissions";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { ASK } from "./texts";

const TAB = { label: ASK.button, examples: ASK.examples };
const INTRO = { heading: ASK.heading, body: ASK.body, placeholder: ASK.placeholder };

/** Questions over the whole library, once the assistant is known to be there for this user. */
export function LibraryQuestion() {
  const [known, setKnown] = useState(false);
  const enabled = useStore(assistant, (s) => s.status.enabled);
  const allowed = useStore(workspace, (s) => has(myPermissions(s), "USE_AI"));
  useEffect(() => {
    let live = true;
    void refreshStatus().finally(() => live && setKnown(true));
    return () => {
      live = false;
    };
  }, []);
  if (!known && !enabled) return <p className="qm-hint">{ASK.checking}</p>;
  if (!enabled || !allowed) return <p className="qm-hint">{ASK.unavailable}</p>;
  return <Conversation conv="library" target={{ kind: "knowledge_ask" }} tab={TAB} intro={INTRO} />;
}
