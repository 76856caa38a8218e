/** A `localStorage` stand-in for tests: the Storage calls the page uses, held in a map. */
export class MemoryStorage {
  private m: Map<string, string>;
  constructor(init: Record<string, string> = {}) {
    this.m = new Map(Object.entries(init));
  }
  getItem(k: string) {
    return this.m.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.m.set(k, v);
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
  clear() {
    this.m.clear();
  }
  /** Everything stored, as an object. */
  all(): Record<string, string> {
    return Object.fromEntries(this.m);
  }
}
