import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { select, workspace } from "../store/workspace";
import type { Channel } from "../model/types";
import { errorText } from "../work/nav";
import { createChannelWith, inviteAll } from "./create";
import { CREATE as T } from "./texts";
import { VirtualList } from "../work/VirtualList";

const collator = new Intl.Collator("ko");

/** A person picker: check boxes named by display name. */
export function PersonPicker({
  chosen,
  onChange,
}: {
  chosen: ReadonlySet<string>;
  onChange: (s: Set<string>) => void;
}) {
  const members = useStore(workspace, (s) => s.members);
  const meId = useStore(workspace, (s) => s.me?.user.id);
  const people = useMemo(
    () =>
      Object.values(members)
        .filter((m) => !m.is_disabled && !m.user.is_bot && m.user.id !== meId)
        .sort((a, b) => collator.compare(a.user.display_name, b.user.display_name)),
    [members, meId],
  );
  return (
    <fieldset className="qm-picker">
      <legend>{T.people}</legend>
      <VirtualList
        items={people}
        rowHeight={28}
        height={240}
        keyOf={(m) => m.user.id}
        render={(m) => (
          <label>
            <input
              type="checkbox"
              aria-label={m.user.display_name}
              checked={chosen.has(m.user.id)}
              onChange={(e) => {
                const next = new Set(chosen);
                if (e.currentTarget.checked) next.add(m.user.id);
                else next.delete(m.user.id);
                onChange(next);
              }}
            />
            {m.user.display_name}
          </label>
        )}
      />
    </fieldset>
  );
}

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
      <PersonPicker chosen={people} onChange={setPeople} />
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
