// The toast line at the bottom of the workspace: one text with an optional action.
import { createStore } from "./store";

export interface Toast {
  text: string;
  action?: { label: string; run: () => void };
}

export const toastStore = createStore<{ toast: Toast | null }>({ toast: null });

export function showToast(toast: Toast): void {
  toastStore.set({ toast });
}

export function closeToast(): void {
  toastStore.set({ toast: null });
}
