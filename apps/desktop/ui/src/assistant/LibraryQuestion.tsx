import { useEffect, useState } from "react";
import { Conversation } from "./Panel";
import { refreshStatus } from "./store";
import { assistantStatus } from "../store/assistant";
import { has } from "../model/permissions";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import type { LibraryAskTexts } from "../store/slots";

/** Questions over the whole library, once the assistant is known to be there for this user; the
 * library's own texts name them. */
export function LibraryQuestion({ texts: ask }: { texts: LibraryAskTexts }) {
  const [known, setKnown] = useState(false);
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const allowed = useStore(workspace, (s) => has(myPermissions(s), "USE_AI"));
  useEffect(() => {
    let live = true;
    void refreshStatus().finally(() => live && setKnown(true));
    return () => {
      live = false;
    };
  }, []);
  if (!known && !enabled) return <p className="qm-hint">{ask.checking}</p>;
  if (!enabled || !allowed) return <p className="qm-hint">{ask.unavailable}</p>;
  return (
    <Conversation
      conv="library"
      target={{ kind: "knowledge_ask" }}
      tab={{ label: ask.button, examples: ask.examples }}
      intro={{ heading: ask.heading, body: ask.body, placeholder: ask.placeholder }}
    />
  );
}
