import { describe, expect, it } from "vitest";
import {
  columns,
  followedSpeaker,
  orderedTiles,
  pageAfterResize,
  paginate,
  shownShare,
  showViewBar,
  sizeChoices,
  sizeLabel,
  validSize,
  type PageSize,
} from "../../src/voice/grid";

const ten = ["me", "a", "b", "c", "d", "e", "f", "g", "h", "i"];

describe("the call grid", () => {
  it("orders by the user's order, then the rest in arrival order, ignoring repeats and absent people", () => {
    expect(orderedTiles(["me", "a", "b", "c"], ["c", "gone", "me", "c"])).toEqual(["c", "me", "a", "b"]);
    expect(orderedTiles(["me", "a"], undefined)).toEqual(["me", "a"]);
  });

  it.each([
    [{ oneToOne: true, people: 2, shares: 0 }, false],
    [{ oneToOne: true, people: 2, shares: 2 }, true],
    [{ oneToOne: true, people: 1, shares: 0 }, true],
    [{ oneToOne: false, people: 5, shares: 1 }, true],
  ])("the view bar for %o shows: %s", (v, shown) => {
    expect(showViewBar(v)).toBe(shown);
  });

  it("offers 발표, 4 and 9 without a share; the share alone, 1 and 4 with one; only the share one to one", () => {
    const labels = (share: boolean, one: boolean) => sizeChoices(share, one).map((s) => sizeLabel(s, share));
    expect(labels(false, false)).toEqual(["발표", "4명", "9명"]);
    expect(labels(true, false)).toEqual(["공유 화면만", "1명", "4명"]);
    expect(labels(true, true)).toEqual(["공유 화면만"]);
    // a size the choices no longer hold falls back to their default
    expect(validSize(9, true, false)).toBe("share");
    expect(validSize("share", false, false)).toBe(4);
    expect(validSize(1, true, false)).toBe(1);
  });

  it("shows the picked share while it lasts, else the first remote one, else the user's own", () => {
    expect(shownShare(["a", "b"], true, "me", "b")).toBe("b");
    expect(shownShare(["a"], true, "me", "b")).toBe("a");
    expect(shownShare([], true, "me", null)).toBe("me");
    expect(shownShare([], false, "me", "me")).toBeNull();
  });

  it("cuts pages of the size, none for the share alone, and picks 1, 2 or 3 columns", () => {
    expect(paginate(ten, 4).map((p) => p.length)).toEqual([4, 4, 2]);
    expect(paginate(ten, "share")).toEqual([]);
    expect([1, 2, 4, 5, 9].map(columns)).toEqual([1, 2, 2, 3, 3]);
  });

  it("follows the first remote speaker, never the user", () => {
    expect(followedSpeaker(["me", "f", "c"], ten, "me")).toBe("c");
    expect(followedSpeaker(["me"], ten, "me")).toBeNull();
  });

  const resize = (page: number, from: PageSize, to: PageSize, followed: string | null, cameras: string[] = []) =>
    pageAfterResize({ tiles: ten, page, from, to, me: "me", followed, cameraOn: (id) => cameras.includes(id) });

  it.each([
    ["4 to 9 keeps the page's first tile (e) in view", resize(1, 4, 9, null), 0],
    ["9 to 4 keeps the page's first tile (me) in view", resize(0, 9, 4, null), 0],
    ["4 to 9, last page (h)", resize(2, 4, 9, null), 0],
    ["1 to 4 from g", resize(7, 1, 4, null), 1],
    ["to 1 turns to the followed speaker", resize(0, 4, 1, "h"), 8],
    ["to 1 without one: a remote camera on the page in view", resize(1, 4, 1, null, ["f", "g"]), 6],
    ["to 1 without either: the first remote person", resize(1, 4, 1, null), 1],
    ["to the share alone", resize(1, 4, "share", "h"), 0],
  ])("%s", (_, page, expected) => {
    expect(page).toBe(expected);
  });
});
