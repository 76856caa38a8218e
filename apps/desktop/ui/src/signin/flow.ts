import { ErrorCode, errorCode, errorText } from "../contract/errors";
import { FLOW } from "./texts";

// The sign-in form as data: what the user typed, which mode the form is in and what it
// shows. The screen renders this; the transitions here are what the tests check.

export type Mode = "password" | "qr" | "change";

export interface SignInForm {
  mode: Mode;
  login: string;
  password: string;
  /** null: the one-time code field is not shown. */
  otp: string | null;
  newPassword: string;
  confirm: string;
  autoLogin: boolean;
  busy: boolean;
  error: string | null;
}

export const initialForm = (): SignInForm => ({
  mode: "password",
  login: "",
  password: "",
  otp: null,
  newPassword: "",
  confirm: "",
  autoLogin: false,
  busy: false,
  error: null,
});

export const OTP_PATTERN = /^\d{6}$/;

export function editLogin(f: SignInForm, login: string): SignInForm {
  return { ...f, login, otp: null };
}

/** Switching between password, QR and back from the password change. */
export function switchMode(f: SignInForm, mode: Mode): SignInForm {
  return { ...f, mode, error: null, otp: null, password: "", newPassword: "", confirm: "" };
}

export function validateNewPassword(f: SignInForm): string | null {
  const pw = f.newPassword;
  if (pw.trim() === "" || Array.from(pw).length < 8) return FLOW.tooShort;
  if (pw === f.password) return FLOW.sameAsTemporary;
  if (pw !== f.confirm) return FLOW.mismatch;
  return null;
}

export function canSubmit(f: SignInForm, serverKnown: boolean): boolean {
  if (!serverKnown || f.busy || f.mode === "qr") return false;
  if (f.login.trim() === "" || f.password === "") return false;
  if (f.otp !== null && !OTP_PATTERN.test(f.otp)) return false;
  return true;
}

export interface LoginRequest {
  login: string;
  password: string;
  autoLogin: boolean;
  otp: string | null;
  newPassword: string | null;
}

export function loginRequest(f: SignInForm): LoginRequest {
  return {
    login: f.login.trim(),
    password: f.password,
    autoLogin: f.autoLogin,
    otp: f.otp !== null && f.otp !== "" ? f.otp : null,
    newPassword: f.mode === "change" ? f.newPassword : null,
  };
}

/** The form after a rejected sign-in. */
export function afterFailure(f: SignInForm, e: unknown): SignInForm {
  const code = errorCode(e);
  if (code === ErrorCode.OtpRequired) {
    return { ...f, busy: false, error: f.otp ? errorText(e) : null, otp: "" };
  }
  if (code === ErrorCode.PasswordChangeRequired) {
    return { ...f, busy: false, error: null, mode: "change", newPassword: "", confirm: "" };
  }
  return { ...f, busy: false, error: errorText(e), otp: f.otp !== null ? "" : null };
}

export const AUTO_LOGIN_WARNING_OFF = FLOW.autoLoginOff;
export const AUTO_LOGIN_WARNING_ON = FLOW.autoLoginOn;
export const AUTO_LOGIN_TAIL = FLOW.autoLoginTail;
export const BUILD_INFO_FAILED = FLOW.buildInfoFailed;
export const SERVER_UNREACHABLE = FLOW.serverUnreachable;
export const SESSION_EXPIRED = FLOW.sessionExpired;
