// The direct path's browser reference: two pages of Debian's chromium (headless) exchange one
// file over an ordered, reliable RTCDataChannel on loopback, with the transfer's framing (a
// header, 16 KiB binary messages with sending paused at 1 MiB queued, a closing digest). The
// clock runs from the creation of the connection to the arrival of the last byte; the file is
// fetched by the sending page and checked by SHA-256 outside it. Prints one line:
//   RESULT ok <sha256> <seconds>
// or RESULT error <text>.
//
//   node direct_chromium.mjs NODE_MODULES FILE
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import path from "node:path";

const [modules, file] = process.argv.slice(2);
const { chromium } = createRequire(path.join(modules, "noop.js"))("playwright-core");

const size = statSync(file).size;
const server = createServer((req, res) => {
  if (req.url === "/source.bin") {
    res.writeHead(200, { "content-type": "application/octet-stream", "content-length": size });
    createReadStream(file).pipe(res);
  } else {
    res.writeHead(200, { "content-type": "text/html" });
    res.end("<!doctype html><title>direct path</title>");
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: [
    "--allow-loopback-in-peer-connection",
    "--disable-features=WebRtcHideLocalIpsWithMdns",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});

// Runs in each page: one peer connection, host candidates only, gathered before the
// description is handed over.
function peer() {
  const w = window;
  w.pc = new RTCPeerConnection({ iceServers: [] });
  w.gathered = () =>
    w.pc.iceGatheringState === "complete"
      ? Promise.resolve()
      : new Promise((r) => w.pc.addEventListener("icegatheringstatechange", () => w.pc.iceGatheringState === "complete" && r()));
}

try {
  const [sender, receiver] = [await browser.newPage(), await browser.newPage()];
  for (const page of [sender, receiver]) {
    await page.goto(origin);
    await page.evaluate(peer);
  }
  await sender.evaluate(async () => {
    window.source = new Uint8Array(await (await fetch("/source.bin")).arrayBuffer());
  });
  if ((await sender.evaluate(() => window.source.length)) !== size) throw new Error("the page did not get the whole file");

  // The receiver keeps every byte in order and notes when the last one arrived.
  const received = receiver.evaluate(
    () =>
      new Promise((resolve, reject) => {
        window.pc.addEventListener("datachannel", ({ channel }) => {
          channel.binaryType = "arraybuffer";
          let data = null;
          let at = 0;
          let last = 0;
          channel.addEventListener("message", ({ data: m }) => {
            if (typeof m !== "string") {
              if (!data || at + m.byteLength > data.length) return reject(new Error("data outside the header's size"));
              data.set(new Uint8Array(m), at);
              at += m.byteLength;
              if (at === data.length) last = performance.timeOrigin + performance.now();
              return;
            }
            const msg = JSON.parse(m);
            if (msg.type === "header") data = new Uint8Array(msg.size);
            else if (msg.type === "done") {
              if (at !== data.length) return reject(new Error(`${at} of ${data.length} bytes before done`));
              channel.send('{"type":"ok"}');
              window.received = data;
              resolve({ last, sha256: msg.sha256 });
            }
          });
        });
      }),
  );

  const began = Date.now();
  const offer = await sender.evaluate(async () => {
    const { pc } = window;
    const channel = pc.createDataChannel("qm-file", { ordered: true });
    channel.binaryType = "arraybuffer";
    window.channel = channel;
    await pc.setLocalDescription(await pc.createOffer());
    await window.gathered();
    return pc.localDescription.toJSON();
  });
  const answer = await receiver.evaluate(async (offer) => {
    const { pc } = window;
    await pc.setRemoteDescription(offer);
    await pc.setLocalDescription(await pc.createAnswer());
    await window.gathered();
    return pc.localDescription.toJSON();
  }, offer);
  const sent = await sender.evaluate(async (answer) => {
    const { pc, channel, source } = window;
    await pc.setRemoteDescription(answer);
    if (channel.readyState !== "open") await new Promise((r) => channel.addEventListener("open", r, { once: true }));
    const CHUNK = 16384;
    const HIGH_WATER = 1 << 20;
    channel.bufferedAmountLowThreshold = HIGH_WATER / 4;
    const ok = new Promise((r) => channel.addEventListener("message", ({ data }) => data === '{"type":"ok"}' && r()));
    channel.send(JSON.stringify({ type: "header", filename: "source.bin", size: source.length, progress: true }));
    for (let at = 0; at < source.length; at += CHUNK) {
      if (channel.bufferedAmount >= HIGH_WATER)
        await new Promise((r) => channel.addEventListener("bufferedamountlow", r, { once: true }));
      channel.send(source.subarray(at, at + CHUNK));
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", source));
    const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
    channel.send(JSON.stringify({ type: "done", sha256: hex }));
    await ok;
    return hex;
  }, answer);
  const { last, sha256 } = await received;
  const got = await receiver.evaluate(async () => {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", window.received));
    return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  });
  if (got !== sent || sha256 !== sent) throw new Error("the received file differs from the sent one");
  console.log(`RESULT ok ${got} ${((last - began) / 1000).toFixed(3)}`);
} catch (e) {
  console.log(`RESULT error ${e.message.split("\n")[0]}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
