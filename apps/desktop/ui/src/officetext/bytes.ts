// Little-endian reads over a stream of a compound document. Every read is bounds-checked:
// a truncated or malformed file fails with an error instead of yielding garbage.

export class FormatError extends Error {}

export class Reader {
  private readonly view: DataView;
  constructor(readonly bytes: Uint8Array) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  }
  private check(at: number, size: number): void {
    if (at < 0 || at + size > this.bytes.length) throw new FormatError(`read past the end at ${at}`);
  }
  u16(at: number): number {
    this.check(at, 2);
    return this.view.getUint16(at, true);
  }
  u32(at: number): number {
    this.check(at, 4);
    return this.view.getUint32(at, true);
  }
  slice(at: number, size: number): Uint8Array {
    this.check(at, size);
    return this.bytes.subarray(at, at + size);
  }
}

const utf16 = new TextDecoder("utf-16le");
const cp1252 = new TextDecoder("windows-1252");

export const decodeUtf16 = (b: Uint8Array) => utf16.decode(b);
export const decodeCp1252 = (b: Uint8Array) => cp1252.decode(b);

export function asBytes(content: number[] | Uint8Array): Uint8Array {
  return content instanceof Uint8Array ? content : Uint8Array.from(content);
}
