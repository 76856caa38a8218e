import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { assistantStatus } from "../store/assistant";
import { hideTranslation, translateMessage, translationStore } from "./translations";
import { TRANSLATION } from "./texts";

/** The translation of a message kept under it until hidden, with the language to change it to. */
export function MessageTranslation({ message }: { message: Message }) {
  const t = useStore(translationStore, (s) => s.byMessage[message.id]);
  const languages = useStore(assistantStatus, (s) => s.languages);
  if (!t) return null;
  const name = languages.find((l) => l.code === t.target)?.name ?? t.target;
  return (
    <div className="vq-translation" data-testid="translation">
      <p className="vq-hint">
        <span className="vq-tag">AI</span> {name}
      </p>
      {t.error ? (
        <p className="vq-error" role="alert">
          {t.error}
        </p>
      ) : (
        <p>{t.text ?? TRANSLATION.working}</p>
      )}
      <div className="vq-translation-tools">
        {languages.length > 0 && (
          <select
            aria-label={TRANSLATION.language}
            value={t.target}
            onChange={(e) => void translateMessage(message, e.target.value)}
          >
            {languages.map((l) => (
              <option key={l.code} value={l.code}>
                {l.name}
              </option>
            ))}
          </select>
        )}
        <button type="button" className="secondary" onClick={() => hideTranslation(message.id)}>
          {TRANSLATION.hide}
        </button>
      </div>
    </div>
  );
}
