import { SCOPES, type Scope } from "./calendarForm";
import { ConfirmFooter } from "../ui/Button";
import { Dialog } from "../ui/Dialog";
import { CAL as T } from "./calendarTexts";

/** Which occurrences of a recurring event a change or a delete applies to. */
export function ScopeChoice({ verb, onPick }: { verb: string; onPick: (scope: Scope | null) => void }) {
  const ask = T.scopeAsk(verb);
  return (
    <Dialog title={ask} onClose={() => onPick(null)}>
      <p>{ask}</p>
      <footer className="qm-confirm">
        {SCOPES.map((s) => (
          <button key={s} type="button" onClick={() => onPick(s)}>
            {T.scope[s]}
          </button>
        ))}
        <button type="button" className="secondary" onClick={() => onPick(null)}>
          {T.cancel}
        </button>
      </footer>
    </Dialog>
  );
}

/** A yes-or-no question before something is deleted. */
export function Confirm({ ask, yes, onAnswer }: { ask: string; yes: string; onAnswer: (yes: boolean) => void }) {
  return (
    <Dialog title={ask} onClose={() => onAnswer(false)}>
      <p>{ask}</p>
      <ConfirmFooter action={yes} onConfirm={() => onAnswer(true)} onCancel={() => onAnswer(false)} />
    </Dialog>
  );
}
