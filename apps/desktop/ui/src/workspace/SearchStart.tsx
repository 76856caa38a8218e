import { env } from "../store/workspace";
import { operatorTips } from "./search";
import { SEARCH as T } from "./texts";

/** Before a search: what it finds, the recent searches, and the operators a press adds to the field. */
export function SearchStart({
  recent,
  onSearch,
  onClear,
  onTip,
}: {
  recent: string[];
  onSearch: (q: string) => void;
  onClear: () => void;
  onTip: (insert: string) => void;
}) {
  return (
    <div className="vq-search-start">
      <h2>{T.startTitle}</h2>
      <p>{T.startText}</p>
      <p className="vq-search-tags">
        {T.formats.map((f) => (
          <span key={f} className="vq-tag">
            {f}
          </span>
        ))}
      </p>
      {recent.length > 0 && (
        <div>
          <h3>
            {T.recent}{" "}
            <button type="button" className="link" onClick={onClear}>
              {T.clear}
            </button>
          </h3>
          <ul className="vq-search-recent">
            {recent.map((r) => (
              <li key={r}>
                <button type="button" className="link" onClick={() => onSearch(r)}>
                  {r}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
      <h3>{T.tips}</h3>
      <ul className="vq-search-tips">
        {operatorTips(env.now()).map(([insert, label]) => (
          <li key={label}>
            <button type="button" className="link" onClick={() => onTip(insert)}>
              <code>{insert}</code> {label}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
