import { useEffect, useState } from "react";
import { useStore } from "../store/store";
import { closePanel, hiddenStore, trayTotal, workspace } from "../store/workspace";
import { ConversationView } from "../conversation/ConversationView";
import { Panel } from "../conversation/Panels";
import { TransferList } from "../conversation/TransferList";
import { ToastLine } from "./ToastLine";
import { openSearch } from "../workspace/QuickSwitcher";
import { UnreadDialog } from "../workspace/UnreadDialog";
import { viewOf } from "./views";
import { Sidebar } from "./Sidebar";
import { QuickSwitcher, isSwitcherOpen, toggleSwitcher } from "../workspace/QuickSwitcher";
import { SWITCHER, T } from "../workspace/texts";
import { WorkModals } from "../admin/hook";
import { PeopleButtons, WorkArea } from "./WorkArea";
import { togglePanel, toggleView } from "../store/nav";
import { AssistantPanel, AssistantPill } from "../assistant/Panel";
import { VoiceMain } from "../voice/VoiceRoom";
import { MediaSettingsDialog } from "../voice/MediaSettings";
import { windowDrag } from "../ui/windowDrag";
import { CallButton, CallPrompt } from "../voice/calls/CallPrompt";
import { SlotsProvider } from "../store/slots";
import "./shell.css";
import { ACTIONS, SLOTS } from "./slots";

function TopBar() {
  const hidden = useStore(hiddenStore, (s) => s.upTo);
  const unread = useStore(workspace, (s) => trayTotal(s, hidden));
  const [showUnread, setShowUnread] = useState(false);
  return (
    <header className="vq-topbar" {...windowDrag}>
      <button type="button" className="vq-search" onClick={toggleSwitcher}>
        {T.search}
        <kbd>{SWITCHER.hint}</kbd>
      </button>
      {unread > 0 && (
        <button type="button" className="vq-unread" title={T.unreadTitle} onClick={() => setShowUnread(true)}>
          <span className="vq-badge">{unread}</span>
          {T.unread}
        </button>
      )}
      {showUnread && <UnreadDialog onClose={() => setShowUnread(false)} />}
      <AssistantPill />
      <CallButton />
      <PeopleButtons />
    </header>
  );
}

/** Escape without a dialog closes the panel, unless the focus is in a text box holding text. */
function onEscape(): void {
  const s = workspace.get();
  if (s.modal || !s.panel || document.querySelector("[role=dialog], [role=menu]")) return;
  const focus = document.activeElement;
  if (focus instanceof HTMLTextAreaElement && focus.value !== "") return;
  closePanel();
}

/** Whether a dialog is open: the store's own, or any other on the page. */
const dialogOpen = () => !!workspace.get().modal || !!document.querySelector("[role=dialog], [role=alertdialog]");

// Ctrl (or ⌘) with Shift and a letter, shown only while no dialog is open.
const VIEW_KEYS = new Map<string, () => void>([
  ["a", () => toggleView("activity")],
  ["t", () => toggleView("threads")],
  ["o", () => togglePanel("org")],
]);

/**
 * Ctrl (or ⌘) with K, F or G opens the quick switcher; inside it K closes it, F or G select its
 * text. With Shift, F opens the search view and A, T and O the views of VIEW_KEYS. None of them
 * act while a dialog that turns them off (the bulk channel manager) is open.
 */
function useShortcuts(): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        if (!e.defaultPrevented) onEscape();
        return;
      }
      if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
      if (document.querySelector("[data-no-shortcuts]")) return;
      const key = e.key.toLowerCase();
      if (e.shiftKey) {
        const view = VIEW_KEYS.get(key);
        if (key === "f") {
          e.preventDefault();
          openSearch("");
        } else if (view && !dialogOpen()) {
          e.preventDefault();
          view();
        }
        return;
      }
      if (key !== "k" && key !== "f" && key !== "g") return;
      e.preventDefault();
      if (key === "k" || !isSwitcherOpen(workspace.get().modal)) toggleSwitcher();
      else document.querySelector<HTMLInputElement>(".vq-switcher input")?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

/** The current view: one of the table's, else the channel view. */
function MainView() {
  const view = useStore(workspace, (s) => s.view);
  const entry = view.kind === "channel" ? undefined : viewOf(view.kind);
  return entry ? <entry.View view={view} /> : <ConversationView />;
}

/**
 * The signed-in frame: the sidebar, the top bar, and under the bar the current view with the
 * panel beside it (so an open panel never narrows the bar).
 */
export function Workspace() {
  useShortcuts();
  const switcher = useStore(workspace, (s) => isSwitcherOpen(s.modal));
  return (
    <SlotsProvider slots={SLOTS} actions={ACTIONS}>
      <main className="vq-workspace" aria-label={T.workspace}>
        <Sidebar />
        <div className="vq-main">
          <TopBar />
          <div className="vq-below-bar">
            <WorkArea>
              <VoiceMain>
                <MainView />
              </VoiceMain>
            </WorkArea>
            <Panel />
            <AssistantPanel />
          </div>
        </div>
        <TransferList />
        <ToastLine />
        {switcher && <QuickSwitcher />}
        <WorkModals />
        <CallPrompt />
        <MediaSettingsDialog />
      </main>
    </SlotsProvider>
  );
}
