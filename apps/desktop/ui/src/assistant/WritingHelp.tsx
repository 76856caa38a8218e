// The composer's writing help: a menu of actions on the typed text and a preview of the result.
import { useRef, useState } from "react";
import { composeText } from "../data/assistant";
import { errorText } from "../contract/errors";
import { useStore } from "../store/store";
import { Boundary } from "../ui/Boundary";
import { Menu } from "../ui/Menu";
import { assistantStatus } from "../store/assistant";
import { actionLabel, composeRequest, stillFits, type ComposeAction, type ComposeRequest } from "./compose";
import { COMPOSE } from "./texts";

type Preview = { req: ComposeRequest; result: string | null; error: string };

export function WritingHelp({ text, onReplace }: { text: string; onReplace: (next: string) => void }) {
  const languages = useStore(assistantStatus, (s) => s.languages);
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const [menu, setMenu] = useState(false);
  const [preview, setPreview] = useState<Preview | null>(null);
  const textNow = useRef(text);
  textNow.current = text;
  if (!enabled) return null;
  const nameOf = (code: string) => languages.find((l) => l.code === code)?.name ?? code;
  const empty = composeRequest(text, "polish") === null;

  const run = (req: ComposeRequest) => {
    setMenu(false);
    setPreview({ req, result: null, error: "" });
    composeText(req).then(
      (result) => {
        if (!stillFits(req, composeRequest(textNow.current, req.action, req.target))) return;
        setPreview((p) => (p?.req === req ? { req, result, error: "" } : p));
      },
      (e: unknown) => setPreview((p) => (p?.req === req ? { req, result: null, error: errorText(e) } : p)),
    );
  };
  const pick = (action: ComposeAction, target: string | null = null) => {
    const req = composeRequest(text, action, target);
    if (req) run(req);
  };

  return (
    <Boundary>
      <span className="qa-compose-help">
        <button
          type="button"
          aria-label={COMPOSE.button}
          title={COMPOSE.button}
          aria-expanded={menu}
          onClick={() => setMenu(!menu)}
        >
          AI
        </button>
        {menu && (
          <Menu
            label={empty ? COMPOSE.emptyTitle : COMPOSE.title}
            onClose={() => setMenu(false)}
            items={
              empty
                ? [{ label: COMPOSE.emptyTitle }, { label: COMPOSE.emptyBody }]
                : [
                    { label: COMPOSE.title },
                    { label: COMPOSE.polish, hint: COMPOSE.polishHint, run: () => pick("polish") },
                    { label: COMPOSE.fix, run: () => pick("fix") },
                    { label: COMPOSE.shorten, run: () => pick("shorten") },
                    { label: COMPOSE.translate },
                    ...languages.map((l) => ({ key: l.code, label: l.name, run: () => pick("translate", l.code) })),
                  ]
            }
          />
        )}
        {preview && (
          <div className="qa-compose-preview" role="region" aria-label={actionLabel(preview.req, nameOf)}>
            <strong>{actionLabel(preview.req, nameOf)}</strong> <span>AI</span>
            <p className="qa-source">{preview.req.text}</p>
            {preview.error ? <p className="qa-error">{preview.error}</p> : <p>{preview.result ?? COMPOSE.working}</p>}
            <button type="button" onClick={() => setPreview(null)}>
              {COMPOSE.cancel}
            </button>
            <button type="button" onClick={() => run(preview.req)}>
              {COMPOSE.again}
            </button>
            <button
              type="button"
              disabled={!preview.result}
              onClick={() => {
                if (preview.result) onReplace(preview.result);
                setPreview(null);
              }}
            >
              {COMPOSE.replace}
            </button>
          </div>
        )}
      </span>
    </Boundary>
  );
}
