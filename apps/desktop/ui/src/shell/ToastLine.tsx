import { useStore } from "../store/store";
import { closeToast, toastStore } from "../store/toast";
import { WINDOW } from "./texts";

/** The workspace's toast: its text, its action and a close button. */
export function ToastLine() {
  const toast = useStore(toastStore, (s) => s.toast);
  if (!toast) return null;
  return (
    <div className="qm-toast" role="status">
      <span>{toast.text}</span>
      {toast.action && (
        <button
          type="button"
          onClick={() => {
            closeToast();
            toast.action!.run();
          }}
        >
          {toast.action.label}
        </button>
      )}
      <button type="button" aria-label={WINDOW.close} onClick={closeToast}>
        ×
      </button>
    </div>
  );
}
