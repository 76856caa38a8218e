// Words of the call's meeting notes.

/** The meeting-notes button, its invitation and its menu. */
export const CONTROLS = {
  invite: "AI 회의록 비서 부르기",
  button: "AI 회의록",
  summarizing: "AI 회의록을 쓰는 중",
  inviteBefore: "통화에 참여한 사람마다 ",
  inviteBold: "누가 무슨 말을 했는지",
  inviteAfter: " 받아 적고, 통화가 끝나면 화자별로 정리한 회의록을 이 채널에 올립니다.",
  inviteNote:
    "모두의 화면에 기록 중이라고 표시됩니다. 음성은 저장하지 않고 글자만 남깁니다. 마이크를 끄면 그동안의 말은 기록되지 않습니다.",
  cancel: "취소",
  call: "부르기",
  menu: "AI 회의록 · 듣는 중",
  captions: "실시간 자막",
  captionLang: "자막 언어",
  asSpoken: "말한 그대로",
  captionHint: "다른 사람의 말을 이 언어로 번역해 자막으로 보여 줍니다",
  speakLang: "내가 말하는 언어",
  speakHint: "내 말을 받아 적을 때 쓰는 언어입니다",
  record: "지금까지의 기록 보기",
  end: "끝내고 회의록 올리기",
} as const;
