// The assistant's server resources. Query members without a value are left out, like
// everywhere else: the passthrough refuses null members.
import { api, path } from "../contract/api";
import type { JobApi } from "./jobs";

export const jobApi: JobApi = {
  start: (body) => api("POST", "/ai/jobs", { body }),
  read: (id) => api("GET", path`/ai/jobs/${id}`),
  cancel: (id) => api("DELETE", path`/ai/jobs/${id}`),
};

export const loadStatus = () => api("GET", "/ai/status");
export const loadKnowledge = () => api("GET", "/ai/knowledge");
export const loadUsage = (days: number) => api("GET", "/ai/usage", { query: { days } });
