import { useEffect, useRef, useState } from "react";
import { errorText } from "../contract/errors";
import type { Message } from "../model/types";
import { Dialog } from "../ui/Dialog";
import { ErrorLine } from "../ui/ErrorLine";
import {
  LADDER_COLOURS,
  NEXT_PLAYER_MS,
  SUSPENSE_MS,
  ladderResult,
  laneWidth,
  walk,
  walkMs,
  walkedLine,
  type BoardPoint,
  type LadderResult,
} from "./ladder";
import type { Ladder } from "./poll";
import { LADDER_CARD } from "./texts";

const ROW_H = 22;

/** A walker's line, in the player's colour, through board points. */
function WalkLine({ player, points, x }: { player: number; points: BoardPoint[]; x: (col: number) => number }) {
  const end = points[points.length - 1]!;
  const colour = LADDER_COLOURS[player % LADDER_COLOURS.length];
  return (
    <g data-player={player}>
      <polyline
        fill="none"
        strokeWidth={3}
        stroke={colour}
        points={points.map((p) => `${x(p.col)},${p.row * ROW_H}`).join(" ")}
      />
      <circle cx={x(end.col)} cy={end.row * ROW_H} r={5} fill={colour} />
    </g>
  );
}

/** The walker on its way down, redrawn every frame from the time its walk began. */
function Walking({ walker, x }: { walker: Walker; x: (col: number) => number }) {
  const [elapsed, setElapsed] = useState(0);
  useEffect(() => {
    let frame = 0;
    const tick = () => {
      setElapsed(performance.now() - walker.since);
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [walker.since]);
  return <WalkLine player={walker.player} points={walkedLine(walker.cols, elapsed)} x={x} />;
}

interface Walker {
  player: number;
  cols: number[];
  /** When the walk began, on the page's clock. */
  since: number;
}

function Board({ ladder, done, walker }: { ladder: Ladder; done: number[]; walker: Walker | null }) {
  const n = ladder.players.length;
  const w = laneWidth(n);
  const height = (ladder.rows.length + 1) * ROW_H;
  const x = (col: number) => col * w + w / 2;
  return (
    <svg className="vq-ladder-board" width={n * w} height={height} aria-hidden="true">
      {ladder.players.map((_, col) => (
        <line key={col} x1={x(col)} x2={x(col)} y1={0} y2={height} stroke="currentColor" />
      ))}
      {ladder.rows.map((row, r) =>
        row.map((left) => (
          <line
            key={`${r}:${left}`}
            x1={x(left)}
            x2={x(left + 1)}
            y1={(r + 1) * ROW_H}
            y2={(r + 1) * ROW_H}
            stroke="currentColor"
          />
        )),
      )}
      {done.map((player) => (
        <WalkLine key={player} player={player} points={walkedLine(walk(ladder.rows, player), Infinity)} x={x} />
      ))}
      {walker && <Walking key={walker.player} walker={walker} x={x} />}
    </svg>
  );
}

type Phase = "walking" | "suspense" | "arrived";

/** The game: press a name to walk it down, or let every remaining player walk in turn. */
function LadderGame({ message, ladder, onClose }: { message: Message; ladder: Ladder; onClose: () => void }) {
  const players = ladder.players;
  const [results, setResults] = useState<Map<number, LadderResult>>(new Map());
  const [current, setCurrent] = useState<{ player: number; phase: Phase } | null>(null);
  // the walk being drawn; without motion the finished line shows at once
  const [walker, setWalker] = useState<Walker | null>(null);
  const [queue, setQueueState] = useState<number[]>([]);
  const queueRef = useRef<number[]>([]);
  const setQueue = (q: number[]) => {
    queueRef.current = q;
    setQueueState(q);
  };
  const [last, setLast] = useState<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
      timers.current.forEach(clearTimeout);
    },
    [],
  );
  const later = (ms: number, fn: () => void) => timers.current.push(setTimeout(() => live.current && fn(), ms));
  const reduced = typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

  const start = (player: number) => {
    setError(null);
    const cols = walk(ladder.rows, player);
    const ms = walkMs(cols, reduced);
    setCurrent({ player, phase: "walking" });
    setWalker(reduced ? null : { player, cols, since: performance.now() });
    later(Math.max(0, ms - SUSPENSE_MS), () => setCurrent({ player, phase: "suspense" }));
    later(ms, () => {
      ladderResult(message, player, cols[cols.length - 1]!).then(
        (r) => {
          if (!live.current) return;
          setResults((m) => new Map(m).set(player, r));
          setCurrent({ player, phase: "arrived" });
          setLast(player);
          later(NEXT_PLAYER_MS, () => {
            const [next, ...rest] = queueRef.current;
            setQueue(rest);
            if (next === undefined) setCurrent(null);
            else start(next);
          });
        },
        (e: unknown) => {
          if (!live.current) return;
          setCurrent(null);
          setQueue([]);
          setError(errorText(e));
        },
      );
    });
  };

  const walking = current !== null && current.phase !== "arrived";
  const remaining = players.map((_, i) => i).filter((i) => !results.has(i));
  const runAll = () => {
    if (queue.length > 0) {
      setQueue([]);
      return;
    }
    const order = remaining.length > 0 ? remaining : players.map((_, i) => i);
    if (remaining.length === 0) {
      setResults(new Map());
      setLast(null);
    }
    const [first, ...rest] = order;
    if (first === undefined) return;
    setQueue(rest);
    start(first);
  };
  const name = current ? players[current.player]! : "";
  const shownResult = last !== null ? results.get(last) : undefined;
  const status =
    current?.phase === "walking"
      ? LADDER_CARD.walking(name)
      : current?.phase === "suspense"
        ? LADDER_CARD.suspense(name)
        : last !== null && shownResult
          ? `${players[last]!} → ${shownResult.prize}`
          : LADDER_CARD.hidden;
  const allLabel =
    queue.length > 0
      ? LADDER_CARD.stopAfter
      : walking
        ? LADDER_CARD.going
        : current?.phase === "arrived"
          ? LADDER_CARD.arrived
          : results.size === 0
            ? LADDER_CARD.everyone
            : remaining.length > 0
              ? LADDER_CARD.theRest
              : LADDER_CARD.replay;
  const moving = walking && walker?.player === current.player ? walker : null;
  const done = [...results.keys()].filter((p) => p !== moving?.player);
  if (current && !moving && !done.includes(current.player)) done.push(current.player);
  const prizeAt = new Map([...results.values()].map((r) => [r.slot, r.prize]));
  const title = ladder.title || LADDER_CARD.title;
  return (
    <Dialog title={title} onClose={onClose}>
      <h2>{title}</h2>
      <p className="vq-hint">{LADDER_CARD.pickHint}</p>
      <p className="vq-hint">
        {results.size} / {players.length}
      </p>
      <div className="vq-ladder" style={{ width: players.length * laneWidth(players.length) }}>
        <div className="vq-ladder-row">
          {players.map((p, i) => (
            <button
              key={i}
              type="button"
              className="secondary"
              disabled={walking || queue.length > 0}
              style={{ width: laneWidth(players.length) }}
              onClick={() => start(i)}
            >
              {p}
            </button>
          ))}
        </div>
        <Board ladder={ladder} done={done} walker={moving} />
        <div className="vq-ladder-row">
          {players.map((_, col) => (
            <span key={col} style={{ width: laneWidth(players.length) }}>
              {prizeAt.get(col) ?? "?"}
            </span>
          ))}
        </div>
      </div>
      <p role="status">{status}</p>
      <button type="button" disabled={queue.length === 0 && current !== null} onClick={runAll}>
        {allLabel}
      </button>
      <ErrorLine text={error} />
      {results.size > 0 && (
        <ul className="vq-ladder-results">
          {[...results].map(([p, r]) => (
            <li key={p}>
              {players[p]} → {r.prize}
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}

/** A ladder in a message: its players and the way into the game. */
export function LadderCard({ message, ladder }: { message: Message; ladder: Ladder }) {
  const [open, setOpen] = useState(false);
  return (
    <section className="vq-ladder-card" data-testid="ladder">
      <p className="vq-tag">{LADDER_CARD.tag(ladder.players.length)}</p>
      <b>{ladder.title || LADDER_CARD.title}</b>
      <p className="vq-hint">{ladder.players.join(" · ")}</p>
      <button type="button" className="secondary" onClick={() => setOpen(true)}>
        {LADDER_CARD.play}
      </button>
      {open && <LadderGame message={message} ladder={ladder} onClose={() => setOpen(false)} />}
    </section>
  );
}
