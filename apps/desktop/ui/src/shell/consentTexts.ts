// Texts of the consent dialog: the terms, the two overseas-transfer choices and their details.
export const CONSENT = {
  termsTitle: "서비스 이용 동의",
  transferTitle: "개인정보 국외 이전 동의",
  termsHeading: "서비스 이용약관 · 필수",
  conduct:
    "업무 목적으로만 사용하고, 동료를 존중하며, 회사의 보안 규정과 비밀 유지 의무를 지켜 주세요. 불법 정보나 타인의 권리를 침해하는 내용은 올릴 수 없습니다.",
  termsLink: "이용약관 전문",
  privacyLink: "개인정보처리방침",
  termsCheck: "서비스 이용약관에 동의합니다",
  details: "이전 항목과 보유 기간 등 상세 보기",
  agree: "동의",
  refuse: "거부",
  signOut: "로그아웃",
  cancel: "취소",
  saveAndContinue: "저장하고 계속",
  saveChanges: "변경 저장",
  saving: "저장 중…",
  reload: "다시 불러오기",
  saveFailed: "저장하지 못했습니다. 최신 동의 내역을 다시 불러와 확인해 주세요.",
  loadFailed: "동의 내역을 불러올 수 없습니다. 연결 상태를 확인해 주세요.",
  changed: "동의서가 변경되었습니다. 앱을 업데이트하거나 웹을 새로고침해 주세요.",
} as const;

/** Labels of the detail rows, in the order shown. */
export const DETAIL_LABELS = {
  purpose: "이전 목적",
  items: "이전 항목",
  timing: "이전 시기와 방법",
  retention: "보유 및 이용 기간",
  contact: "문의처",
} as const;

export type DetailKey = keyof typeof DETAIL_LABELS;

export interface ChoiceText {
  title: string;
  recipients: string;
  consequence: string;
  details: Record<DetailKey, string>;
}

export const CHOICE_TEXTS: Record<"push" | "ai", ChoiceText> = {
  push: {
    title: "모바일 푸시 알림",
    recipients: "Google LLC · Apple Inc. (미국)",
    consequence: "거부하면 모바일 푸시 알림을 받을 수 없습니다.",
    details: {
      purpose: "휴대폰 앱으로 새 메시지와 멘션 알림을 보내기 위해",
      items: "기기 알림 토큰, 알림 제목과 미리보기 문구, 대화방 식별자",
      timing: "알림이 생길 때마다 암호화된 통신으로 각 사의 푸시 서비스에 전송",
      retention: "알림 전달에 필요한 기간 동안 보관한 뒤 각 사의 정책에 따라 삭제",
      contact: "Google LLC · Apple Inc. 개인정보 문의 창구, 사내 개인정보 보호 담당자(관리자에게 문의)",
    },
  },
  ai: {
    title: "AI 업무 지원 · 회의 음성 인식",
    recipients: "OpenRouter, Inc. · Deep Infra Inc. (미국)",
    consequence: "거부하면 외부 AI 기능과 자동 제안을 이용할 수 없습니다.",
    details: {
      purpose: "질문 답변, 요약, 번역, 일정 제안과 회의 음성의 텍스트 변환을 위해",
      items: "AI 기능을 쓸 때 선택한 메시지와 문서의 본문, 회의 음성, 질문 내용",
      timing: "기능을 사용할 때마다 암호화된 통신으로 해당 사업자의 서버에 전송",
      retention: "처리 결과를 돌려준 뒤 각 사의 정책에 따라 삭제",
      contact: "OpenRouter, Inc. · Deep Infra Inc. 개인정보 문의 창구, 사내 개인정보 보호 담당자(관리자에게 문의)",
    },
  },
};
