import { useEffect, useState, type ReactNode } from "react";
import Markdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { MessageLink } from "../ui/MessageText";
import { isOpenableMessageLink } from "../contract/shell";
import { INLINE_TYPES, type Notice, type NoticeFile } from "./model";
import { noticeImage } from "./api";
import { rehypeSpans } from "./spans";
import { RICH, T } from "./texts";

// A notice body: the chat's Markdown with the notice's own inline images at their width,
// colour marks, and no raw HTML but "<br>" inside table cells. Links open as the chat's do:
// web and mail addresses through the opener, anything else stays text.

const WIDTH_AFTER_IMAGE = /(!\[[^\]]*\]\(notice:([0-9a-f-]{36})\))\[\]\(#width-(25|50|75|100)\)/g;
const NOTICE_SRC = /^notice:([0-9a-f-]{36})$/;

/** Moves a width mark that follows a notice image into the image's title. */
export const widthIntoTitle = (body: string) =>
  body.replace(
    WIDTH_AFTER_IMAGE,
    (_, _img: string, id: string, w: string) => `![${RICH.imageAlt}](notice:${id} "${w}%")`,
  );

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

/** "<br>" becomes a line break; any other raw HTML is shown as text. */
function rawHtml() {
  const walk = (n: MdNode) => {
    n.children = n.children?.flatMap((c) => {
      if (c.type !== "html") return [c];
      if (/^<br\s*\/?>$/i.test(c.value ?? "")) return [{ type: "break" }];
      return [{ type: "text", value: c.value }];
    });
    n.children?.forEach(walk);
  };
  return walk;
}

/** An inline image's bytes: a new one's from the chosen file, a saved one's through the notice. */
export function readNoticeImage(file: NoticeFile, notice: Notice | null): Promise<Uint8Array> {
  if (file.local) return file.local.arrayBuffer().then((b) => new Uint8Array(b));
  if (notice) return noticeImage(notice.id, notice.version, file.id);
  return Promise.reject(new Error("no source"));
}

function Img({ file, notice, width }: { file: NoticeFile; notice: Notice | null; width: string | null }) {
  const [src, setSrc] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let url: string | null = null;
    let live = true;
    const bytes = readNoticeImage(file, notice);
    bytes
      .then((b) => {
        if (!live) return;
        url = URL.createObjectURL(new Blob([b.slice().buffer], { type: file.content_type ?? "image/png" }));
        setSrc(url);
      })
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [file, notice]);
  if (failed) return <span className="qm-img-error">{RICH.imageUnshown(file.filename)}</span>;
  if (!src) return <span className="qm-img-loading">{RICH.imageLoading}</span>;
  return <img src={src} alt={file.filename} style={width ? { width } : undefined} />;
}

export function NoticeBody({
  body,
  files,
  notice,
  onEnlarge,
}: {
  body: string;
  files: readonly NoticeFile[];
  notice: Notice | null;
  /** Given, each inline image is a button that shows its attachment large. */
  onEnlarge?: (file: NoticeFile) => void;
}) {
  const components: Components = {
    a({ href = "", children }): ReactNode {
      return <MessageLink href={href}>{children}</MessageLink>;
    },
    img({ src = "", alt, title }): ReactNode {
      const m = NOTICE_SRC.exec(src);
      if (!m) return <span className="vq-img-alt">{alt ?? ""}</span>;
      const file = files.find((f) => f.id === m[1] && INLINE_TYPES.includes(f.content_type ?? ""));
      if (!file) return <span className="qm-img-missing">{RICH.imageMissing}</span>;
      const width = title && /^(25|50|75|100)%$/.test(title) ? title : null;
      const img = <Img file={file} notice={notice} width={width} />;
      if (!onEnlarge) return img;
      return (
        <button
          type="button"
          className="qm-img-button"
          aria-label={T.enlarge(file.filename)}
          onClick={() => onEnlarge(file)}
        >
          {img}
        </button>
      );
    },
  };
  return (
    <div className="qm-notice-body">
      <Markdown
        remarkPlugins={[remarkGfm, rawHtml]}
        rehypePlugins={[rehypeSpans]}
        components={components}
        urlTransform={(url) => (NOTICE_SRC.test(url) || url.startsWith("#") || isOpenableMessageLink(url) ? url : "")}
      >
        {widthIntoTitle(body)}
      </Markdown>
    </div>
  );
}
