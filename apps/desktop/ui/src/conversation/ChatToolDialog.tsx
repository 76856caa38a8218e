// The composer's poll and ladder dialog: one tab per tool, checked before it is posted.
import { useState } from "react";
import { errorText } from "../contract/errors";
import type { Channel } from "../model/types";
import { env, loadMembers, workspace } from "../store/workspace";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import type { Room } from "./compose";
import { participants } from "./members";
import { MAX_ROWS, MIN_ROWS, ladderTool, playerNames, pollTool, postTool, type Tool } from "./chatTools";
import { PASS, TOOL } from "./texts";
import { Icon } from "../ui/icons";

type Tab = "poll" | "ladder";

const without = <T,>(list: T[], i: number) => list.filter((_, j) => j !== i);

async function memberNames(channel: Channel): Promise<string[] | { error: string }> {
  if (channel.kind !== "dm") await loadMembers(channel.id);
  const s = workspace.get();
  const ids = participants(channel, s.channelMembers[channel.id], s.me?.user.id ?? null);
  return playerNames(ids.flatMap((id) => (s.members[id] ? [s.members[id]] : [])));
}

export function ChatToolDialog({ channel, room, onClose }: { channel: Channel; room: Room; onClose: () => void }) {
  const [tab, setTab] = useState<Tab>("poll");
  const [title, setTitle] = useState("");
  const [options, setOptions] = useState(["", ""]);
  const [multiple, setMultiple] = useState(false);
  const [anonymous, setAnonymous] = useState(true);
  const [deadline, setDeadline] = useState("");
  const [ladderTitle, setLadderTitle] = useState("");
  const [players, setPlayers] = useState(["", ""]);
  const [prizes, setPrizes] = useState(["", ""]);
  const [error, setError] = useState<string | null>(null);
  const [posting, setPosting] = useState(false);

  const post = () => {
    const tool: Tool | { error: string } =
      tab === "poll"
        ? pollTool({ title, options, multiple, anonymous, deadline }, env.now())
        : ladderTool({ title: ladderTitle, players, prizes });
    if ("error" in tool) {
      setError(tool.error);
      return;
    }
    setError(null);
    setPosting(true);
    postTool(room, tool).then(onClose, (e: unknown) => {
      setPosting(false);
      setError(errorText(e));
    });
  };
  const fillPlayers = () =>
    void memberNames(channel).then(
      (names) => {
        if (!Array.isArray(names)) {
          setError(names.error);
          return;
        }
        setError(null);
        setPlayers(names);
        // results stay with their row
        setPrizes(names.map((_, i) => prizes[i] ?? ""));
      },
      (e: unknown) => setError(errorText(e)),
    );
  return (
    <Dialog title={TOOL.button} onClose={onClose}>
      <h2>{TOOL.button}</h2>
      <div role="tablist">
        {(["poll", "ladder"] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} onClick={() => setTab(t)}>
            {TOOL[t]}
          </button>
        ))}
      </div>
      {tab === "poll" ? (
        <div role="tabpanel" aria-label={TOOL.poll} className="vq-tool-form">
          <label>
            {TOOL.pollTitle}
            <input
              value={title}
              maxLength={100}
              placeholder={TOOL.pollTitleHint}
              onChange={(e) => setTitle(e.target.value)}
            />
          </label>
          <fieldset>
            <legend>
              {TOOL.options} {TOOL.count(options.length, MAX_ROWS)}
            </legend>
            {options.map((o, i) => (
              <div key={i} className="vq-tool-row">
                <input
                  value={o}
                  maxLength={60}
                  placeholder={TOOL.option(i + 1)}
                  aria-label={TOOL.option(i + 1)}
                  onChange={(e) => setOptions(options.map((x, j) => (j === i ? e.target.value : x)))}
                />
                <button
                  type="button"
                  aria-label={`${TOOL.option(i + 1)} ${TOOL.remove}`}
                  disabled={options.length <= MIN_ROWS}
                  onClick={() => setOptions(without(options, i))}
                >
                  ×
                </button>
              </div>
            ))}
            {options.length < MAX_ROWS && (
              <button type="button" onClick={() => setOptions([...options, ""])}>
                {TOOL.addOption}
              </button>
            )}
          </fieldset>
          <label>
            <input type="checkbox" checked={multiple} onChange={(e) => setMultiple(e.target.checked)} />
            {TOOL.multiple}
          </label>
          <label>
            <input type="checkbox" checked={anonymous} onChange={(e) => setAnonymous(e.target.checked)} />
            {TOOL.anonymous}
          </label>
          <label>
            {TOOL.deadline} <span className="vq-hint">{TOOL.optional}</span>
            <input type="datetime-local" value={deadline} onChange={(e) => setDeadline(e.target.value)} />
          </label>
        </div>
      ) : (
        <div role="tabpanel" aria-label={TOOL.ladder} className="vq-tool-form">
          <label>
            {TOOL.ladderTitle}
            <input
              value={ladderTitle}
              maxLength={100}
              placeholder={TOOL.ladderTitleHint}
              onChange={(e) => setLadderTitle(e.target.value)}
            />
          </label>
          <fieldset>
            <legend>
              {TOOL.players} {TOOL.count(players.length, MAX_ROWS)}
            </legend>
            {players.map((player, i) => (
              <div key={i} className="vq-tool-row">
                <input
                  value={player}
                  maxLength={32}
                  placeholder={TOOL.name}
                  aria-label={`${TOOL.name} ${i + 1}`}
                  onChange={(e) => setPlayers(players.map((x, j) => (j === i ? e.target.value : x)))}
                />
                <input
                  value={prizes[i] ?? ""}
                  maxLength={40}
                  placeholder={i === 0 ? TOOL.firstPrizeHint : PASS}
                  aria-label={`${TOOL.result} ${i + 1}`}
                  onChange={(e) => setPrizes(players.map((_, j) => (j === i ? e.target.value : (prizes[j] ?? ""))))}
                />
                <button
                  type="button"
                  aria-label={`${TOOL.name} ${i + 1} ${TOOL.remove}`}
                  disabled={players.length <= MIN_ROWS}
                  onClick={() => {
                    setPlayers(without(players, i));
                    setPrizes(without(prizes, i));
                  }}
                >
                  ×
                </button>
              </div>
            ))}
            {players.length < MAX_ROWS && (
              <button type="button" onClick={() => setPlayers([...players, ""])}>
                {TOOL.addPlayer}
              </button>
            )}
          </fieldset>
          <button type="button" onClick={fillPlayers}>
            {TOOL.loadMembers}
          </button>
          <p className="vq-hint">{TOOL.ladderHint}</p>
        </div>
      )}
      <ErrorLine text={error} />
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" onClick={onClose}>
          {TOOL.cancel}
        </button>
        <button type="button" className="primary" disabled={posting} onClick={post}>
          {posting ? TOOL.posting : tab === "poll" ? TOOL.postPoll : TOOL.postLadder}
        </button>
      </div>
    </Dialog>
  );
}

/** The composer's button that opens the dialog for the room it posts to. */
export function ChatToolButton({ channel, room }: { channel: Channel; room: Room }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className="vq-chat-tools"
        aria-label={TOOL.button}
        title={TOOL.button}
        onClick={() => setOpen(true)}
      >
        <Icon name="poll" />
      </button>
      {open && <ChatToolDialog channel={channel} room={room} onClose={() => setOpen(false)} />}
    </>
  );
}
