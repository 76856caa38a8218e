// Speech segments as 16-bit mono PCM WAV files at 16 kHz.

export const RATE = 16_000;
const HEADER = 44;

/** A RIFF/WAVE file of the samples, clamped to −1..1. */
export function encodeWav(samples: Float32Array): Uint8Array {
  const dataSize = samples.length * 2;
  const out = new Uint8Array(HEADER + dataSize);
  const v = new DataView(out.buffer);
  const ascii = (at: number, s: string) => {
    for (let i = 0; i < s.length; i++) out[at + i] = s.charCodeAt(i);
  };
  ascii(0, "RIFF");
  v.setUint32(4, 36 + dataSize, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true); // PCM
  v.setUint16(22, 1, true); // mono
  v.setUint32(24, RATE, true);
  v.setUint32(28, RATE * 2, true);
  v.setUint16(32, 2, true);
  v.setUint16(34, 16, true);
  ascii(36, "data");
  v.setUint32(40, dataSize, true);
  samples.forEach((s, i) => {
    const c = Number.isNaN(s) ? 0 : Math.max(-1, Math.min(1, s));
    v.setInt16(HEADER + i * 2, Math.round(c < 0 ? c * 32768 : c * 32767), true);
  });
  return out;
}
