import { useEffect, useRef, useState, type SubmitEvent } from "react";
import { commands, type BuildInfo } from "../contract/commands";
import type { SessionAnswer } from "../model/types";
import { serviceLinks } from "../contract/shell";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { updates } from "../store/updates";
import { ServiceLinks } from "../ui/ServiceLinks";
import {
  AUTO_LOGIN_TAIL,
  AUTO_LOGIN_WARNING_OFF,
  AUTO_LOGIN_WARNING_ON,
  BUILD_INFO_FAILED,
  afterFailure,
  canSubmit,
  editLogin,
  initialForm,
  loginRequest,
  switchMode,
  validateNewPassword,
  type SignInForm,
} from "./flow";
import { visibilityChannel } from "./visibility";
import { QrPanel } from "./QrPanel";
import { Illustration } from "./Illustration";

/** The sign-in screen; `onSignedIn` takes the session the server answered with into the application. */
export function SignIn({ onSignedIn }: { onSignedIn: (answer: SessionAnswer) => void }) {
  const notice = useStore(workspace, (s) => s.loginNotice);
  const [build, setBuild] = useState<BuildInfo | null>(null);
  const [buildFailed, setBuildFailed] = useState(false);
  const [form, setForm] = useState<SignInForm>(initialForm);
  const otpRef = useRef<HTMLInputElement>(null);
  const loginRef = useRef<HTMLInputElement>(null);
  const newPwRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    commands.build_info().then(
      (b) => {
        if (!live) return;
        setBuild(b);
        updates.set({ build: b });
        if (!b.default_server) setBuildFailed(true);
      },
      () => live && setBuildFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);

  const server = build?.default_server ?? null;
  const otpShown = form.otp !== null;
  useEffect(() => {
    if (otpShown) otpRef.current?.focus();
  }, [otpShown]);
  useEffect(() => {
    if (form.mode === "change") newPwRef.current?.focus();
    if (form.mode === "password" && !otpShown) loginRef.current?.focus();
  }, [form.mode, otpShown]);

  const set = (patch: Partial<SignInForm>) => setForm((f) => ({ ...f, ...patch }));

  async function submit(e: SubmitEvent<HTMLFormElement>) {
    e.preventDefault();
    if (!server || !canSubmit(form, true)) return;
    if (form.mode === "change") {
      const problem = validateNewPassword(form);
      if (problem) {
        set({ error: problem });
        return;
      }
    }
    const req = loginRequest(form);
    set({ busy: true, error: null });
    const channel = visibilityChannel();
    try {
      const answer = await commands.login({ serverUrl: server, ...req, visibility: channel });
      onSignedIn(answer);
    } catch (err) {
      setForm((f) => afterFailure(f, err));
    } finally {
      channel.close();
    }
  }

  const changing = form.mode === "change";
  const submitLabel = form.busy ? "처리 중…" : changing ? "변경하고 로그인" : "로그인";
  const toggleLabel = changing
    ? "로그인으로 돌아가기"
    : form.mode === "qr"
      ? "비밀번호로 로그인"
      : "휴대폰 앱으로 QR 로그인";
  const error = (buildFailed ? BUILD_INFO_FAILED : null) ?? form.error;

  return (
    <main className="vq-signin">
      <section className="vq-signin-art" aria-hidden="true">
        <div className="brand">
          <img src="/app-icon.svg" width={34} height={34} alt="" />
          <span>
            VANTREL <b>Vedov</b>
          </span>
        </div>
        <Illustration />
        <p className="subtitle">퀼미어 사내 메신저</p>
      </section>
      <section className="vq-signin-panel">
        <div className="vq-card">
          <h1>{changing ? "새 비밀번호 설정" : "로그인"}</h1>
          {notice && (
            <p className="vq-notice" role="status">
              {notice}
            </p>
          )}
          {form.mode === "qr" && server ? (
            <QrPanel serverUrl={server} onSignedIn={onSignedIn} />
          ) : (
            <form onSubmit={(e) => void submit(e)} noValidate>
              {changing ? (
                <>
                  <p className="vq-hint">임시 비밀번호를 확인했습니다. 계속하려면 새 비밀번호를 설정하세요.</p>
                  <label className="vq-field">
                    <span>새 비밀번호</span>
                    <input
                      ref={newPwRef}
                      type="password"
                      autoComplete="new-password"
                      placeholder="8자 이상 입력"
                      value={form.newPassword}
                      onChange={(e) => set({ newPassword: e.target.value })}
                    />
                  </label>
                  <label className="vq-field">
                    <span>새 비밀번호 확인</span>
                    <input
                      type="password"
                      autoComplete="new-password"
                      placeholder="한 번 더 입력"
                      value={form.confirm}
                      onChange={(e) => set({ confirm: e.target.value })}
                    />
                  </label>
                </>
              ) : (
                <>
                  <label className="vq-field">
                    <span>이메일 또는 아이디</span>
                    <input
                      ref={loginRef}
                      name="login"
                      autoComplete="username"
                      autoFocus
                      value={form.login}
                      onChange={(e) => setForm((f) => editLogin(f, e.target.value))}
                    />
                  </label>
                  <label className="vq-field">
                    <span>비밀번호</span>
                    <input
                      name="password"
                      type="password"
                      autoComplete="current-password"
                      value={form.password}
                      onChange={(e) => set({ password: e.target.value })}
                    />
                  </label>
                  {otpShown && (
                    <label className="vq-field">
                      <span>휴대폰 인증 앱의 6자리 코드</span>
                      <input
                        ref={otpRef}
                        name="otp"
                        inputMode="numeric"
                        pattern="[0-9]{6}"
                        maxLength={6}
                        autoComplete="one-time-code"
                        value={form.otp ?? ""}
                        onChange={(e) => set({ otp: e.target.value.replace(/\D/g, "").slice(0, 6) })}
                      />
                    </label>
                  )}
                </>
              )}
              <label className="vq-check">
                <input
                  type="checkbox"
                  checked={form.autoLogin}
                  onChange={(e) => set({ autoLogin: e.target.checked })}
                />
                <span>이 PC에서 자동 로그인</span>
              </label>
              <p className={`vq-warning${form.autoLogin ? " on" : ""}`}>
                {form.autoLogin ? AUTO_LOGIN_WARNING_ON : AUTO_LOGIN_WARNING_OFF} {AUTO_LOGIN_TAIL}
              </p>
              {error && (
                <p className="vq-error" role="alert">
                  {error}
                </p>
              )}
              <button type="submit" className="primary wide" disabled={!server || !canSubmit(form, true)}>
                {submitLabel}
              </button>
            </form>
          )}
          {form.mode === "qr" && !server && error && (
            <p className="vq-error" role="alert">
              {error}
            </p>
          )}
          <button
            type="button"
            className="secondary wide"
            disabled={form.busy}
            onClick={() => setForm((f) => switchMode(f, f.mode === "password" ? "qr" : "password"))}
          >
            {toggleLabel}
          </button>
          <footer className="vq-signin-footer">
            <p>계정은 관리자가 발급합니다.{build ? ` · 버전 ${build.version}` : ""}</p>
            {server && <ServiceLinks links={serviceLinks(server)} />}
          </footer>
        </div>
      </section>
    </main>
  );
}
