import { useEffect, useRef, useState, type ReactNode } from "react";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { errorText } from "../contract/errors";
import { pdfScale } from "../model/preview";
import { pdfEngine, PDF_OPTIONS } from "./pdfEngine";
import { Failure, Tools } from "./Stage";
import { T } from "./texts";

export type Loader = () => Promise<Uint8Array>;

const isPassword = (e: unknown) =>
  !!e && typeof e === "object" && (e as { name?: unknown }).name === "PasswordException";

/** The failure text of a document that did not open. */
export const openFailure = (e: unknown) => (isPassword(e) ? T.password : T.openFailed + errorText(e));

type Opened = { doc: PDFDocumentProxy } | { error: string } | null;

/** One page of the document on a canvas, as large as fits 2000 by 4000 pixels. */
function Page({ doc, n }: { doc: PDFDocumentProxy; n: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [state, setState] = useState<"drawing" | "drawn" | "failed">("drawing");
  useEffect(() => {
    let live = true;
    let cancel = () => {};
    setState("drawing");
    doc
      .getPage(n)
      .then(async (page) => {
        const base = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: pdfScale(base.width, base.height) });
        const el = canvas.current;
        if (!live || !el) return;
        el.width = Math.ceil(viewport.width);
        el.height = Math.ceil(viewport.height);
        const task = page.render({ canvas: el, viewport });
        cancel = () => task.cancel();
        // a cancelled render rejects, so only a finished one gets here
        await task.promise;
        setState("drawn");
      })
      .catch(() => live && setState("failed"));
    return () => {
      live = false;
      cancel();
    };
  }, [doc, n]);
  return (
    <div className="vq-pdf-page">
      {state === "drawing" && <p className="vq-hint">{T.pageLoading}</p>}
      {state === "failed" && <p className="vq-error">{T.pageFailed}</p>}
      <canvas ref={canvas} aria-label={T.pageLabel(n)} role="img" hidden={state === "failed"} />
    </div>
  );
}

/** A PDF shown one page at a time with the previous and next buttons and the page count. */
export function PdfViewer({ load, actions, compact }: { load: Loader; actions?: ReactNode; compact?: boolean }) {
  const [attempt, setAttempt] = useState(0);
  const [opened, setOpened] = useState<Opened>(null);
  const [page, setPage] = useState(1);
  useEffect(() => {
    let live = true;
    let task: { destroy(): Promise<void> } | null = null;
    setOpened(null);
    setPage(1);
    Promise.all([pdfEngine(), load()])
      .then(([engine, bytes]) => {
        if (!live) return;
        // the engine hands its input to the worker, so a loader's own bytes stay usable for a retry
        const t = engine.getDocument({ data: bytes.slice(), ...PDF_OPTIONS });
        task = t;
        return t.promise.then((doc) => live && setOpened({ doc }));
      })
      .catch((e: unknown) => live && setOpened({ error: openFailure(e) }));
    return () => {
      live = false;
      void task?.destroy();
    };
  }, [load, attempt]);

  const count = opened && "doc" in opened ? opened.doc.numPages : 0;
  return (
    <div className={compact ? "vq-pdf vq-pdf-compact" : "vq-pdf"}>
      <Tools actions={actions}>
        {count > 0 && (
          <span className="vq-pdf-nav">
            <button type="button" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>
              {T.prev}
            </button>
            <span>
              {page} / {count}
            </span>
            <button type="button" disabled={page >= count} onClick={() => setPage((p) => p + 1)}>
              {T.next}
            </button>
          </span>
        )}
      </Tools>
      <div className="vq-pdf-stage">
        {opened === null && <p className="vq-hint">{T.loading}</p>}
        {opened && "error" in opened && <Failure text={opened.error} onRetry={() => setAttempt((a) => a + 1)} />}
        {opened && "doc" in opened && <Page key={page} doc={opened.doc} n={page} />}
      </div>
    </div>
  );
}
