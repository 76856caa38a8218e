// The search view's requests: a page of message hits and a page of file hits. A page is either
// the list itself or the list under its kind's key with the total beside it.
import * as v from "valibot";
import type { Query } from "../contract/api";
import { MessageRecord } from "./conversation";
import { fieldsOf, id } from "./shapes";
import { request } from "./query";

const total = v.nullish(v.number());

export const MessageHits = v.union([
  v.array(MessageRecord),
  fieldsOf({ messages: v.nullish(v.array(MessageRecord), []), total }),
]);

export const FileHit = v.looseObject({
  id,
  filename: v.string(),
  size: v.optional(v.number()),
  channel_id: v.optional(v.string()),
  message_id: v.optional(v.string()),
});

export const FileHits = v.union([v.array(FileHit), fieldsOf({ files: v.nullish(v.array(FileHit), []), total })]);

export const searchMessages = (query: Query) => request(MessageHits, "GET", "/search", { query });
export const searchFiles = (query: Query) => request(FileHits, "GET", "/search/files", { query });
