// Texts of the library.
export const T = {
  tooLarge: "파일은 20MB까지 올릴 수 있습니다.",
  readFailed: "파일을 읽지 못했습니다.",
} as const;
