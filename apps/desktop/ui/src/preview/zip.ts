// How much a ZIP package expands to, read from its central directory without inflating it.

const EOCD = 0x06054b50;
const ENTRY = 0x02014b50;

/** The sum of the entries' uncompressed sizes, or null when the directory cannot be read or
 * uses the 64-bit form (whose sizes this does not follow). */
export function zipExpandedSize(bytes: Uint8Array): number | null {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  // the end record sits in the last 22 bytes plus a comment of at most 65,535
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65_535); i--) {
    if (v.getUint32(i, true) === EOCD) {
      end = i;
      break;
    }
  }
  if (end < 0) return null;
  const count = v.getUint16(end + 10, true);
  let at = v.getUint32(end + 16, true);
  if (count === 0xffff || at === 0xffffffff) return null;
  let total = 0;
  for (let n = 0; n < count; n++) {
    if (at + 46 > bytes.length || v.getUint32(at, true) !== ENTRY) return null;
    const size = v.getUint32(at + 24, true);
    if (size === 0xffffffff) return null;
    total += size;
    at += 46 + v.getUint16(at + 28, true) + v.getUint16(at + 30, true) + v.getUint16(at + 32, true);
  }
  return total;
}
