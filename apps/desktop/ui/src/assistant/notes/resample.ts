// Brings microphone blocks to 16 kHz by averaging, carrying what is left over to the next block.
import { RATE } from "./wav";

export class Resampler {
  private carry = new Float32Array(0);
  private readonly ratio: number;

  constructor(inputRate: number) {
    if (!(inputRate > 0)) throw new RangeError(`unsupported input rate ${inputRate}`);
    this.ratio = inputRate / RATE;
  }

  /** The 16 kHz samples that the block completes. */
  push(block: Float32Array): Float32Array {
    const input = new Float32Array(this.carry.length + block.length);
    input.set(this.carry);
    input.set(block, this.carry.length);
    const out: number[] = [];
    let r = 0;
    for (;;) {
      const start = Math.floor(r * this.ratio);
      const end = Math.max(start + 1, Math.floor((r + 1) * this.ratio));
      if (end > input.length) break;
      let sum = 0;
      for (let i = start; i < end; i++) sum += input[i]!;
      out.push(sum / (end - start));
      r++;
    }
    this.carry = input.slice(Math.floor(r * this.ratio));
    return Float32Array.from(out);
  }
}
