import { ErrorCode, errorCode, errorText } from "../contract/errors";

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
  if (pw.trim() === "" || Array.from(pw).length < 8) return "새 비밀번호는 8자 이상으로 입력하세요.";
  if (pw === f.password) return "임시 비밀번호와 다른 비밀번호를 입력하세요.";
  if (pw !== f.confirm) return "새 비밀번호가 서로 일치하지 않습니다.";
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

export const AUTO_LOGIN_WARNING_OFF = "공용 PC에서는 선택하지 마세요.";
export const AUTO_LOGIN_WARNING_ON =
  "공용 PC에서는 자동 로그인을 사용하지 마세요. 다른 사람이 앱을 열어 내 대화와 파일을 볼 수 있습니다.";
export const AUTO_LOGIN_TAIL = "창을 닫아도 로그인 상태가 유지되니 사용 후 꼭 로그아웃하세요.";
export const BUILD_INFO_FAILED = "앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.";
export const SERVER_UNREACHABLE = "서버에 연결할 수 없습니다: ";
export const SESSION_EXPIRED = "세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요.";
