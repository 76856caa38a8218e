import { permissionInfo } from "../model/permissions";
import { CONTRACT } from "./texts";

/** A rejected command: the native side answers a text or {"message", "code"}. */
export interface CommandError {
  message: string;
  code?: string;
}

export const ErrorCode = {
  PasswordChangeRequired: "password_change_required",
  OtpRequired: "otp_required",
  FileMissing: "file_missing",
  Network: "network",
} as const;

/** The start of the text of an answer that does not read as the record a request expects. */
export const BAD_ANSWER = CONTRACT.badAnswer;

/** The failure for an answer of the wrong shape, as the native side reports one it cannot read. */
export function badAnswer(detail: string): CommandError {
  return { code: ErrorCode.Network, message: BAD_ANSWER + detail };
}

export function toCommandError(value: unknown): CommandError {
  if (typeof value === "string") return { message: value };
  if (value && typeof value === "object") {
    const v = value as { message?: unknown; code?: unknown };
    const message = typeof v.message === "string" ? v.message : JSON.stringify(value);
    return typeof v.code === "string" ? { message, code: v.code } : { message };
  }
  return { message: String(value) };
}

export function isCommandError(value: unknown): value is CommandError {
  return !!value && typeof value === "object" && typeof (value as CommandError).message === "string";
}

export function errorCode(e: unknown): string | undefined {
  return isCommandError(e) ? e.code : undefined;
}

const MISSING_PERMISSION = /^missing permission: ([A-Z_]+)$/;

/** The text shown to the user for any failure. */
export function errorText(e: unknown): string {
  const message = isCommandError(e)
    ? e.message
    : typeof e === "string"
      ? e
      : e instanceof Error
        ? e.message
        : String(e);
  const m = MISSING_PERMISSION.exec(message);
  if (!m) return message;
  const p = permissionInfo(m[1]!);
  return p ? CONTRACT.missingPermission(p.label) : CONTRACT.noPermission;
}
