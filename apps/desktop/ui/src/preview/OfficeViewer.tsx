import { useEffect, useRef, useState, type ReactNode } from "react";
import { frameSandbox } from "../model/preview";
import type { Viewer, ZoomState } from "./documentViewer";
import { FRAME_PAGE, guardFrame, keyStep, wheelStep, type ScrollStep } from "./frame";
import type { Loader } from "./PdfViewer";
import { Failure, Tools } from "./Stage";
import { T } from "./texts";

type Shown = "loading" | "loaded" | { error: string };

/** An office document in a sandboxed frame, drawn by the document viewer loaded on first use. */
export function OfficeViewer({
  filename,
  load,
  onClose,
  actions,
}: {
  filename: string;
  load: Loader;
  onClose: () => void;
  actions?: ReactNode;
}) {
  const frame = useRef<HTMLIFrameElement>(null);
  const viewer = useRef<Viewer | null>(null);
  const closing = useRef(onClose);
  closing.current = onClose;
  // each attempt gets a fresh frame; its document is ready once the frame has loaded
  const [attempt, setAttempt] = useState(0);
  const [ready, setReady] = useState(-1);
  const [shown, setShown] = useState<Shown>("loading");
  const [zoom, setZoom] = useState<ZoomState | null>(null);

  useEffect(() => {
    if (ready !== attempt) return;
    const doc = frame.current?.contentDocument;
    const host = doc?.querySelector("main");
    if (!doc || !host) {
      setShown({ error: T.noHost });
      return;
    }
    let live = true;
    // read through a call: the load below awaits, and the cleanup may end it meanwhile
    const alive = () => live;
    const unguard = guardFrame(doc, () => closing.current());
    setShown("loading");
    setZoom(null);
    Promise.all([import("./documentViewer"), load()])
      .then(async ([adapter, bytes]) => {
        if (!live) return;
        const v = adapter.documentViewer(host, filename, (z) => live && setZoom(z));
        viewer.current = v;
        const buffer = bytes.slice().buffer;
        if (!(await v.load({ filename, buffer }))) throw new Error("not shown");
        if (!alive()) return;
        adapter.fitWordPages(host, v);
        setShown("loaded");
      })
      .catch(() => live && setShown({ error: T.docFailed }));
    return () => {
      live = false;
      unguard();
      viewer.current?.destroy();
      viewer.current = null;
    };
  }, [ready, attempt, filename, load]);

  const zooms = shown === "loaded" && zoom && (zoom.canZoomIn || zoom.canZoomOut);
  const page = () => frame.current?.contentDocument?.querySelector("main") ?? null;
  const scroll = (by: (view: { width: number; height: number }) => ScrollStep | null) => {
    const main = page();
    const step = main && by({ width: main.clientWidth, height: main.clientHeight });
    if (!main || !step) return false;
    main.scrollBy(step.left, step.top);
    return true;
  };
  return (
    <div className="vq-office">
      <Tools actions={actions}>
        <span className="vq-hint">
          <span aria-hidden="true">ⓘ</span>
          {T.hint}
        </span>
        {zooms && (
          <span className="vq-zoom" role="group">
            <button
              type="button"
              aria-label={T.zoomOut}
              disabled={!zoom.canZoomOut}
              onClick={() => viewer.current?.zoomOut()}
            >
              −
            </button>
            <button type="button" title={T.fitWidth} onClick={() => viewer.current?.fitToView("width")}>
              {zoom.label}
            </button>
            <button
              type="button"
              aria-label={T.zoomIn}
              disabled={!zoom.canZoomIn}
              onClick={() => viewer.current?.zoomIn()}
            >
              +
            </button>
          </span>
        )}
      </Tools>
      {/* The frame takes no input of its own. A frame sandboxed without scripts runs none of
          the listeners that guardFrame puts on its document (the shell's webview holds to that
          even for the page's own listeners), so after a click into the document the keys, and
          Escape with them, would stay there, and a right click would open the webview's menu.
          A shield over the frame therefore takes the pointer in the page: the stage keeps the
          keyboard focus, so Escape reaches the preview's handler; the page's context-menu
          block covers the document; wheel turns and the scrolling keys move the framed page;
          and no click reaches a link in it. (Letting the pointer pass through the frame is not
          enough: the webview still hands the right click to the frame underneath.) */}
      <div
        className="vq-office-stage"
        data-loaded={shown === "loaded" || undefined}
        tabIndex={-1}
        onContextMenu={(e) => e.preventDefault()}
        onWheel={(e) => scroll((view) => wheelStep(e, view))}
        onKeyDown={(e) => {
          if (e.target === e.currentTarget && scroll((view) => keyStep(e.key, e.shiftKey, view))) e.preventDefault();
        }}
      >
        <iframe
          key={attempt}
          ref={frame}
          title={T.frameTitle}
          sandbox={frameSandbox(filename)}
          srcDoc={FRAME_PAGE}
          tabIndex={-1}
          onLoad={() => setReady(attempt)}
        />
        <div className="vq-office-shield" />
        {shown === "loading" && <p className="vq-hint vq-office-status">{T.docLoading}</p>}
        {typeof shown === "object" && (
          <div className="vq-office-status">
            <Failure
              text={shown.error}
              onRetry={() => {
                setShown("loading");
                setAttempt((a) => a + 1);
              }}
            />
          </div>
        )}
      </div>
    </div>
  );
}
