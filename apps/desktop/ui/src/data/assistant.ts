// The assistant's server resources: its status, jobs, knowledge documents, usage figures,
// morning briefing, the text of a file it is asked about, the suggestions it found, and the
// texts it writes: a message translated, a draft rewritten.
import * as v from "valibot";
import { path } from "../contract/api";
import { invalidate, NOTHING, queryClient, request, useRead } from "./query";
import { count, flag, id, knownOf, listOf, record, text } from "./shapes";

const KEYS = {
  knowledge: ["assistant", "knowledge"],
  briefing: ["assistant", "briefing"],
  usage: (days: number) => ["assistant", "usage", days],
  fileText: (fileId: string) => ["assistant", "file-text", fileId],
} as const;

/** The status is read by the store's reader, which counts anything it cannot read as switched off. */
export const loadStatus = () => request(v.unknown(), "GET", "/ai/status");

/** A job as the server records it; the jobs module reads an unknown status as a failure. */
const JobRecord = v.looseObject({
  id,
  status: v.string(),
  text,
  activity: text,
  sources: v.nullish(v.array(v.looseObject({ id: text, title: text, section: text })), []),
  note: text,
  error: text,
  cached: flag,
});

/** The job requests the question views run (started, read while it runs, stopped). */
export const jobApi = {
  start: (body: Record<string, unknown>) => request(JobRecord, "POST", "/ai/jobs", { body }),
  read: (jobId: string) => request(JobRecord, "GET", path`/ai/jobs/${jobId}`),
  cancel: (jobId: string) => request(JobRecord, "DELETE", path`/ai/jobs/${jobId}`),
};

// ---- knowledge documents

export const KnowledgeDoc = v.pipe(
  v.looseObject({
    id,
    title: text,
    filename: text,
    status: text,
    error: text,
    chars: count,
    chunks: count,
    updated_at: text,
  }),
  v.transform((d) => ({
    id: d.id,
    title: d.title || d.filename,
    status: d.status,
    error: d.error,
    chars: d.chars,
    chunks: d.chunks,
    updated_at: d.updated_at,
  })),
);
export type KnowledgeDoc = v.InferOutput<typeof KnowledgeDoc>;

/** The list answer; entries without an id are left out. */
export const KnowledgeDocs = knownOf(KnowledgeDoc);

export const KNOWLEDGE_REREAD_MS = 1500;
const stillReading = (docs: readonly KnowledgeDoc[] | undefined) => !!docs?.some((d) => d.status === "processing");

/** The documents; read again every moment while one of them is still being read. */
export const fetchKnowledgeDocs = () => request(KnowledgeDocs, "GET", "/ai/knowledge");
export const useKnowledgeDocs = () =>
  useRead(KEYS.knowledge, fetchKnowledgeDocs, {
    pollMs: (docs) => (stillReading(docs) ? KNOWLEDGE_REREAD_MS : false),
  });

export async function addKnowledgeText(title: string, content: string): Promise<void> {
  await request(NOTHING, "POST", "/ai/knowledge", {
    body: { title, category: "other", content, filename: null, file_base64: null, attachment_id: null },
  });
  await invalidate(KEYS.knowledge);
}

export async function removeKnowledge(docId: string): Promise<void> {
  await request(NOTHING, "DELETE", path`/ai/knowledge/${docId}`);
  await invalidate(KEYS.knowledge);
}

/** After a file was registered elsewhere (its upload has a module of its own). */
export const knowledgeChanged = () => invalidate(KEYS.knowledge);

// ---- the morning briefing

const HHMM = /^\d\d:\d\d/;
export const BriefingSettings = v.pipe(
  v.looseObject({ enabled: flag, send_at: text, weekdays_only: flag }),
  v.transform((b) => ({
    enabled: b.enabled,
    send_at: HHMM.test(b.send_at) ? b.send_at.slice(0, 5) : "08:30",
    weekdays_only: b.weekdays_only,
  })),
);
export type BriefingSettings = v.InferOutput<typeof BriefingSettings>;

export const fetchBriefing = () => request(BriefingSettings, "GET", "/ai/briefing");
export const useBriefing = () => useRead(KEYS.briefing, fetchBriefing);

/** Saves the settings with the user's offset from UTC in minutes; the answer is the saved settings. */
export async function saveBriefing(next: BriefingSettings, tzOffset: number): Promise<void> {
  const saved = await request(BriefingSettings, "PUT", "/ai/briefing", { body: { ...next, tz_offset: tzOffset } });
  queryClient.setQueryData(KEYS.briefing, saved);
}

// ---- usage figures

export const UsageAnswer = v.looseObject({
  features: v.nullish(
    knownOf(
      v.looseObject({ feature: id, requests: count, tokens_in: count, tokens_out: count, cost: count }),
      (row) => typeof row.feature === "string" && row.feature !== "",
    ),
    [],
  ),
  users: v.nullish(listOf(v.looseObject({ user_id: text, name: text, requests: count, cost: count })), []),
});
export type UsageAnswer = v.InferOutput<typeof UsageAnswer>;
export type UsageRow = UsageAnswer["features"][number];
export type UserUsage = UsageAnswer["users"][number];

export const fetchUsage = (days: number) => request(UsageAnswer, "GET", "/ai/usage", { query: { days } });
export const useUsage = (days: number) => useRead(KEYS.usage(days), () => fetchUsage(days), { keepPrevious: false });

// ---- a file's text

/** The server's text of a file (older servers answer the text alone) and whether it was cut. */
export const FileText = v.union([
  v.pipe(
    v.string(),
    v.transform((t) => ({ text: t, truncated: false })),
  ),
  v.looseObject({ text, truncated: flag }),
]);

export const fetchFileText = (fileId: string) => request(FileText, "GET", path`/ai/files/${fileId}/text`);
export const useFileText = (fileId: string) => useRead(KEYS.fileText(fileId), () => fetchFileText(fileId));

// ---- suggestions

export const Suggestion = v.pipe(
  v.looseObject({
    id,
    channel_id: text,
    message_id: text,
    kind: v.picklist(["task", "event"]),
    title: text,
    due_date: text,
    starts_at: text,
    ends_at: text,
    all_day: flag,
    location: text,
    attendee_ids: v.nullish(listOf(v.string()), []),
  }),
  v.transform((s) => ({
    id: s.id,
    channel_id: s.channel_id,
    message_id: s.message_id,
    kind: s.kind,
    title: s.title,
    due: s.due_date,
    start: s.starts_at,
    end: s.ends_at,
    all_day: s.all_day,
    location: s.location,
    attendees: s.attendee_ids,
  })),
);
export type Suggestion = v.InferOutput<typeof Suggestion>;

const SUGGESTION_KINDS: readonly unknown[] = ["task", "event"];

/** A channel's open suggestions; those of a kind this version does not know are left out. */
export const loadSuggestionList = (channelId: string) =>
  request(
    knownOf(Suggestion, (s) => typeof s.id === "string" && SUGGESTION_KINDS.includes(s.kind)),
    "GET",
    "/ai/suggestions",
    { query: { channel_id: channelId } },
  );

export const acceptSuggestionRequest = (suggestionId: string) =>
  request(NOTHING, "POST", path`/ai/suggestions/${suggestionId}/accept`);

export const dismissSuggestionRequest = (suggestionId: string) =>
  request(NOTHING, "POST", path`/ai/suggestions/${suggestionId}/dismiss`);

// ---- meeting notes (read by the notes store's own lenient readers)

/** The channel's live note, or null when none is being taken. */
const LiveNote = v.nullable(record);
const Translations = v.looseObject({
  translations: v.nullish(v.union([v.array(record), v.record(v.string(), v.string())])),
});

export const noteApi = {
  live: (channelId: string) => request(LiveNote, "GET", "/ai/voice-notes/live", { query: { channel_id: channelId } }),
  start: (channelId: string) => request(record, "POST", "/ai/voice-notes", { body: { channel_id: channelId } }),
  read: (noteId: string) => request(record, "GET", path`/ai/voice-notes/${noteId}`),
  stop: (noteId: string) => request(record, "POST", path`/ai/voice-notes/${noteId}/stop`),
  summarize: (noteId: string) => request(record, "POST", path`/ai/voice-notes/${noteId}/summarize`),
  sendSegment: (noteId: string, body: object) =>
    request(NOTHING, "POST", path`/ai/voice-notes/${noteId}/segments`, { body }),
  translate: (noteId: string, lang: string, lineIds: string[]) =>
    request(Translations, "POST", path`/ai/voice-notes/${noteId}/translate`, { body: { lang, line_ids: lineIds } }),
};

// ---- texts it writes

/** A written text; an answer without one is an empty text. */
const Written = v.pipe(
  v.nullish(v.looseObject({ text }), {}),
  v.transform((a) => a.text),
);

/** The message's text in the target language. */
export const translateText = (messageId: string, target: string) =>
  request(Written, "POST", "/ai/translate", { body: { message_id: messageId, target } });

/** The draft rewritten as asked: polished, shortened, translated... */
export const composeText = (req: { text: string; action: string; target: string | null }) =>
  request(Written, "POST", "/ai/compose", { body: req });
