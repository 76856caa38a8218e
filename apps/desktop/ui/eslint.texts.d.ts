import type { Linter } from "eslint";

export const TEXTS_MODULES: string[];
export const DOCUMENT_DATA: string[];
export const texts: Linter.Config[];
