// Words of the window's own strips and prompts.

/** The notification permission strip and its details. */
export const NOTIFY = {
  permission: {
    enabled: "이 PC에서 알림이 허용되어 있습니다.",
    unknown: "이 PC의 알림 권한을 확인할 수 없습니다.",
    undecided: "새 메시지 알림을 받으려면 Mac에서 알림을 허용해 주세요.",
    denied: "이 PC에서 Vantrel Vedov 알림이 꺼져 있습니다.",
    banners_off: "Mac에서 알림 배너가 꺼져 있습니다.",
    sound_off: "Mac에서 알림 사운드가 꺼져 있습니다.",
    system_off: "Windows 전체 알림이 꺼져 있습니다.",
    policy: "조직 정책으로 Windows 알림이 차단되어 있습니다.",
    manifest: "Windows에서 이 앱의 알림을 사용할 수 없습니다.",
  } as Record<string, string>,
  hintPolicy: "알림을 받으려면 조직 관리자에게 문의해 주세요.",
  hintManifest: "앱 설치 상태를 확인하거나 관리자에게 문의해 주세요.",
  hintUndecided: "알림 허용을 누른 뒤 macOS 창에서 허용을 선택하세요.",
  hintWindows:
    "설정 → 시스템 → 알림에서 전체 알림과 Vantrel Zuduv의 배너 및 소리를 확인하세요. 방해 금지가 켜져 있으면 배너가 표시되지 않을 수 있습니다.",
  hintMac:
    "시스템 설정 → 알림 → Vantrel Zuduv에서 알림 허용, 배너, 사운드를 확인하세요. 집중 모드에서는 배너가 표시되지 않을 수 있습니다.",
  hintOther: "시스템 알림 설정에서 Vantrel Vedov를 확인해 주세요.",
  checkFailed: "권한을 확인하지 못했습니다. 시스템 설정을 확인해 주세요.",
  details: "자세히",
  allow: "알림 허용",
  openSettings: "시스템 설정 열기",
  dismiss: "닫기",
  title: "알림 설정",
  checking: "알림 권한을 확인하는 중…",
  closeDetails: "알림 설정 닫기",
  recheck: "다시 확인",
  test: "테스트 알림",
  testRequested: "테스트 알림을 요청했습니다. 배너와 알림 센터를 확인하세요.",
} as const;

/** The connection strip and the dialog it opens while the server cannot be reached. */
export const CONNECTION = {
  seconds: (s: number) => `${s}초`,
  minutes: (m: number, s: number) => `${m}분 ${s}초`,
  hours: (h: number, m: number) => `${h}시간 ${m}분`,
  offline: "인터넷 연결이 끊겼습니다",
  lost: "서버와 연결이 끊겼습니다",
  unreachable: "서버에 연결할 수 없습니다",
  connecting: "연결하는 중…",
  retryIn: (s: number) => `${s}초 후에 다시 연결합니다`,
  retrySoon: "잠시 후 다시 연결합니다",
  back: "다시 연결되었습니다",
  firstConnect: "서버에 연결하는 중…",
  reconnectNow: "지금 다시 연결",
  details: "자세히",
  retrying: "자동으로 다시 연결하고 있습니다. 연결되면 그동안 온 메시지를 다시 불러옵니다.",
  waitingForNetwork: "네트워크가 돌아오면 바로 다시 연결합니다. Wi-Fi나 랜선을 확인해 주세요.",
  downFor: "끊긴 시간",
  attempts: "시도",
  failed: (n: number) => `${n}번 실패`,
  close: "닫기",
} as const;

/** The update strip, the install progress and the dialog of a required update. */
export const UPDATE = {
  preparing: "내려받을 준비 중…",
  installingSoon: " · 설치하는 중, 곧 다시 시작합니다",
  close: "닫기",
  installing: (version: string) => `새 버전 ${version} 설치 중`,
  installSteps: "서명을 확인하고 설치한 뒤 앱을 다시 시작합니다.",
  required: "업데이트가 필요합니다",
  tooOld: (current: string, required: string) =>
    `지금 버전(${current})은 이 서버에서 더 이상 쓸 수 없습니다. ${required} 이상으로 업데이트해 주세요.`,
  updateTo: (version: string) => `${version}(으)로 업데이트`,
  recheck: "다시 확인",
  downloadPage: "내려받기 페이지 열기",
  available: (version: string) => `새 버전 ${version}이 나왔습니다`,
  current: (version: string) => `지금 쓰는 버전 ${version}`,
  automatic: "앱을 완전히 종료한 뒤 다시 실행하면 자동으로 설치합니다.",
  later: "나중에",
  now: "지금 업데이트",
} as const;

/** The page's own title-bar buttons, the startup screen and the toast line. */
export const WINDOW = {
  minimize: "최소화",
  maximize: "최대화",
  restore: "이전 크기로 복원",
  close: "닫기",
  closeTitle: "닫기 · 트레이가 있으면 트레이로 최소화, 없으면 종료",
  starting: "Vantrel Vedov 시작 중",
} as const;
