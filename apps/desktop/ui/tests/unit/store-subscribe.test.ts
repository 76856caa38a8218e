import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { createStore, useStore, type Store } from "../../src/store/store";

// React renders into a bare container here: the components under test draw nothing, so the
// renderer needs only the few host objects it touches while committing an empty tree.
const host = globalThis as unknown as Record<string, unknown>;
const saved = { window: host.window, document: host.document, act: host.IS_REACT_ACT_ENVIRONMENT };

function bareContainer(): Element {
  const noop = () => undefined;
  const doc = {
    nodeType: 9,
    defaultView: null,
    activeElement: null,
    addEventListener: noop,
    removeEventListener: noop,
  };
  host.document = doc;
  // no frames here: the renderer's search for a focused frame ends at once
  host.window = { HTMLIFrameElement: function NoFrame() {} };
  return {
    nodeType: 1,
    nodeName: "DIV",
    tagName: "DIV",
    ownerDocument: doc,
    addEventListener: noop,
    removeEventListener: noop,
  } as unknown as Element;
}

/** The store's subscribe calls, and the listeners subscribed and not yet released. */
function watch<S extends object>(store: Store<S>) {
  const original = store.subscribe.bind(store);
  const live = new Set<() => void>();
  const subscribe = vi.spyOn(store, "subscribe").mockImplementation((fn) => {
    live.add(fn);
    const off = original(fn);
    return () => {
      live.delete(fn);
      off();
    };
  });
  return { subscribe, live };
}

describe("useStore subscriptions", () => {
  let root: Root;
  beforeEach(() => {
    host.IS_REACT_ACT_ENVIRONMENT = true;
    root = createRoot(bareContainer());
  });
  afterEach(() => {
    act(() => root.unmount());
    Object.assign(host, { window: saved.window, document: saved.document, IS_REACT_ACT_ENVIRONMENT: saved.act });
  });

  it("subscribes once across re-renders, follows changes and releases on unmount", () => {
    const store = createStore({ n: 1, other: 0 });
    const { subscribe, live } = watch(store);
    const seen: number[] = [];
    function Probe({ factor }: { factor: number }) {
      seen.push(useStore(store, (s) => s.n * factor));
      return null;
    }
    act(() => root.render(createElement(Probe, { factor: 1 })));
    act(() => root.render(createElement(Probe, { factor: 2 })));
    act(() => root.render(createElement(Probe, { factor: 3 })));
    expect(subscribe).toHaveBeenCalledTimes(1);
    // the newest selector reads a change made after the re-renders
    act(() => store.set({ n: 5 }));
    expect(seen.at(-1)).toBe(15);
    expect([subscribe.mock.calls.length, live.size]).toEqual([1, 1]);
    act(() => root.render(null));
    expect(live.size).toBe(0);
  });

  it("moves its subscription when the component is given another store", () => {
    const a = createStore({ n: 1 });
    const b = createStore({ n: 2 });
    const [wa, wb] = [watch(a), watch(b)];
    const seen: number[] = [];
    function Probe({ store }: { store: Store<{ n: number }> }) {
      seen.push(useStore(store, (s) => s.n));
      return null;
    }
    act(() => root.render(createElement(Probe, { store: a })));
    act(() => root.render(createElement(Probe, { store: b })));
    expect([wa.live.size, wb.live.size, wb.subscribe.mock.calls.length]).toEqual([0, 1, 1]);
    act(() => b.set({ n: 9 }));
    expect(seen.at(-1)).toBe(9);
  });
});
