import type { Linter } from "eslint";

export const LAYERS: Record<string, string[]>;
export const BELOW_FEATURES: string[];
export const FEATURES: string[];
export const layers: Linter.Config[];
export const DATA_FOLDERS: string[];
export const AWAITING_DATA: string[];
export const dataBoundary: Linter.Config[];
