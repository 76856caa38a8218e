import { useCallback, useSyncExternalStore } from "react";

/** A small observable store: state is replaced, never mutated; listeners run on change. */
export interface Store<S> {
  get(): S;
  set(next: Partial<S> | ((s: S) => Partial<S>)): void;
  replace(next: S): void;
  subscribe(fn: () => void): () => void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  const emit = () => listeners.forEach((fn) => fn());
  return {
    get: () => state,
    set(next) {
      const patch = typeof next === "function" ? next(state) : next;
      if (Object.keys(patch).length === 0) return;
      state = { ...state, ...patch };
      emit();
    },
    replace(next) {
      state = next;
      emit();
    },
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}

/**
 * The part of a store's state `select` picks, rendered again when it changes. The subscription
 * lives as long as the component and the store: a new selector each render reads the current state
 * without subscribing again.
 */
export function useStore<S extends object, T>(store: Store<S>, select: (s: S) => T): T {
  const subscribe = useCallback((fn: () => void) => store.subscribe(fn), [store]);
  return useSyncExternalStore(subscribe, () => select(store.get()));
}
