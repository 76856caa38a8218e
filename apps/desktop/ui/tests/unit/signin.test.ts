import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFake } from "./fake";
import { commandCase } from "./fixtures";
import {
  afterFailure,
  canSubmit,
  editLogin,
  initialForm,
  loginRequest,
  switchMode,
  validateNewPassword,
  type SignInForm,
} from "../../src/signin/flow";
import { QR_EXPIRED, QrSignIn, type QrView } from "../../src/signin/qr";
import { answerVisibility, visibilityChannel, visibilityPrompt } from "../../src/signin/visibility";
import { toCommandError } from "../../src/contract/errors";

const form = (o: Partial<SignInForm> = {}): SignInForm => ({
  ...initialForm(),
  login: "minji.kim",
  password: "Temp-1234",
  ...o,
});
const err = (name: string) => toCommandError(commandCase("login", name).error);

describe("sign-in form", () => {
  it("an otp_required answer adds an empty code field and keeps the form", () => {
    const f = afterFailure(form({ busy: true }), err("one-time code needed"));
    expect(f).toMatchObject({ mode: "password", otp: "", error: null, busy: false, password: "Temp-1234" });
    expect(canSubmit(f, true)).toBe(false);
    expect(canSubmit({ ...f, otp: "12345" }, true)).toBe(false);
    expect(canSubmit({ ...f, otp: "123456" }, true)).toBe(true);
    expect(loginRequest({ ...f, otp: "123456" })).toEqual({
      login: "minji.kim",
      password: "Temp-1234",
      autoLogin: false,
      otp: "123456",
      newPassword: null,
    });
  });

  it("editing the user name removes the code field again", () => {
    expect(editLogin(form({ otp: "12" }), "other").otp).toBeNull();
  });

  it("a failure that carried a code empties it and shows the text", () => {
    const f = afterFailure(form({ otp: "654321" }), err("wrong password"));
    expect(f).toMatchObject({ otp: "", error: "아이디 또는 비밀번호가 올바르지 않습니다." });
    expect(afterFailure(form(), err("wrong password")).otp).toBeNull();
  });

  it("password_change_required switches to setting a new password, sent with the next login", () => {
    const f = afterFailure(form(), err("password change needed"));
    expect(f.mode).toBe("change");
    const ready = { ...f, newPassword: "새비밀번호-2026", confirm: "새비밀번호-2026" };
    expect(validateNewPassword(ready)).toBeNull();
    expect(loginRequest(ready).newPassword).toBe("새비밀번호-2026");
  });

  it.each([
    ["", "", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["        ", "        ", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["한글일곱글자요", "한글일곱글자요", "새 비밀번호는 8자 이상으로 입력하세요."],
    ["Temp-1234", "Temp-1234", "임시 비밀번호와 다른 비밀번호를 입력하세요."],
    ["새비밀번호입니다", "새비밀번호입니다!", "새 비밀번호가 서로 일치하지 않습니다."],
    ["한글여덟글자예요", "한글여덟글자예요", null],
  ])("new password %j / %j", (pw, confirm, problem) => {
    expect(validateNewPassword(form({ mode: "change", newPassword: pw, confirm }))).toBe(problem);
  });

  it("switching modes clears the error, the code and the password", () => {
    const f = switchMode(form({ otp: "123", error: "x", newPassword: "abc" }), "qr");
    expect(f).toMatchObject({ mode: "qr", otp: null, error: null, password: "", newPassword: "", login: "minji.kim" });
  });

  it("cannot submit without the sign-in server", () => {
    expect(canSubmit(form(), false)).toBe(false);
    expect(canSubmit(form(), true)).toBe(true);
  });
});

describe("QR sign-in", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function run(polls: unknown[]) {
    const fake = installFake()
      .fixture("qr_start", commandCase("qr_start", "code issued"))
      .on("qr_poll", ...polls.map((p) => () => (p instanceof Error ? { err: p.message } : { ok: p })));
    const views: QrView[] = [];
    const signedIn = vi.fn();
    const qr = new QrSignIn(
      "https://chat.quillmere.test",
      visibilityChannel,
      (v) => views.push(v),
      signedIn,
      () => Date.now(),
    );
    return { fake, views, signedIn, qr };
  }

  it("polls 2 s after showing and after each empty answer until confirmed", async () => {
    const session = commandCase("qr_poll", "confirmed").answer;
    const { fake, signedIn, qr } = run([null, null, session]);
    await qr.start();
    expect(qr.view.phase).toBe("showing");
    expect(qr.view.number).toBe("47");
    await vi.advanceTimersByTimeAsync(1999);
    expect(fake.requests("qr_poll")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.requests("qr_poll")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(4000);
    expect(fake.requests("qr_poll")).toHaveLength(3);
    expect(signedIn).toHaveBeenCalledWith(session);
    expect(fake.args("qr_poll", 0)).toMatchObject({ serverUrl: "https://chat.quillmere.test", pollKey: "pk_4f1c2e" });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.requests("qr_poll")).toHaveLength(3);
  });

  it("expires 90 s after the code was issued and stops polling", async () => {
    const { fake, qr } = run([null]);
    await qr.start();
    await vi.advanceTimersByTimeAsync(90_000);
    expect(qr.view).toMatchObject({ phase: "failed", error: QR_EXPIRED });
    const n = fake.requests("qr_poll").length;
    expect(n).toBeGreaterThan(40);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fake.requests("qr_poll")).toHaveLength(n);
  });

  it("an error shows its text and stops; stop() abandons polling", async () => {
    const a = run([new Error("QR 로그인이 거부되었습니다.")]);
    await a.qr.start();
    await vi.advanceTimersByTimeAsync(2000);
    expect(a.qr.view).toMatchObject({ phase: "failed", error: "QR 로그인이 거부되었습니다." });
    const b = run([null]);
    await b.qr.start();
    b.qr.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(b.fake.requests("qr_poll")).toHaveLength(0);
  });
});

describe("visibility prompt", () => {
  afterEach(() => vi.useRealTimers());

  it("a channel message opens the prompt; the answer goes back with its id", async () => {
    const fake = installFake().on("choose_login_visibility", () => ({ ok: null }));
    const ch = visibilityChannel();
    fake.emit("ipc://channel", { id: ch.id, message: ["vis-1", true] });
    expect(visibilityPrompt.get().prompt).toEqual({ id: "vis-1", invisible: true });
    answerVisibility(false);
    expect(visibilityPrompt.get().prompt).toBeNull();
    expect(fake.args("choose_login_visibility")).toEqual({ id: "vis-1", invisible: false });
  });

  it("closes itself as cancelled after 100 seconds", async () => {
    vi.useFakeTimers();
    const fake = installFake().on("choose_login_visibility", () => ({ ok: null }));
    const ch = visibilityChannel();
    fake.emit("ipc://channel", { id: ch.id, message: ["vis-9", false] });
    await vi.advanceTimersByTimeAsync(99_999);
    expect(fake.requests("choose_login_visibility")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(fake.args("choose_login_visibility")).toEqual({ id: "vis-9", invisible: null });
  });
});
