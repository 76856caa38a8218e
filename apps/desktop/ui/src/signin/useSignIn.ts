// What the sign-in screen holds: the build's server, the form and where its focus goes, and
// the sign-in itself.
import { useEffect, useRef, useState, type SubmitEvent } from "react";
import { commands, type BuildInfo } from "../contract/commands";
import type { SessionAnswer } from "../model/types";
import { updates } from "../store/updates";
import {
  BUILD_INFO_FAILED,
  afterFailure,
  canSubmit,
  initialForm,
  loginRequest,
  validateNewPassword,
  type SignInForm,
} from "./flow";
import { visibilityChannel } from "./visibility";

/** The build this window runs, with the server it signs in to; `failed` when there is none. */
function useBuild() {
  const [build, setBuild] = useState<BuildInfo | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    commands.build_info().then(
      (b) => {
        if (!live) return;
        setBuild(b);
        updates.set({ build: b });
        if (!b.default_server) setFailed(true);
      },
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
  }, []);
  return { build, failed };
}

export function useSignIn(onSignedIn: (answer: SessionAnswer) => void) {
  const { build, failed } = useBuild();
  const [form, setForm] = useState<SignInForm>(initialForm);
  const otpRef = useRef<HTMLInputElement>(null);
  const loginRef = useRef<HTMLInputElement>(null);
  const newPwRef = useRef<HTMLInputElement>(null);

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

  return {
    build,
    server,
    form,
    setForm,
    set,
    submit,
    otpShown,
    refs: { otp: otpRef, login: loginRef, newPassword: newPwRef },
    error: (failed ? BUILD_INFO_FAILED : null) ?? form.error,
  };
}

export type SignInState = ReturnType<typeof useSignIn>;
