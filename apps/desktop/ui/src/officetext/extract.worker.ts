import { extractText } from "./extract";

// One extraction per worker: the page posts a file and ends the worker once it answers.

self.onmessage = (e: MessageEvent<File>) => {
  const file = e.data;
  void file
    .arrayBuffer()
    .then((buf) => extractText(file.name, new Uint8Array(buf)))
    .catch(() => null)
    .then((text) => {
      self.postMessage(text);
    });
};
