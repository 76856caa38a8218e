// Ladders carried by messages: the walk down the rungs, how long it shows, and the result
// the server keeps for each player.
import { fetchLadderResult } from "../data/conversation";
import type { Message } from "../model/types";
import { LADDER_CARD } from "./texts";

export const LADDER_COLOURS = ["#fb604b", "#846dff", "#00ab93", "#f6a800", "#218bff"];
export const NEXT_PLAYER_MS = 1050;
export const SUSPENSE_MS = 780;
export const REDUCED_MOTION_MS = 1500;

/**
 * The columns a player passes, row by row, from his own column: a rung starting at the
 * current column moves him right, one starting at the column to its left moves him left;
 * the first such rung of a row counts.
 */
export function walk(rows: readonly (readonly number[])[], start: number): number[] {
  const path = [start];
  let col = start;
  for (const row of rows) {
    for (const left of row) {
      if (left === col) {
        col++;
        break;
      }
      if (left === col - 1) {
        col--;
        break;
      }
    }
    path.push(col);
  }
  return path;
}

/** How long a walk shows: entering, the rows, every crossing and the way to the bottom. */
export function walkMs(path: readonly number[], reducedMotion: boolean): number {
  if (reducedMotion) return REDUCED_MOTION_MS;
  let crossings = 0;
  for (let i = 1; i < path.length; i++) if (path[i] !== path[i - 1]) crossings++;
  return 260 + 1450 + 240 * crossings + 1000;
}

export const laneWidth = (players: number) => Math.max(60, 300 / Math.max(1, players));

export interface LadderResult {
  slot: number;
  prize: string;
}

export class LadderMismatch extends Error {
  constructor() {
    super(LADDER_CARD.mismatch);
  }
}

/** The result the server holds for a player; it must land where the walk ended. */
export async function ladderResult(
  m: Pick<Message, "id" | "channel_id">,
  player: number,
  walkedTo: number,
): Promise<LadderResult> {
  const answer = await fetchLadderResult(m, player);
  if (answer?.slot !== walkedTo) throw new LadderMismatch();
  return { slot: walkedTo, prize: answer.prize };
}

/** A point on the board: `col` in lanes, `row` in rung heights (0 the top, rows + 1 the bottom). */
export interface BoardPoint {
  col: number;
  row: number;
}

interface Leg {
  from: BoardPoint;
  to: BoardPoint;
  ms: number;
}

const ENTER_MS = 260;
const ROWS_MS = 1450;
const CROSS_MS = 240;
const BOTTOM_MS = 1000;

/** The legs of a walk with their durations: entering, down to each rung, across it, to the bottom. */
function legs(path: readonly number[]): Leg[] {
  const rows = path.length - 1;
  const start = { col: path[0] ?? 0, row: 0 };
  const out: Leg[] = [{ from: start, to: start, ms: ENTER_MS }];
  let at = start;
  const go = (to: BoardPoint, ms: number) => {
    out.push({ from: at, to, ms });
    at = to;
  };
  for (let r = 0; r < rows; r++) {
    go({ col: at.col, row: r + 1 }, ROWS_MS / rows);
    if (path[r + 1] !== at.col) go({ col: path[r + 1]!, row: r + 1 }, CROSS_MS);
  }
  go({ col: at.col, row: rows + 1 }, BOTTOM_MS + (rows === 0 ? ROWS_MS : 0));
  return out;
}

/** Slow at both ends of a step. */
const smooth = (t: number) => t * t * (3 - 2 * t);

/**
 * The line a walker has drawn `elapsed` ms into its walk: the corners passed and where it is
 * now, each step smoothed; the whole path once the walk's time is over.
 */
export function walkedLine(path: readonly number[], elapsed: number): BoardPoint[] {
  const all = legs(path);
  const line = [all[0]!.from];
  let left = Math.max(0, elapsed);
  for (const leg of all) {
    if (left >= leg.ms) {
      if (leg.to !== leg.from) line.push(leg.to);
      left -= leg.ms;
      continue;
    }
    const t = smooth(left / leg.ms);
    if (leg.to !== leg.from)
      line.push({
        col: leg.from.col + (leg.to.col - leg.from.col) * t,
        row: leg.from.row + (leg.to.row - leg.from.row) * t,
      });
    break;
  }
  return line;
}
