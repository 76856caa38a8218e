// The assistant's side panel: a tab per kind of question, the work items and the usage figures.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { channelTitle } from "../model/channels";
import { has } from "../model/permissions";
import { Boundary } from "../ui/Boundary";
import { assistant, ask, askAgain, clearConversation, closePanel, pairsOf, stop, togglePanel } from "./store";
import { assistantStatus } from "../store/assistant";
import { pending, MAX_QUESTION, type AskTarget } from "./conversation";
import { useKnowledgeDocs } from "../data/assistant";
import { PairView } from "./Answer";
import { KnowledgeManager } from "./Knowledge";
import { WorkTab, WORK_TAB } from "./WorkTab";
import { UsageView, USAGE } from "./Usage";
import {
  AI,
  CHANNEL_INTRO,
  CHANNEL_TAB,
  KNOWLEDGE_INTRO,
  KNOWLEDGE_TAB,
  WORKSPACE_INTRO,
  WORKSPACE_TAB,
  type TabText,
} from "./texts";
import "./assistant.css";
// the note and suggestion events reach their stores from the start of the session
import "./notes/store";
import "./suggestions";

type TabKey = TabText["key"] | typeof WORK_TAB.key | typeof USAGE.key;

export interface Intro {
  heading: string;
  body: string;
  placeholder: string;
  /** Questions stay disabled, with this reason. */
  blocked?: string;
}

/** How near the end (px) the list must be to follow new text. */
const FOLLOW_PX = 60;

export function Conversation({
  conv,
  target,
  tab,
  intro,
}: {
  conv: string;
  target: AskTarget;
  tab: Pick<TabText, "label" | "examples">;
  intro: Intro;
}) {
  const pairs = useStore(assistant, (s) => pairsOf(s, conv));
  const [text, setText] = useState("");
  const list = useRef<HTMLDivElement>(null);
  const near = useRef(true);
  const busy = pending(pairs);
  const last = pairs.at(-1);

  useEffect(() => {
    const el = list.current;
    if (el && near.current) el.scrollTop = el.scrollHeight;
  }, [pairs]);

  const send = (q: string) => {
    if (intro.blocked) return;
    near.current = true;
    if (ask(conv, target, q)) setText("");
  };
  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing) return;
    e.preventDefault();
    send(text);
  };

  return (
    <div className="qa-conversation" role="tabpanel" aria-label={tab.label}>
      <div
        className="qa-list"
        ref={list}
        onScroll={(e) => {
          const el = e.currentTarget;
          near.current = el.scrollHeight - el.scrollTop - el.clientHeight <= FOLLOW_PX;
        }}
      >
        {pairs.length === 0 ? (
          <div className="qa-intro">
            <h3>{intro.heading}</h3>
            <p>{intro.body}</p>
            {intro.blocked ? (
              <p className="qa-note">{intro.blocked}</p>
            ) : (
              <ul className="qa-examples">
                {tab.examples.map((q) => (
                  <li key={q}>
                    <button type="button" onClick={() => send(q)}>
                      {q}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        ) : (
          <ol className="qa-pairs">
            {pairs.map((p) => (
              <PairView key={p.key} pair={p} />
            ))}
          </ol>
        )}
      </div>
      <div className="qa-actions">
        {pairs.length > 0 && (
          <button type="button" onClick={() => clearConversation(conv)}>
            {AI.newChat}
          </button>
        )}
        {!busy && last?.state === "done" && last.job?.cached && (
          <button type="button" title={AI.againTitle} onClick={() => askAgain(conv, target)}>
            {AI.again}
          </button>
        )}
      </div>
      <div className="qa-compose">
        <textarea
          aria-label={intro.placeholder}
          placeholder={intro.placeholder}
          value={text}
          maxLength={MAX_QUESTION}
          disabled={!!intro.blocked}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKey}
        />
        {busy ? (
          <button type="button" onClick={() => stop(conv)}>
            {AI.stop}
          </button>
        ) : (
          <button type="button" disabled={!text.trim() || !!intro.blocked} onClick={() => send(text)}>
            {AI.send}
          </button>
        )}
      </div>
      <p className="qa-footer">{AI.footer}</p>
    </div>
  );
}

function ChannelTab() {
  const label = useStore(workspace, (s) => {
    const ch = s.activeId ? s.channels[s.activeId] : undefined;
    if (!ch) return null;
    return ch.kind === "dm" ? channelTitle(ch, s.me?.user.id ?? null, s.me?.user ?? null) : "#" + ch.name;
  });
  const id = useStore(workspace, (s) => s.activeId);
  if (!id || label === null) return null;
  return (
    <Conversation
      conv={`channel:${id}`}
      target={{ kind: "channel_ask", channelId: id }}
      tab={CHANNEL_TAB}
      intro={{
        heading: CHANNEL_INTRO.heading(label),
        body: CHANNEL_INTRO.body,
        placeholder: CHANNEL_INTRO.placeholder(label),
      }}
    />
  );
}

function WorkspaceTab() {
  return (
    <Conversation conv="workspace" target={{ kind: "workspace_ask" }} tab={WORKSPACE_TAB} intro={WORKSPACE_INTRO} />
  );
}

/** How many knowledge documents are ready, once the list has loaded (null before). */
function useReadyDocuments(): number | null {
  const { data, error } = useKnowledgeDocs();
  if (error) return 0;
  return data ? data.filter((d) => d.status === "ready").length : null;
}

function KnowledgeTab() {
  const ready = useReadyDocuments();
  const manager = useStore(assistantStatus, (s) => s.can_manage_knowledge);
  const [managing, setManaging] = useState(false);
  const body =
    ready === null ? KNOWLEDGE_INTRO.loading : ready === 0 ? KNOWLEDGE_INTRO.none : KNOWLEDGE_INTRO.body(ready);
  return (
    <>
      {manager && (
        <div className="qa-row">
          <button type="button" aria-pressed={managing} onClick={() => setManaging(!managing)}>
            {managing || ready !== 0 ? KNOWLEDGE_INTRO.manage : KNOWLEDGE_INTRO.add}
          </button>
        </div>
      )}
      {managing ? (
        <KnowledgeManager />
      ) : (
        <Conversation
          conv="knowledge"
          target={{ kind: "knowledge_ask" }}
          tab={KNOWLEDGE_TAB}
          intro={{
            heading: KNOWLEDGE_INTRO.heading,
            body,
            placeholder: KNOWLEDGE_INTRO.placeholder,
            blocked: ready === 0 && !manager ? KNOWLEDGE_INTRO.waitForAdmin : undefined,
          }}
        />
      )}
    </>
  );
}

function Tabs() {
  const hasChannel = useStore(workspace, (s) => !!s.activeId && !!s.channels[s.activeId]);
  const usage = useStore(assistantStatus, (s) => s.can_view_usage);
  const [picked, setPicked] = useState<TabKey>("channel");
  const tabs: { key: TabKey; label: string }[] = [
    ...(hasChannel ? [CHANNEL_TAB] : []),
    WORKSPACE_TAB,
    KNOWLEDGE_TAB,
    WORK_TAB,
    ...(usage ? [USAGE] : []),
  ];
  const current = tabs.find((t) => t.key === picked)?.key ?? tabs[0]!.key;
  return (
    <>
      <div className="qa-tabs" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={t.key === current}
            onClick={() => setPicked(t.key)}
          >
            {t.label}
          </button>
        ))}
      </div>
      <Boundary key={current}>
        {current === "channel" && <ChannelTab />}
        {current === "workspace" && <WorkspaceTab />}
        {current === "knowledge" && <KnowledgeTab />}
        {current === WORK_TAB.key && <WorkTab />}
        {current === USAGE.key && <UsageView />}
      </Boundary>
    </>
  );
}

export function AssistantPanel() {
  const open = useStore(assistant, (s) => s.open);
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const useAi = useStore(workspace, (s) => has(myPermissions(s), "USE_AI"));
  if (!open) return null;
  return (
    <aside className="qa-panel" aria-label={AI.title}>
      <header className="qa-head">
        <h2>{AI.title}</h2>
        <button type="button" aria-label={AI.close} onClick={closePanel}>
          ×
        </button>
      </header>
      <Boundary>
        {!useAi ? (
          <p className="qa-notice" role="note">
            {AI.noUse}
          </p>
        ) : !enabled ? (
          <p className="qa-notice" role="note">
            {AI.noServer}
          </p>
        ) : (
          <Tabs />
        )}
      </Boundary>
    </aside>
  );
}

/** The header pill that opens and closes the panel while the assistant is enabled. */
export function AssistantPill() {
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const open = useStore(assistant, (s) => s.open);
  if (!enabled) return null;
  return (
    <button
      type="button"
      className={`secondary qa-pill${open ? " on" : ""}`}
      title={AI.pillTitle}
      aria-pressed={open}
      onClick={togglePanel}
    >
      {AI.pill}
    </button>
  );
}
