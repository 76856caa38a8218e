// The meeting notes' server resources.
import { api, path } from "../../contract/api";
import type { SegmentBody } from "./uploads";

export const readLiveNote = (channelId: string) =>
  api("GET", "/ai/voice-notes/live", { query: { channel_id: channelId } });
export const startNote = (channelId: string) => api("POST", "/ai/voice-notes", { body: { channel_id: channelId } });
export const readNoteById = (id: string) => api("GET", path`/ai/voice-notes/${id}`);
export const stopNote = (id: string) => api("POST", path`/ai/voice-notes/${id}/stop`);
export const summarizeNote = (id: string) => api("POST", path`/ai/voice-notes/${id}/summarize`);
export const sendSegment = (id: string, body: SegmentBody) =>
  api("POST", path`/ai/voice-notes/${id}/segments`, { body });
export const translateLines = (id: string, lang: string, lineIds: string[]) =>
  api("POST", path`/ai/voice-notes/${id}/translate`, { body: { lang, line_ids: lineIds } });
