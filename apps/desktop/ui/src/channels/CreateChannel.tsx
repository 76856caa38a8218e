import { useState } from "react";
import { select } from "../store/workspace";
import type { Channel } from "../model/types";
import { errorText } from "../work/nav";
import { createChannelWith, inviteAll } from "./create";
import { CREATE as T } from "./texts";
import { PersonPicker } from "../people/PersonPicker";

export function CreateChannel({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState("");
  const [topic, setTopic] = useState("");
  const [isPrivate, setPrivate] = useState(false);
  const [people, setPeople] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [created, setCreated] = useState<Channel | null>(null);

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      if (created) {
        await inviteAll(created.id, [...people]);
      } else {
        const r = await createChannelWith(
          { name: name.trim(), topic: topic.trim() || null, kind: "text", is_private: isPrivate },
          [...people],
        );
        if (r.inviteError !== undefined) {
          setCreated(r.channel);
          setError(T.inviteFailed + errorText(r.inviteError));
          setBusy(false);
          return;
        }
        select(r.channel.id);
      }
      onClose();
    } catch (e) {
      setError((created ? T.inviteFailed : "") + errorText(e));
      setBusy(false);
    }
  };

  return (
    <div className="qm-modal" role="dialog" aria-label={T.title}>
      <h2>{T.title}</h2>
      <label>
        {T.name}
        <input
          placeholder={T.namePlaceholder}
          value={name}
          disabled={busy || !!created}
          onChange={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label>
        {T.topic}
        <input value={topic} disabled={busy || !!created} onChange={(e) => setTopic(e.currentTarget.value)} />
      </label>
      <label>
        <input
          type="checkbox"
          checked={isPrivate}
          disabled={busy || !!created}
          onChange={(e) => setPrivate(e.currentTarget.checked)}
        />
        {T.private}
      </label>
      <PersonPicker legend={T.people} chosen={people} onChange={setPeople} />
      {error && <p role="alert">{error}</p>}
      <footer>
        <button type="button" disabled={busy} onClick={onClose}>
          {created ? T.close : T.cancel}
        </button>
        <button type="button" className="primary" disabled={busy || !name.trim()} onClick={() => void submit()}>
          {busy ? T.creating : created ? T.retry : T.submit}
        </button>
      </footer>
    </div>
  );
}
