// Words of the sign-in's own prompts.

/** The question whether to sign in shown as offline. */
export const VISIBILITY = {
  title: "접속 상태 선택",
  invisibleNow: "현재 모든 기기에서 오프라인으로 표시 중입니다. 일반 로그인하면 접속 상태가 다시 표시됩니다.",
  hides: "오프라인으로 로그인하면 모든 기기에서 접속 상태와 입력 중 표시가 숨겨집니다.",
  cancel: "취소",
  offline: "오프라인으로 로그인",
  normal: "일반 로그인",
} as const;

/** The sign-in screen's words. */
export const SIGNIN = {
  subtitle: "퀼미어 사내 메신저",
  title: "로그인",
  changeTitle: "새 비밀번호 설정",
  busy: "처리 중…",
  changeAndSignIn: "변경하고 로그인",
  signIn: "로그인",
  backToSignIn: "로그인으로 돌아가기",
  withPassword: "비밀번호로 로그인",
  withQr: "휴대폰 앱으로 QR 로그인",
  temporaryChecked: "임시 비밀번호를 확인했습니다. 계속하려면 새 비밀번호를 설정하세요.",
  newPassword: "새 비밀번호",
  newPasswordPlaceholder: "8자 이상 입력",
  confirmPassword: "새 비밀번호 확인",
  confirmPlaceholder: "한 번 더 입력",
  login: "이메일 또는 아이디",
  password: "비밀번호",
  otp: "휴대폰 인증 앱의 6자리 코드",
  autoLogin: "이 PC에서 자동 로그인",
  accounts: "계정은 관리자가 발급합니다.",
  version: (v: string) => ` · 버전 ${v}`,
} as const;

/** The sign-in by the phone app's QR code. */
export const QR = {
  preparing: "QR 코드 준비 중…",
  again: "새 QR 코드 요청",
  image: "로그인용 QR 코드",
  number: "확인 번호",
  secondsLeft: (s: number) => `${s}초`,
  where: "휴대폰 앱의 내 정보에서 QR 로그인을 선택하세요.",
  matchOnly: "번호가 일치할 때만 승인하세요.",
} as const;

/** The sign-in's refusals and warnings. */
export const FLOW = {
  tooShort: "새 비밀번호는 8자 이상으로 입력하세요.",
  sameAsTemporary: "임시 비밀번호와 다른 비밀번호를 입력하세요.",
  mismatch: "새 비밀번호가 서로 일치하지 않습니다.",
  autoLoginOff: "공용 PC에서는 선택하지 마세요.",
  autoLoginOn: "공용 PC에서는 자동 로그인을 사용하지 마세요. 다른 사람이 앱을 열어 내 대화와 파일을 볼 수 있습니다.",
  autoLoginTail: "창을 닫아도 로그인 상태가 유지되니 사용 후 꼭 로그아웃하세요.",
  buildInfoFailed: "앱 연결 설정을 불러오지 못했습니다. 앱을 다시 시작해 주세요.",
  serverUnreachable: "서버에 연결할 수 없습니다: ",
  sessionExpired: "세션이 만료되었거나 계정이 비활성화되었습니다. 다시 로그인해 주세요.",
  qrExpired: "QR 코드가 만료되었습니다.",
} as const;
