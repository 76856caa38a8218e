import { useEffect, useRef, useState } from "react";
import { Check } from "../../ui/Field";
import { Dialog } from "../../ui/Dialog";
import { detectReceipt, sameBox, sampleHeight, type Box } from "./detect";
import type { Receipts } from "./machine";
import type { PhotoSource } from "./photo";
import { sampleFrame } from "./photo";
import { useReceiptState } from "./hooks";
import { C } from "./texts";

const SAMPLE_MS = 160;
const STILL = 6;
const RELEASE = 4;

/** Captures receipts from the camera, automatically once a receipt lies still. */
export function CameraDialog({ list, onClose }: { list: Receipts<PhotoSource>; onClose: () => void }) {
  const state = useReceiptState(list);
  const video = useRef<HTMLVideoElement>(null);
  const sampler = useRef<HTMLCanvasElement | null>(null);
  const [failed, setFailed] = useState(false);
  const [auto, setAuto] = useState(true);
  const [box, setBox] = useState<Box | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [flash, setFlash] = useState(false);
  const track = useRef({ still: 0, last: null as Box | null, release: 0, waiting: false, busy: false });

  useEffect(() => {
    let stream: MediaStream | null = null;
    let stopped = false;
    if (!("mediaDevices" in navigator)) {
      setFailed(true);
      return;
    }
    navigator.mediaDevices
      .getUserMedia({
        video: { facingMode: { ideal: "environment" }, width: { ideal: 2400 }, height: { ideal: 1800 } },
      })
      .then((s) => {
        if (stopped) {
          s.getTracks().forEach((t) => t.stop());
          return;
        }
        stream = s;
        if (video.current) {
          video.current.srcObject = s;
          void video.current.play().catch(() => {});
        }
      })
      .catch(() => setFailed(true));
    return () => {
      stopped = true;
      stream?.getTracks().forEach((t) => t.stop());
    };
  }, []);

  const capture = async () => {
    const t = track.current;
    const v = video.current;
    if (!v || t.busy || t.waiting || state.importing) return;
    t.waiting = true;
    t.release = 0;
    setWaiting(true);
    setFlash(true);
    setTimeout(() => setFlash(false), 150);
    const before = list.get().items.length;
    t.busy = true;
    try {
      await list.add([v]);
    } finally {
      t.busy = false;
    }
    if (list.get().items.length > before) if ("vibrate" in navigator) navigator.vibrate(60);
  };

  useEffect(() => {
    const timer = setInterval(() => {
      const v = video.current;
      if (document.hidden || !v || v.paused || v.readyState < 2 || !v.videoWidth) return;
      sampler.current ??= document.createElement("canvas");
      const h = sampleHeight(v.videoWidth, v.videoHeight);
      const found = detectReceipt(sampleFrame(v, sampler.current, h), 128, h);
      setBox(found);
      const t = track.current;
      if (t.waiting) {
        // a capture waits until the receipt is taken away (or a few samples without auto capture)
        t.release = auto ? (found ? 0 : t.release + 1) : t.release + 1;
        if (t.release >= RELEASE) {
          t.waiting = false;
          setWaiting(false);
        }
        return;
      }
      if (!auto) return;
      t.still = found && (t.still === 0 || sameBox(found, t.last)) ? t.still + 1 : found ? 1 : 0;
      t.last = found;
      if (t.still >= STILL) {
        t.still = 0;
        void capture();
      }
    }, SAMPLE_MS);
    return () => clearInterval(timer);
  });

  const status = waiting && auto ? C.remove : auto ? (box ? C.hold : C.place) : C.press;
  const last = state.items[state.items.length - 1];
  return (
    <Dialog form title={C.title} onClose={() => !state.importing && onClose()}>
      {failed ? (
        <p className="qw-error">{C.noCamera}</p>
      ) : (
        <div className={`qw-stage${flash ? " qw-flash" : ""}`}>
          <video ref={video} muted playsInline aria-label={C.title} />
          {box && (
            <div
              className="qw-box"
              style={{
                left: `${box.left * 100}%`,
                top: `${box.top * 100}%`,
                width: `${(box.right - box.left) * 100}%`,
                height: `${(box.bottom - box.top) * 100}%`,
              }}
            />
          )}
        </div>
      )}
      <Check label={C.auto} checked={auto} onChange={setAuto} />
      <p role="status" data-testid="camera-status">
        {status}
      </p>
      <p className="qw-hint">
        {last ? C.last + " · " : ""}
        {state.error ?? (state.importing ? C.saving : (state.notice ?? C.idle))}
      </p>
      <div className="vq-dialog-actions">
        <button type="button" className="secondary" disabled={failed} onClick={() => void capture()}>
          {C.shoot}
        </button>
        <button type="button" onClick={() => !state.importing && onClose()}>
          {C.done(state.items.length)}
        </button>
      </div>
    </Dialog>
  );
}
