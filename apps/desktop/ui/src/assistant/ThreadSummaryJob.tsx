// The thread panel's summary: the assistant reads the thread and answers under its count.
import type { Uuid } from "../model/types";
import { useStore } from "../store/store";
import { assistantStatus } from "../store/assistant";
import { useWorkJob } from "./WorkTab";
import { SUMMARY } from "./texts";

export function ThreadSummaryJob({ channelId, rootId }: { channelId: Uuid; rootId: Uuid }) {
  const enabled = useStore(assistantStatus, (s) => s.enabled);
  const job = useWorkJob(SUMMARY.activity);
  if (!enabled) return null;
  return (
    <div className="vq-thread-ai">
      <button
        type="button"
        disabled={!!job.run?.running}
        onClick={() => job.start({ kind: "thread_summary", channel_id: channelId, root_id: rootId })}
      >
        {SUMMARY.button}
      </button>
      {job.run && !job.run.running && (
        <button type="button" onClick={job.close}>
          {SUMMARY.close}
        </button>
      )}
      {job.shown}
    </div>
  );
}
