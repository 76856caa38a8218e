import { useEffect, useState } from "react";
import { createStore, useStore } from "../store/store";
import { Dialog } from "../ui/Dialog";
import type { DeviceKind } from "../model/media";
import { usesNativeMedia } from "./media";
import { nativeDevices, type DeviceChoice } from "./native";
import type { MediaPrefs } from "./prefs";
import { setMedia, voice } from "./store";
import { V } from "./texts";

/** Whether the media settings dialog is open. */
export const mediaSettings = createStore<{ open: boolean }>({ open: false });
export const openMediaSettings = () => mediaSettings.set({ open: true });

type Devices = Record<DeviceKind, DeviceChoice[]> | null;

async function listDevices(): Promise<Devices> {
  // the native engine opens its own devices, by the sound server's names
  if (usesNativeMedia()) return nativeDevices().catch(() => null);
  const md = (navigator as { mediaDevices?: MediaDevices }).mediaDevices;
  if (!md?.enumerateDevices) return null;
  const all = await md.enumerateDevices();
  const of = (kind: DeviceKind) => all.filter((d) => d.kind === kind && d.deviceId !== "");
  return { audioinput: of("audioinput"), audiooutput: of("audiooutput"), videoinput: of("videoinput") };
}

const canChooseOutput = () =>
  usesNativeMedia() || (typeof HTMLMediaElement !== "undefined" && "setSinkId" in HTMLMediaElement.prototype);

const CHECKS: [keyof MediaPrefs, string, string][] = [
  ["muteLargeRooms", V.muteLargeRooms, V.muteLargeRoomsHint],
  ["noiseSuppression", V.noiseSuppression, V.noiseSuppressionHint],
  ["echoCancellation", V.echoCancellation, V.echoCancellationHint],
  ["autoGainControl", V.autoGainControl, V.autoGainControlHint],
];

function DeviceSelect({ kind, label, list }: { kind: DeviceKind; label: string; list: DeviceChoice[] }) {
  const value = useStore(voice, (v) => v.prefs[kind]);
  return (
    <label>
      {label}
      <select value={value} aria-label={label} onChange={(e) => void setMedia({ [kind]: e.currentTarget.value })}>
        <option value="">{V.systemDefault}</option>
        {list.map((d, i) => (
          <option key={d.deviceId} value={d.deviceId}>
            {d.label || `${label} ${i + 1}`}
          </option>
        ))}
      </select>
    </label>
  );
}

/** Devices and capture settings, stored on this device and applied to a live room at once. */
export function MediaSettingsDialog() {
  const open = useStore(mediaSettings, (s) => s.open);
  const prefs = useStore(voice, (v) => v.prefs);
  const [devices, setDevices] = useState<Devices | "loading">("loading");
  useEffect(() => {
    if (!open) return;
    let live = true;
    listDevices()
      .then((d) => live && setDevices(d))
      .catch(() => live && setDevices(null));
    return () => {
      live = false;
    };
  }, [open]);
  if (!open) return null;
  const close = () => mediaSettings.set({ open: false });
  return (
    <Dialog title={V.settings} onClose={close} form>
      {devices === null && <p className="qv-hint">{V.noDevices}</p>}
      {devices && devices !== "loading" && (
        <>
          <DeviceSelect kind="audioinput" label={V.mic} list={devices.audioinput} />
          {canChooseOutput() && <DeviceSelect kind="audiooutput" label={V.speaker} list={devices.audiooutput} />}
          <DeviceSelect kind="videoinput" label={V.camera} list={devices.videoinput} />
          {devices.videoinput.some((d) => !d.label) && <p className="qv-hint">{V.cameraNames}</p>}
        </>
      )}
      {CHECKS.map(([key, label, hint]) => (
        <label key={key} className="qv-check">
          <input
            type="checkbox"
            checked={prefs[key] as boolean}
            onChange={(e) => void setMedia({ [key]: e.currentTarget.checked })}
          />
          {label}
          <span className="qv-hint"> {hint}</span>
        </label>
      ))}
      <p className="qv-hint">{V.storedHere}</p>
      <div className="vq-dialog-actions">
        <button type="button" className="primary" onClick={close}>
          {V.done}
        </button>
      </div>
    </Dialog>
  );
}
