import type { Message } from "../model/types";
import { useStore } from "../store/store";
import { assistantStatus } from "../store/assistant";
import { hideTranslation, translateMessage, translationStore } from "./translations";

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
        <p>{t.text ?? "번역 중…"}</p>
      )}
      <div className="vq-translation-tools">
        {languages.length > 0 && (
          <select
            aria-label="번역 언어"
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
          번역 숨기기
        </button>
      </div>
    </div>
  );
}
