// The receipt list of an expense document: adding photos (one addition at a time, identical
// photos once), reading each amount in turn by the server's AI or the device engine, and the
// totals. The page's facilities come in through `ReceiptDeps`, so the rules run under test.
import { validAmount } from "./amount";
import { receiptTotals } from "./total";
import { RECEIPT_TEXT } from "./texts";

export interface Photo {
  bytes: Uint8Array;
  width: number;
  height: number;
  /** 512-byte fingerprint */
  layout: Uint8Array;
}

export type ReceiptStatus = "pending" | "ai" | "read" | "unknown" | "unavailable" | "manual";

export interface ReceiptItem {
  id: string;
  photo: Photo;
  layout: Uint8Array;
  ai: boolean;
  description: string;
  note: string;
  amount: string;
  status: ReceiptStatus;
  distinctFrom?: string[];
}

export interface Engine {
  read(photo: Photo): Promise<string | null>;
  terminate(): void;
}

export interface ReceiptDeps<Source> {
  normalise(source: Source, rotate?: boolean): Promise<Photo>;
  /** the server's AI; resolves with its answer */
  ai(photo: Photo): Promise<unknown>;
  engine(): Engine;
  newId(): string;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface ReceiptState {
  items: ReceiptItem[];
  importing: boolean;
  error: string | null;
  notice: string | null;
  /** the user's AI switch */
  choice: boolean;
}

export const MAX_RECEIPTS = 50;
export const AI_WAIT_MS = 32_000;
export const ENGINE_WAIT_MS = 30_000;

export { RECEIPT_TEXT };

const samePhoto = (a: Photo, b: Photo) =>
  a.width === b.width &&
  a.height === b.height &&
  a.bytes.length === b.bytes.length &&
  a.bytes.every((v, i) => v === b.bytes[i]);

export class Receipts<Source> {
  private state: ReceiptState;
  private listeners = new Set<() => void>();
  private engine: Engine | null = null;
  private reading: string | null = null;
  private closed = false;

  constructor(
    private readonly deps: ReceiptDeps<Source>,
    /** AI allowed by the approval configuration */
    readonly available: boolean,
  ) {
    this.state = { items: [], importing: false, error: null, notice: null, choice: available };
  }

  get(): ReceiptState {
    return this.state;
  }
  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }
  private set(patch: Partial<ReceiptState>): void {
    this.state = { ...this.state, ...patch };
    this.listeners.forEach((fn) => fn());
  }

  /** AI in effect: allowed and switched on. */
  get ai(): boolean {
    return this.available && this.state.choice;
  }

  totals() {
    return receiptTotals(this.state.items);
  }

  chooseAI(on: boolean): void {
    this.set({ choice: on, items: on ? this.state.items : this.state.items.map((i) => ({ ...i, ai: false })) });
  }

  async add(sources: readonly Source[]): Promise<void> {
    if (this.state.importing) return;
    this.set({ error: null, notice: null });
    const room = MAX_RECEIPTS - this.state.items.length;
    if (room <= 0) {
      this.set({ error: RECEIPT_TEXT.tooMany });
      return;
    }
    this.set({ importing: true });
    try {
      const added: ReceiptItem[] = [];
      let duplicates = 0;
      let error: string | null = null;
      for (const src of sources) {
        let photo: Photo;
        try {
          photo = await this.deps.normalise(src);
        } catch {
          error = RECEIPT_TEXT.unreadable;
          continue;
        }
        if ([...this.state.items, ...added].some((i) => samePhoto(i.photo, photo))) {
          duplicates++;
          continue;
        }
        added.push({
          id: this.deps.newId(),
          photo,
          layout: photo.layout,
          ai: this.ai,
          description: "",
          note: "",
          amount: "",
          status: "pending",
        });
      }
      if (added.length > room) {
        this.set({ error: RECEIPT_TEXT.tooMany });
        return;
      }
      const items = [...this.state.items, ...added];
      const parts = [
        added.length > 0 ? RECEIPT_TEXT.added(added.length) : null,
        duplicates > 0 ? RECEIPT_TEXT.sameSkipped(duplicates) : null,
        RECEIPT_TEXT.total(items.length),
      ].filter((p): p is string => p !== null);
      this.set({ items, notice: parts.join(" · "), error });
      this.next();
    } catch (e) {
      this.set({ error: e instanceof Error && e.message ? e.message : RECEIPT_TEXT.failed });
    } finally {
      this.set({ importing: false });
    }
  }

  /** Changes an item's fields; without a patch the item is removed. */
  change(
    id: string,
    patch: Partial<Pick<ReceiptItem, "amount" | "description" | "note" | "distinctFrom">> | null,
  ): void {
    if (patch === null) {
      this.set({ items: this.state.items.filter((i) => i.id !== id) });
      this.next();
      return;
    }
    this.set({
      items: this.state.items.map((i) => {
        if (i.id !== id) return i;
        const next = { ...i, ...patch };
        if (patch.amount !== undefined) {
          next.amount = patch.amount.replace(/,/g, "").slice(0, 15);
          next.status = "manual";
        }
        return next;
      }),
    });
  }

  /** Marks an item as different from every earlier receipt. */
  distinct(id: string): void {
    const i = this.state.items.findIndex((x) => x.id === id);
    if (i < 0) return;
    this.change(id, { distinctFrom: this.state.items.slice(0, i).map((x) => x.id) });
  }

  async rotate(id: string): Promise<void> {
    const item = this.state.items.find((i) => i.id === id);
    if (!item) return;
    try {
      const photo = await this.deps.normalise(item.photo as unknown as Source, true);
      this.set({
        error: null,
        items: this.state.items.map((i) => {
          if (i.id !== id) return i;
          const typed = i.status === "manual";
          return {
            ...i,
            photo,
            layout: photo.layout,
            ai: this.ai,
            amount: typed ? i.amount : "",
            status: typed ? i.status : "pending",
          };
        }),
      });
      this.next();
    } catch {
      this.set({ error: RECEIPT_TEXT.rotateFailed });
    }
  }

  reset(): void {
    this.set({ items: [], error: null, notice: null });
    this.stopEngine();
  }

  close(): void {
    this.closed = true;
    this.stopEngine();
  }

  private stopEngine(): void {
    this.engine?.terminate();
    this.engine = null;
  }

  /** Settles an item once, only while it is pending and holds the same photo. */
  private settle(id: string, photo: Photo, patch: Pick<ReceiptItem, "status"> & Partial<ReceiptItem>): boolean {
    const item = this.state.items.find((i) => i.id === id);
    if (!item || item.status !== "pending" || item.photo !== photo) return false;
    this.set({ items: this.state.items.map((i) => (i.id === id ? { ...i, ...patch } : i)) });
    return true;
  }

  /** Starts reading the first pending item unless one is being read. */
  private next(): void {
    if (this.reading || this.closed) return;
    const item = this.state.items.find((i) => i.status === "pending");
    if (!item) {
      this.stopEngine();
      return;
    }
    this.reading = item.id;
    const done = () => {
      this.reading = null;
      this.next();
    };
    if (item.ai && this.ai) this.readByAI(item, done);
    else this.readOnDevice(item, done);
  }

  private readByAI(item: ReceiptItem, done: () => void): void {
    let over = false;
    const timer = this.deps.setTimer(() => {
      if (over) return;
      over = true;
      this.readOnDevice(item, done);
    }, AI_WAIT_MS);
    this.deps.ai(item.photo).then(
      (answer) => {
        if (over) return;
        over = true;
        this.deps.clearTimer(timer);
        const amount = (answer as { amount?: unknown } | null)?.amount;
        const text = typeof amount === "number" ? String(amount) : amount;
        this.settle(
          item.id,
          item.photo,
          typeof text === "string" && validAmount(text) ? { status: "ai", amount: text } : { status: "unknown" },
        );
        done();
      },
      () => {
        if (over) return;
        over = true;
        this.deps.clearTimer(timer);
        this.readOnDevice(item, done);
      },
    );
  }

  private readOnDevice(item: ReceiptItem, done: () => void): void {
    let over = false;
    const fail = () => {
      this.settle(item.id, item.photo, { status: "unavailable" });
      this.stopEngine();
      done();
    };
    const timer = this.deps.setTimer(() => {
      if (over) return;
      over = true;
      fail();
    }, ENGINE_WAIT_MS);
    let engine: Engine;
    try {
      engine = this.engine ??= this.deps.engine();
    } catch {
      over = true;
      this.deps.clearTimer(timer);
      fail();
      return;
    }
    engine.read(item.photo).then(
      (text) => {
        if (over) return;
        over = true;
        this.deps.clearTimer(timer);
        if (text === null) {
          fail();
          return;
        }
        this.settle(
          item.id,
          item.photo,
          text && validAmount(text) ? { status: "read", amount: text } : { status: "unknown" },
        );
        done();
      },
      () => {
        if (over) return;
        over = true;
        this.deps.clearTimer(timer);
        fail();
      },
    );
  }
}
