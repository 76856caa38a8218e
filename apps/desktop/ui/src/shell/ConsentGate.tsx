import { useId, type ReactNode } from "react";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { ServiceLinks } from "../ui/ServiceLinks";
import { Dialog } from "../ui/Dialog";
import { closeConsent, complete, consent, gateOf, loadConsent, saveConsent, setDraft, type Choice } from "./consent";
import { CHOICE_TEXTS, CONSENT, DETAIL_LABELS, type DetailKey } from "./consentTexts";
import { signOut } from "./session";
import "./consent.css";

/** Shows the workspace once the consent record allows it, else the placeholder, the dialog or the block. */
export function ConsentGate({ placeholder, children }: { placeholder: ReactNode; children: ReactNode }) {
  const state = useStore(consent, (s) => s);
  const view = gateOf(state);
  switch (view.kind) {
    case "loading":
      return placeholder;
    case "open":
      return children;
    case "changed":
      return (
        <div className="vq-consent-changed">
          <p role="alert">{CONSENT.changed}</p>
          <button type="button" className="secondary" onClick={() => void signOut()}>
            {CONSENT.signOut}
          </button>
        </div>
      );
    case "dialog":
      return (
        <>
          {view.fromMenu && children}
          <ConsentDialog {...view} />
        </>
      );
  }
}

function ConsentDialog({
  title,
  terms,
  choices,
  fromMenu,
}: {
  title: "terms" | "transfer";
  terms: boolean;
  choices: boolean;
  fromMenu: boolean;
}) {
  const { draft, saving, saveError, loadError, loading } = useStore(consent, (s) => s);
  const heading = title === "terms" ? CONSENT.termsTitle : CONSENT.transferTitle;
  const saveLabel = saving ? CONSENT.saving : fromMenu ? CONSENT.saveChanges : CONSENT.saveAndContinue;
  return (
    // before the workspace opens the choice is required: neither Escape nor a press beside it closes it
    <Dialog className="vq-dialog vq-consent" title={heading} onClose={fromMenu ? closeConsent : () => {}}>
      <h2>{heading}</h2>
      <div className="vq-consent-body">
        {terms && <TermsSection accepted={draft.terms} />}
        {choices &&
          (["push", "ai"] as const).map((key) => (
            <ChoiceSection
              key={key}
              which={key}
              value={draft[key]}
              disabled={saving}
              onChange={(v) => setDraft({ [key]: v })}
            />
          ))}
      </div>
      {loadError && (
        <p role="alert" className="vq-consent-error">
          {CONSENT.loadFailed}
        </p>
      )}
      {saveError && (
        <p role="alert" className="vq-consent-error">
          {CONSENT.saveFailed}
        </p>
      )}
      <div className="vq-dialog-actions">
        <button
          type="button"
          className="ghost"
          disabled={saving}
          onClick={fromMenu ? closeConsent : () => void signOut()}
        >
          {fromMenu ? CONSENT.cancel : CONSENT.signOut}
        </button>
        {loadError ? (
          <button
            type="button"
            className="primary"
            disabled={loading}
            onClick={() => void loadConsent(fromMenu ? "menu" : "start")}
          >
            {CONSENT.reload}
          </button>
        ) : (
          <button
            type="button"
            className="primary"
            disabled={saving || !complete(draft)}
            onClick={() => void saveConsent()}
          >
            {saveLabel}
          </button>
        )}
      </div>
    </Dialog>
  );
}

function TermsSection({ accepted }: { accepted: boolean }) {
  const server = useStore(workspace, (s) => s.serverUrl).replace(/\/+$/, "");
  const links = [
    { label: CONSENT.termsLink, url: `${server}/terms` },
    { label: CONSENT.privacyLink, url: `${server}/privacy` },
  ];
  return (
    <section className="vq-consent-terms">
      <h3>{CONSENT.termsHeading}</h3>
      <p>{CONSENT.conduct}</p>
      <ServiceLinks links={links} />
      <label className="vq-consent-check">
        <input type="checkbox" checked={accepted} onChange={(e) => setDraft({ terms: e.target.checked })} />
        {CONSENT.termsCheck}
      </label>
    </section>
  );
}

function ChoiceSection({
  which,
  value,
  disabled,
  onChange,
}: {
  which: "push" | "ai";
  value: Choice;
  disabled: boolean;
  onChange: (v: boolean) => void;
}) {
  const t = CHOICE_TEXTS[which];
  const titleId = useId();
  return (
    <section className="vq-consent-choice" aria-labelledby={titleId}>
      <h3 id={titleId}>{t.title}</h3>
      <p className="vq-consent-recipients">{t.recipients}</p>
      <details>
        <summary>{CONSENT.details}</summary>
        <dl>
          {(Object.keys(DETAIL_LABELS) as DetailKey[]).map((k) => (
            <div key={k}>
              <dt>{DETAIL_LABELS[k]}</dt>
              <dd>{t.details[k]}</dd>
            </div>
          ))}
        </dl>
      </details>
      <p className="vq-consent-consequence">{t.consequence}</p>
      <div role="radiogroup" aria-labelledby={titleId} className="vq-consent-radios">
        {[
          { v: true, label: CONSENT.agree },
          { v: false, label: CONSENT.refuse },
        ].map((o) => (
          <label key={o.label}>
            <input
              type="radio"
              name={`consent-${which}`}
              checked={value === o.v}
              disabled={disabled}
              onChange={() => onChange(o.v)}
            />
            {o.label}
          </label>
        ))}
      </div>
    </section>
  );
}
