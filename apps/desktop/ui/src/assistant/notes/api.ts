// The meeting notes' server resources, under the names the notes views use.
import { noteApi } from "../../data/assistant";

export const readLiveNote = noteApi.live;
export const startNote = noteApi.start;
export const readNoteById = noteApi.read;
export const stopNote = noteApi.stop;
export const summarizeNote = noteApi.summarize;
export const sendSegment = noteApi.sendSegment;
export const translateLines = noteApi.translate;
