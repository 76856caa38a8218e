// The user's own dialogs (status, profile, tool connection, pauses) belong to the user panel,
// which draws the one open; other views open them through here.
import { createStore } from "../store/store";

export type MyDialog = "status" | "profile" | "mcp" | "pause" | "schedule";

export const myDialog = createStore<{ open: MyDialog | null }>({ open: null });

export const openMyDialog = (open: MyDialog | null): void => myDialog.set({ open });
