// The texts of the data layer's own failures.
export const DATA = {
  readFailed: "파일을 읽지 못했습니다.",
  uploadTooLarge: "파일은 20MB까지 올릴 수 있습니다.",
};
