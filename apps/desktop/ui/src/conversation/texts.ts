// The conversation view's texts.
export const T = {
  noChannel: "채널을 선택하세요",
  loading: "불러오는 중…",
  newMessages: "새 메시지",
  edited: "(편집됨)",
  reply: "답장",
  me: "나",
  unknown: "알 수 없음",
  jumpLatest: " 최신 메시지로 이동",
  typingMany: "여러 명이",
  typingSuffix: " 입력 중…",
  typingNames: "님이",
  sendSuffix: "에 메시지 보내기",
  inThread: "이 주제에 대해 글 남기기…",
  noPermission: "이 채널에 메시지를 보낼 권한이 없습니다",
  noThreadPermission: "이 주제에 글을 쓸 권한이 없습니다",
  notJoined: "채널에 참여하면 메시지를 보낼 수 있습니다",
  replyDeleted: "원문이 삭제되었습니다. 답장을 취소한 후 전송해 주세요.",
  dmSelf: "나만 보는 공간입니다. 메모나 할 일을 적어 두세요.",
  dmOther: "이 대화는 두 분만 볼 수 있습니다. 위쪽의 음성 통화 버튼을 눌러 상대방에게 통화를 요청할 수 있어요.",
  voiceChat: "음성 채널에서 글로 대화하는 곳입니다. 링크나 메모를 남겨 두면 나중에 들어온 사람도 볼 수 있어요.",
  openThread: "주제 대화 열기",
  copyText: "텍스트 복사",
  forward: "메시지 전달",
  select: "여러 개 선택",
  selected: (n: number) => `${n}개 선택`,
  pick: "선택",
  remindLater: "나중에 알림 받기",
  remindWhen: "언제 알려드릴까요?",
  remindCustom: "사용자 지정…",
  save: "보관함에 저장",
  unsave: "보관함에서 빼기",
  addTask: "할 일로 추가",
  taskAdded: "할 일 수집함에 추가했습니다",
  view: "보기",
  markUnread: "읽지 않음으로 표시",
  report: "메시지 신고",
  block: "사용자 차단",
  unblock: "사용자 차단 해제",
  editMessage: "메시지 수정",
  deleteMessage: "메시지 삭제",
  more: "더 보기",
  editHint: "Enter 저장 · Esc 취소",
  addReaction: "반응 추가",
  deleteBoth: "이 메시지를 어떻게 삭제할까요? 나에게서 삭제하면 대화 상대에게는 그대로 보입니다.",
  deleteHideOnly: "나에게서 이 메시지를 삭제할까요? 대화 상대에게는 그대로 보입니다.",
  deleteEveryoneOnly: "모두에게서 이 메시지를 삭제할까요?",
  deleteKeepsReplies: (n: number) => ` 주제 대화의 글 ${n}개는 그대로 남습니다.`,
  hideForMe: "나에게서 삭제",
  deleteForAll: "모두에게서 삭제",
  deleteOnly: "삭제",
  cancel: "취소",
  thread: "주제 대화",
  threadCount: (n: number) => `글 ${n}개`,
  threadEmpty: "아직 글이 없습니다. 이 주제에 첫 글을 남겨 보세요",
  threadMissing: "글을 찾을 수 없습니다 (삭제되었을 수 있습니다)",
  retry: "다시 시도",
  threadSummary: (n: number) => `주제 대화 · 글 ${n}개`,
  openIt: "열어 보기",
  follow: "이 주제 새 글 알림 받기",
  unfollow: "이 주제 새 글 알림 끄기",
  showRootInChannel: "채널에서 원래 글 보기",
  showThreadInChannel: "채널에서 주제 보기",
  alsoInChannel: "채널에도 같이 올림",
  cancelReply: "답장 취소",
  members: "멤버",
  membersFind: "멤버 찾기",
  membersSubtitle: (name: string, n: number) => `#${name} · ${n}명`,
  app: "앱",
  webhookTag: "웹훅",
  aiTag: "AI",
  /** The author name of the assistant's messages, which have neither a user nor a webhook. */
  aiName: "AI 비서",
  close: "닫기",
  mentionHere: "지금 활동 중인 채널 멤버에게 알림",
  mentionChannel: "이 채널의 모든 멤버에게 알림",
  mentionAi: "AI 비서에게 묻기 — 이 대화방을 읽고 주제로 답합니다 (모두가 봄)",
  attach: "파일 첨부",
  formatting: "서식",
  noAttach: "파일을 첨부할 권한이 없습니다.",
  uploadLimit: (size: string) => `서버 업로드는 파일당 ${size}까지 가능합니다.`,
  perFileLimit: (size: string) => `파일당 ${size}까지 올릴 수 있습니다.`,
  imagesNeedUpload: "이미지를 첨부하려면 업로드 권한이 필요합니다.",
  cannotSend: "선택한 파일을 전송할 수 없습니다.",
  photosMax: "사진은 한 번에 100장까지 보낼 수 있습니다.",
  filesMax: "일반 파일이 포함되면 한 번에 10개까지 보낼 수 있습니다.",
  photosRange: "사진은 1~100장까지 선택할 수 있습니다.",
  photosStopped: "사진 전송이 중지되었습니다.",
  emptyImage: "빈 이미지는 보낼 수 없습니다.",
  imageTooLarge: "이미지 크기가 업로드 한도를 초과했습니다.",
  noImagePermission: "이 대화에 이미지를 첨부할 권한이 없습니다.",
  sendFilesTitle: (label: string, inThread: boolean) =>
    inThread ? `${label} 주제 대화로 파일 보내기` : `${label}에 파일 보내기`,
  photoNote: (count: number, batches: number) =>
    `사진 ${count}장 · 10장씩 ${batches}개 메시지로 보냅니다. 설명은 첫 묶음에 표시됩니다.`,
  photoUploading: (done: number, total: number, name: string) => `사진 업로드 ${done}/${total} · ${name}`,
  photoPosting: (done: number, total: number) => `사진 전송 중 · ${done}/${total}장`,
  photoFailed: (sent: number, left: number, error: string) => `${sent}장 전송 완료 · ${left}장 남음. ${error}`,
  alsoSend: (label: string) => `${label} 대화에도 함께 보냅니다.`,
  direct: "직접 전송",
  directNote: "상대방이 받을 때까지 앱을 열어 두세요.",
  directUnavailable: "이 대화에서 직접 전송을 사용할 수 없습니다.",
  server: "서버 업로드",
  serverNote: "앱을 닫아도 상대방이 내려받을 수 있습니다.",
  serverAskable: "업로드한 문서에 대해 AI에게 질문할 수 있습니다.",
  noUpload: "파일 업로드 권한이 없습니다.",
  directImages: "이미지는 서버에 올려 대화에 표시하고, 나머지 파일만 직접 전송합니다.",
  messageOptional: "메시지 (선택)",
  messagePlaceholder: "파일과 함께 보낼 메시지",
  addFiles: "파일 추가",
  remove: "빼기",
  sendDirect: "직접 보내기",
  sendServer: "서버에 올리기",
  resendPhotos: "남은 사진 다시 보내기",
  sendingFiles: "전송 중…",
  stop: "중지",
  peer: "상대",
  connecting: "와 안전한 연결을 만드는 중…",
  encrypted: "암호화해서 ",
  done: "완료",
  cancelled: "취소됨",
  failed: "실패",
  reveal: "폴더에서 보기",
  relayed: "서버 경유",
  relayedTitle:
    "두 PC가 직접 연결되지 않아 서버를 거쳐 전달합니다. 암호화된 채로 지나가므로 서버는 내용을 볼 수 없고, 저장하지도 않습니다.",
  encryptedTag: "암호화",
  e2eTitle: "종단 간 암호화: 보내는 사람과 받는 사람 앱만 내용을 풀 수 있습니다.",
  httpsTitle: "HTTPS로 암호화되어 서버와 주고받습니다.",
  channelStart: (name: string) => `#${name} 채널의 맨 처음입니다.`,
  previewing: (name: string) => `#${name} 채널을 미리 보는 중입니다.`,
  toBrowse: "채널 탐색으로",
  joinChannel: "채널 참여",
} as const;

// The channel menu, its dialogs and the details panel.
export const CH = {
  details: "채널 세부정보",
  dmDetails: "대화 세부정보",
  star: "즐겨찾기에 추가",
  unstar: "즐겨찾기 해제",
  mute: "알림 끄기",
  unmute: "알림 켜기",
  archive: "채널 보관",
  unarchive: "보관 해제",
  toSection: "섹션으로 이동",
  defaultPlace: "기본 위치로",
  newSection: "새 섹션 만들기…",
  sectionName: "새 섹션 이름",
  markRead: "읽음으로 표시",
  invite: "사람 추가",
  settings: "채널 설정",
  leave: (name: string) => `#${name} 나가기`,
  leaveDm: "대화방 나가기",
  moveCategory: "카테고리 이동…",
  moveCategoryTitle: (name: string) => `#${name} 카테고리 이동`,
  category: "카테고리",
  noCategory: "없음 (일반 채널 목록)",
  syncCategory: "카테고리 권한과 동기화 — 이 카테고리를 볼 수 있는 사람만 채널을 봅니다",
  syncOff: "체크를 끄면 채널의 지금 권한을 그대로 유지합니다.",
  privateCategory: "비공개 채널은 카테고리로 옮겨도 초대된 사람만 볼 수 있습니다.",
  leaveCategory: "카테고리에서 빼도 채널 권한은 지금 그대로 유지됩니다.",
  move: "옮기기",
  deleteChannel: "채널 삭제",
  deleteAsk: (name: string) => `#${name} 채널을 삭제할까요?`,
  deleteWarn: "모든 참여자의 목록에서 채널이 사라집니다. 메시지와 첨부 파일도 함께 삭제되며 복구할 수 없습니다.",
  deleting: "삭제 중…",
  save: "저장",
  add: "추가",
  favourite: "즐겨찾기",
  starred: "즐겨찾기됨",
  notifyOn: "알림 켜짐",
  notifyOff: "알림 꺼짐",
  memberCount: (n: number) => ` 멤버 ${n}`,
  description: "설명",
  noDescription: "설명이 없습니다",
  edit: "편집",
  managers: "관리자",
  owner: "방장",
  moderator: "관리자",
  release: "해제",
  appoint: "지정하기",
  noManagers: "아직 지정된 관리자가 없습니다.",
  managerNote: (voice: boolean, canAppoint: boolean) =>
    "관리자는 이 채널에서 다른 사람의 메시지를 지우고, 이름·설명을 바꾸고, 멤버를 내보낼 수 있습니다" +
    (voice ? " (음성 채널에서는 마이크·카메라 끄기와 다른 채널로 옮기기도)" : "") +
    "." +
    (canAppoint ? (voice ? " 음성 채널에 들어온 사람을 눌러 지정하세요." : " 멤버 목록의 ⋯ 메뉴에서 지정하세요.") : ""),
  scope: "공개 범위",
  scopePrivate: "비공개 채널 — 초대받은 사람만 볼 수 있습니다",
  scopePublic: "공개 채널 — 누구나 찾아서 참여할 수 있습니다",
  notify: "알림",
  notifyMutedNote: "이 채널은 알림이 꺼져 있습니다. 나를 멘션한 메시지만 배지로 표시됩니다.",
  notifyOnNote: "새 메시지는 굵게 표시되고, 멘션은 데스크톱 알림을 보냅니다.",
  dmInfo: "대화 정보",
  unitTag: (unit: string) => `${unit} 전용`,
  descriptionMax: 1024,
} as const;

// The report dialog.
export const REPORT = {
  title: "메시지 신고",
  note: "워크스페이스 관리자는 신고자 이름, 신고 사유, 이 메시지 내용과 첨부파일 이름을 확인할 수 있습니다. 작성자에게는 알리지 않습니다.",
  reason: "신고 사유",
  reasons: [
    ["harassment", "욕설·괴롭힘"],
    ["spam", "스팸·사기"],
    ["sexual", "성희롱·음란물"],
    ["privacy", "개인정보 노출"],
    ["other", "기타"],
  ] as const,
  details: (required: boolean) => `상세 내용 ${required ? "(필수)" : "(선택)"}`,
  detailsMax: 500,
  tooLong: "500자 이내로 적어 주세요.",
  submit: "신고하기",
  submitting: "접수 중…",
  changed: "수정되거나 삭제된 메시지입니다. 다시 확인해 주세요.",
  received: "신고가 접수되었습니다.",
  duplicate: "이미 신고한 메시지입니다.",
  attached: (names: string) => `첨부 · ${names}`,
  image: "[이미지]",
  card: "메시지 카드",
  block: "사용자 차단",
  blockAsk: (name: string) =>
    `${name}님을 차단할까요? 이 사람의 메시지가 가려지고, 알림과 1:1 메시지를 받지 않습니다. 언제든 해제할 수 있습니다.`,
  blockConfirm: "차단",
  blocked: "차단한 사용자입니다. 메시지가 가려지고 알림과 1:1 메시지를 받지 않습니다.",
  unblock: "차단 해제",
  close: "닫기",
} as const;

// The forward dialog.
export const FWD = {
  title: "메시지 전달",
  origin: (name: string) => `${name}님의 메시지 전달`,
  withFiles: (n: number) => `첨부파일 ${n}개 포함`,
  expired: "만료된 첨부가 있어 파일은 전달할 수 없습니다.",
  direct: "직접 전송 파일은 제외됩니다. 파일은 기기에 저장한 후 다시 첨부해 주세요.",
  changed: "원본이 변경되거나 삭제되었습니다. 대화에서 다시 확인해 주세요.",
  nothing: "전달할 본문이나 서버 첨부파일이 없습니다.",
  note: "원본 방에 없는 사람도 전달된 내용을 볼 수 있습니다. 원본을 삭제해도 전달본은 남습니다.",
  privateChannel: "비공개 채널",
  publicChannel: "공개 채널",
  toMe: "나에게 보내기",
  search: "이름, 아이디, 채널 검색",
  noAttach: "첨부 권한 없음",
  uncheckNoAttach: "첨부 권한이 없는 대화방을 선택 해제해 주세요.",
  none: "전달할 수 있는 대화가 없습니다.",
  send: (n: number) => `${n}곳에 전달`,
  pick: "전달할 대화를 선택하세요",
  sending: "전달 중…",
  sent: "전달 완료",
  done: (n: number) => `${n}개 대화방에 전달했습니다.`,
  ok: "확인",
  page: 60,
} as const;

// Scheduling a message from the composer.
export const SCHEDULE = {
  button: "예약 전송",
  when: "보낼 시각",
  confirm: "예약",
  planned: (at: string) => `${at}에 보낼 예정입니다 · 사이드바의 '예약 메시지'에서 관리`,
} as const;

export const PASS = "통과";

export const LADDER_TITLE = "사다리타기";

export const TOOL = {
  button: "투표 · 사다리타기",
  poll: "투표",
  ladder: "사다리타기",
  pollTitle: "투표 제목",
  pollTitleHint: "예) 회식 날짜를 골라 주세요",
  options: "선택 항목",
  option: (n: number) => `항목 ${n}`,
  addOption: "＋ 항목 추가",
  remove: "삭제",
  multiple: "복수 선택",
  anonymous: "익명 투표",
  deadline: "마감 시각",
  optional: "선택 사항",
  postPoll: "투표 올리기",
  ladderTitle: "사다리 제목",
  ladderTitleHint: "예) 오늘 커피는 누가 살까요?",
  players: "참여자와 결과",
  addPlayer: "＋ 참여자 추가",
  name: "이름",
  result: "결과",
  firstPrizeHint: "예) 커피 사기",
  loadMembers: "대화방 인원 불러오기",
  ladderHint: "결과는 무작위로 섞습니다. 빈칸은 ‘통과’가 됩니다.",
  postLadder: "사다리 만들기",
  posting: "게시 중…",
  count: (n: number, most: number) => `${n} / ${most}`,
  cancel: "취소",
} as const;

export const TOOL_ERRORS = {
  noTitle: "투표 제목을 입력하세요.",
  emptyName: "참여자 이름을 모두 입력하세요.",
  emptyOption: "선택 항목을 모두 입력하세요.",
  sameName: "참여자 이름을 구분해 주세요.",
  sameOption: "중복된 항목이 있습니다.",
  pastDeadline: "미래의 마감 시각을 선택하세요.",
  oneResult: "서로 다른 결과를 두 가지 이상 입력하세요. 빈칸은 통과입니다.",
  tooMany: "참여자가 12명을 넘습니다. 참여할 사람을 직접 입력하세요.",
  tooFew: "두 명 이상의 이름을 직접 입력하세요.",
} as const;

export const SLASH = {
  mentionList: "멘션",
  commandList: "명령",
  optionList: "명령 옵션",
  required: "필수",
  optional: "선택",
  subcommands: "하위 명령: ",
  usage: "사용법: ",
  types: {
    boolean: "예/아니오",
    integer: "정수",
    number: "숫자",
    user: "@사용자",
    channel: "#채널",
    string: "텍스트",
  } as Record<string, string>,
} as const;

// A file shared directly between two PCs, as its card says where it stands.
export const SHARED_STATUS = {
  stopped: "공유가 중지된 파일입니다",
  uploading: (pct: number) => `클라우드에 올리는 중 ${pct}%`,
  uploadFailed: "클라우드 업로드 실패",
  uploadCancelled: "클라우드 업로드 취소됨",
  sending: "보내는 중",
  delivered: "전송 완료",
  directFailed: "직접 전송 실패",
  noAnswer: "상대방 응답 없음",
  waiting: "상대방 응답 대기 중",
  downloading: (pct: number) => `클라우드에서 받는 중 ${pct}%`,
  downloaded: "클라우드에서 받았습니다",
  asking: (who: string) => `${who}님 PC에 클라우드 업로드를 요청하는 중…`,
  ownerUploading: (who: string, pct: number | null) =>
    `${who}님 PC에서 클라우드에 올리는 중${pct === null ? "…" : ` ${pct}%`}`,
  receiving: "받는 중",
  receiveFrom: (who: string) => `${who}님에게 직접 받기`,
  failed: "실패",
  restartFailed: "공유를 다시 시작하지 못했습니다. 파일이 이 PC에 있는지 확인해 주세요.",
} as const;

export const MARKS = {
  onlyYou: "나에게만 표시",
  close: "닫기",
  someone: "누군가",
  commandBefore: "님이 ",
  commandAfter: " 명령을 사용했습니다",
  lastReply: "마지막 글 ",
  blockedMessage: "차단한 사용자의 메시지입니다.",
  show: "보기",
  unblock: "차단 해제",
  saved: " 보관함에 저장됨",
  reminderBefore: " · ",
  reminderAfter: " 알림",
  threadReply: " 주제 대화에 남긴 글입니다 · ",
  openThread: "주제 대화 보기",
} as const;

// A ladder's card and its game.
export const LADDER_CARD = {
  walking: (name: string) => `${name}님이 내려가는 중…`,
  suspense: (name: string) => `${name}님의 결과는…?`,
  hidden: "결과는 도착하면 공개됩니다.",
  stopAfter: "이번 차례까지만 보기",
  going: "진행 중…",
  arrived: "도착!",
  everyone: "한 명씩 모두 타기",
  theRest: "남은 사람 이어서 타기",
  replay: "처음부터 다시 보기",
  title: "사다리타기",
  pickHint: "이름을 누르면 사다리를 탑니다.",
  tag: (n: number) => `사다리타기 · ${n}명`,
  play: "사다리 타기",
  mismatch: "사다리를 다시 열어 주세요.",
} as const;

// A poll's card and its ballot.
export const POLL_CARD = {
  unknown: "알 수 없음",
  loading: "투표를 불러오는 중…",
  public: "참여자의 이름과 선택 항목이 대화방에 공개됩니다.",
  closeWarning: "마감 후에는 투표를 변경할 수 없습니다.",
  back: "돌아가기",
  closeConfirm: "마감 확정",
  close: "투표 마감",
  withdraw: "내 투표 취소",
  change: "투표 변경",
  vote: "투표하기",
  tag: "투표",
  deadline: (at: string) => `${at} 마감`,
  voteOrResults: "투표하기 · 결과 보기",
  results: "결과 보기",
} as const;

// Who read a message.
export const RECEIPTS_DIALOG = {
  title: "읽음 확인",
  failed: "읽음 정보를 불러오지 못했습니다.",
  retry: "다시 시도",
  loading: "불러오는 중…",
  nobody: "확인할 다른 참여자가 없습니다.",
  find: "이름, 부서 또는 아이디 검색",
  who: "메시지를 보낼 때부터 참여 중인 사람만 표시합니다. 읽음 기록이 없으면 안 읽음으로 표시합니다.",
  read: "읽음",
  delivered: "전송 완료",
} as const;

// A shared file's card: its buttons, the hint on receiving through the cloud, and the restart notice.
export const SHARED_CARD = {
  unshare: "공유 중지",
  upload: "클라우드에 업로드",
  restart: "공유 재시작",
  receive: "받기",
  cloudReceive: "클라우드로 받기",
  cloudCancel: "클라우드로 받기 취소",
  open: "열기",
  reveal: "폴더에서 보기",
  cloudHint: "보낸 사람 PC가 파일을 클라우드에 올리면 바로 내려받습니다. 직접 받기가 느리거나 안 될 때 쓰세요.",
  restarted: "공유를 다시 시작했습니다.",
} as const;

// A message's photos as an album.
export const ALBUM = {
  previous: "이전 사진",
  next: "다음 사진",
  allExpired: (n: number) => `사진 ${n}장 · 보관 기간 만료`,
  downloading: "다운로드를 시작했습니다.",
  summary: (n: number, size: string) => `사진 ${n}장 · ${size}`,
  downloadAll: "전체 다운로드",
  someExpired: (n: number) => ` 보관 기간 만료 · ${n}장`,
} as const;

// An attachment in a message and its preview.
export const ATTACHMENT = {
  broken: "이미지를 표시할 수 없습니다.",
  close: "닫기",
  extending: "연장 중…",
  extend: "30일 연장",
  preview: (name: string) => `${name} 미리보기`,
  loading: "이미지 불러오는 중",
  enlarge: (name: string) => `${name} 크게 보기`,
  expired: (at: string) => `보관 기간 만료 · ${at}`,
} as const;

// The composer's formatting buttons, in their order, and the table the table button inserts.
export const FORMAT_LABELS = {
  bold: "굵게 (⌘B)",
  italic: "기울임 (⌘I)",
  strike: "취소선 (⌘⇧X)",
  code: "코드",
  link: "링크",
  bullets: "글머리 기호",
  quote: "인용",
  codeBlock: "코드 블록",
  checklist: "체크리스트",
  table: "표 삽입",
} as const;
export const FORMAT_TABLE = "| 항목 | 내용 |\n| --- | --- |\n| 예시 1 | 설명 1 |\n| 예시 2 | 설명 2 |\n";

export const MANAGE = {
  menu: "관리",
  appoint: "관리자로 지정",
  dismiss: "관리자에서 해제",
  remove: "채널에서 내보내기",
} as const;

// A poll's summary line and its bars.
export const POLL_SUMMARY = {
  closed: "마감",
  open: "진행 중",
  anonymous: "익명",
  public: "공개",
  multiple: "복수 선택",
  single: "단일 선택",
  participants: (n: number) => `${n}명 참여`,
  bar: (votes: number, share: number) => `${votes}표 · ${share}%`,
} as const;

// The read and unread groups of a message's receipts.
export const RECEIPT_GROUPS = {
  unknown: "알 수 없는 사용자",
  read: "읽음",
  unread: "안 읽음",
  count: (n: number) => `${n}명`,
  found: (found: number, n: number) => `${found} / ${n}명`,
  noMatch: "검색 결과가 없습니다.",
  noneRead: "아직 읽은 사람이 없습니다.",
  allRead: "모두 읽었습니다.",
} as const;

// How long an attachment is kept.
export const RETENTION = {
  line: (at: string, n: number, most: number) => `${at} 만료 · 연장 ${n}/${most}회`,
} as const;

// When a saved message reminds, in the menu's order.
export const REMINDER_LABELS = {
  "20m": "20분 후",
  "1h": "1시간 후",
  "3h": "3시간 후",
  tomorrow: "내일 오전 9시",
  nextMonday: "다음 주 월요일 오전 9시",
} as const;

export const DROP = {
  title: (label: string) => `${label}에 파일 보내기`,
  hint: "여기에 파일을 놓으세요",
} as const;

// A message's translation under it.
export const TRANSLATION = {
  working: "번역 중…",
  language: "번역 언어",
  hide: "번역 숨기기",
} as const;

export const TRANSFER_LINE = {
  sendingTo: (who: string, enc: string) => `${who}에게 ${enc}보내는 중`,
  receivingFrom: (who: string, enc: string) => `${who}에게서 ${enc}받는 중`,
  uploading: "업로드 중",
  downloading: "다운로드 중",
  list: "전송",
} as const;

// Single lines: a bot button's states, the reaction picker, a group in the mention list, a voice
// room's chat, the send dialog's summary, a reaction's people and the message menu's translation.
export const LINES = {
  running: "처리 중…",
  cancel: "취소",
  confirm: "확인",
  addReaction: "반응 추가",
  closePicker: "닫기",
  groupDetail: (name: string, n: number) => `${name} · ${n}명`,
  voiceChat: (name: string) => `${name} 채팅`,
  sendSummary: (label: string, n: number, size: string) => `${label} · ${n}개, ${size}`,
  reacted: (names: string, emoji: string) => `${names}님이 ${emoji} 반응`,
  translate: "다른 언어로 번역",
} as const;
