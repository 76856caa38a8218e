// The central workspace store: its state slices, the server events that change it, the
// values derived from it, and its actions.
export * from "./state";
export * from "./derived";
export * from "./env";
export * from "./features";
export * from "./events";
export * from "./actions";
export * from "./answers";
