// The sign-in screen: the password form, the new password a temporary one asks for, or the QR
// sign-in, over the build's server; what it holds lives in useSignIn.ts.
import type { Ref } from "react";
import type { SessionAnswer } from "../model/types";
import { serviceLinks } from "../contract/shell";
import { useStore } from "../store/store";
import { workspace } from "../store/workspace";
import { ServiceLinks } from "../ui/ServiceLinks";
import {
  AUTO_LOGIN_TAIL,
  AUTO_LOGIN_WARNING_OFF,
  AUTO_LOGIN_WARNING_ON,
  canSubmit,
  editLogin,
  switchMode,
} from "./flow";
import { QrPanel } from "./QrPanel";
import { Illustration } from "./Illustration";
import { SIGNIN } from "./texts";
import { useSignIn, type SignInState } from "./useSignIn";

/** The sign-in screen; `onSignedIn` takes the session the server answered with into the application. */
export function SignIn({ onSignedIn }: { onSignedIn: (answer: SessionAnswer) => void }) {
  const notice = useStore(workspace, (s) => s.loginNotice);
  const state = useSignIn(onSignedIn);
  const { build, server, form, setForm, set, error } = state;
  const changing = form.mode === "change";
  const submitLabel = form.busy ? SIGNIN.busy : changing ? SIGNIN.changeAndSignIn : SIGNIN.signIn;
  const toggleLabel = changing ? SIGNIN.backToSignIn : form.mode === "qr" ? SIGNIN.withPassword : SIGNIN.withQr;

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
        <p className="subtitle">{SIGNIN.subtitle}</p>
      </section>
      <section className="vq-signin-panel">
        <div className="vq-card">
          <h1>{changing ? SIGNIN.changeTitle : SIGNIN.title}</h1>
          {notice && (
            <p className="vq-notice" role="status">
              {notice}
            </p>
          )}
          {form.mode === "qr" && server ? (
            <QrPanel serverUrl={server} onSignedIn={onSignedIn} />
          ) : (
            <form onSubmit={(e) => void state.submit(e)} noValidate>
              <Fields state={state} />
              <label className="vq-check">
                <input
                  type="checkbox"
                  checked={form.autoLogin}
                  onChange={(e) => set({ autoLogin: e.target.checked })}
                />
                <span>{SIGNIN.autoLogin}</span>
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
            <p>
              {SIGNIN.accounts}
              {build ? SIGNIN.version(build.version) : ""}
            </p>
            {server && <ServiceLinks links={serviceLinks(server)} />}
          </footer>
        </div>
      </section>
    </main>
  );
}

/** The form's fields: the new password twice while one is set, else the login, password and code. */
function Fields({ state }: { state: SignInState }) {
  const { form, set, setForm, refs, otpShown } = state;
  const changing = form.mode === "change";
  return changing ? (
    <>
      <p className="vq-hint">{SIGNIN.temporaryChecked}</p>
      <NewPasswordField
        label={SIGNIN.newPassword}
        placeholder={SIGNIN.newPasswordPlaceholder}
        inputRef={refs.newPassword}
        value={form.newPassword}
        onChange={(newPassword) => set({ newPassword })}
      />
      <NewPasswordField
        label={SIGNIN.confirmPassword}
        placeholder={SIGNIN.confirmPlaceholder}
        value={form.confirm}
        onChange={(confirm) => set({ confirm })}
      />
    </>
  ) : (
    <>
      <label className="vq-field">
        <span>{SIGNIN.login}</span>
        <input
          ref={refs.login}
          name="login"
          autoComplete="username"
          autoFocus
          value={form.login}
          onChange={(e) => setForm((f) => editLogin(f, e.target.value))}
        />
      </label>
      <label className="vq-field">
        <span>{SIGNIN.password}</span>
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
          <span>{SIGNIN.otp}</span>
          <input
            ref={refs.otp}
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
  );
}

/** One labelled input for a password being chosen; the change form asks for it twice. */
function NewPasswordField(props: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  inputRef?: Ref<HTMLInputElement>;
}) {
  return (
    <label className="vq-field">
      <span>{props.label}</span>
      <input
        ref={props.inputRef}
        type="password"
        autoComplete="new-password"
        placeholder={props.placeholder}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
      />
    </label>
  );
}
