import type { Linter } from "eslint";

export const LAYERS: Record<string, string[]>;
export const BELOW_FEATURES: string[];
export const FEATURES: string[];
export const layers: Linter.Config[];
