// Reading a picked file for a request that carries it inline.
import { DATA } from "./texts";

/** The file's bytes in Base64, read as a data address. */
export function fileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === "string" ? reader.result : "";
      const at = url.indexOf("base64,");
      resolve(at < 0 ? "" : url.slice(at + "base64,".length));
    };
    reader.onerror = () => {
      reject(new Error(DATA.readFailed));
    };
    reader.readAsDataURL(file);
  });
}
