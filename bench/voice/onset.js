// The page's listener on one remote microphone: tells the page each time the sound starts
// (a block of 128 samples louder than the "on" level) and stops (quieter than the "off"
// level), so that the page can stamp the moment. The levels sit far apart, so that the
// decoder's comfort noise and the tone's own ripple never count as a switch.
const ON = 0.05; // root mean square, 0 to 1; the senders' tone is at about 0.28
const OFF = 0.01;

class Onset extends AudioWorkletProcessor {
  on = false;

  process(inputs) {
    const samples = inputs[0]?.[0];
    if (samples?.length) {
      let sum = 0;
      for (const s of samples) sum += s * s;
      const level = Math.sqrt(sum / samples.length);
      if (this.on ? level < OFF : level > ON) {
        this.on = !this.on;
        this.port.postMessage(this.on);
      }
    }
    return true;
  }
}

registerProcessor("onset", Onset);
