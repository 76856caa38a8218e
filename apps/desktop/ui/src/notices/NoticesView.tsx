import { useEffect, useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, workspace } from "../store/workspace";
import { has } from "../model/permissions";
import { errorText } from "../store/nav";
import { deleteNotice, getNotice, listNotices, markRead, syncNotices } from "./api";
import { INLINE_TYPES, noticeSummary, PAGE, previewNote, type Notice, type NoticeFile } from "./model";
import { commands } from "../contract/commands";
import { errorCode, ErrorCode } from "../contract/errors";
import { previewKind } from "../model/preview";
import { Slot } from "../store/slots";
import { attachmentLoader } from "../preview";
import { sizeText } from "../model/preview";
import { NoticeBody } from "./NoticeBody";
import { NoticeEditor } from "./NoticeEditor";
import { T } from "./texts";
import { Dialog } from "../ui/Dialog";
import "./notices.css";
import { Icon } from "../ui/icons";

const SEARCH_DELAY_MS = 200;
const day = (iso: string) => iso.slice(0, 10);

type Download = { state: "idle" | "running" | "failed" } | { state: "done"; transferId: string };

/** Saves the file; once saved it can be shown in its folder until the file is gone. */
function DownloadButton({ noticeId, file }: { noticeId: string; file: NoticeFile }) {
  const [download, setDownload] = useState<Download>({ state: "idle" });
  const [error, setError] = useState<string | null>(null);
  const { state } = download;
  const label = { idle: T.download, running: T.downloading, failed: T.retryDownload, done: T.downloadAgain }[state];
  const reveal = (transferId: string) => {
    setError(null);
    commands.reveal_download({ transferId }).catch((e: unknown) => {
      // the saved file has been moved or deleted: what was remembered of it goes
      if (errorCode(e) === ErrorCode.FileMissing) setDownload({ state: "idle" });
      setError(errorText(e));
    });
  };
  return (
    <>
      <button
        type="button"
        title={T.downloadTitle(file.filename)}
        disabled={state === "running"}
        onClick={() => {
          setDownload({ state: "running" });
          setError(null);
          const { id, filename, size, content_type } = file;
          commands
            .download_attachment({ attachment: { id, filename, size, content_type }, library: false, noticeId })
            .then((transferId) => setDownload({ state: "done", transferId }))
            .catch((e: unknown) => {
              setDownload({ state: "failed" });
              setError(errorText(e));
            });
        }}
      >
        {label}
      </button>
      {download.state === "done" && (
        <button type="button" onClick={() => reveal(download.transferId)}>
          {T.reveal}
        </button>
      )}
      {error && <span role="alert">{error}</span>}
    </>
  );
}

const attachmentOf = ({ id, filename, size, content_type }: NoticeFile) => ({ id, filename, size, content_type });

/** A notice file in the preview; its bytes, an image's too, come through the notice. */
function NoticeFilePreview({ noticeId, file, onClose }: { noticeId: string; file: NoticeFile; onClose: () => void }) {
  const [load] = useState(() => attachmentLoader(file.id, false, noticeId));
  return <Slot name="attachmentPreview" props={{ file: attachmentOf(file), load, onClose }} />;
}

function NoticeFileRow({ noticeId, file }: { noticeId: string; file: NoticeFile }) {
  const [open, setOpen] = useState(false);
  const [close] = useState(() => () => setOpen(false));
  const line = (
    <>
      <Icon name={INLINE_TYPES.includes(file.content_type ?? "") ? "image" : "file"} /> {file.filename} ·{" "}
      {sizeText(file.size)}
      {previewNote(file)}
    </>
  );
  return (
    <li data-testid="notice-attachment">
      {previewKind(file) === "none" ? (
        <span>{line}</span>
      ) : (
        <button type="button" aria-label={T.previewLabel(file.filename)} onClick={() => setOpen(true)}>
          {line}
        </button>
      )}
      <DownloadButton noticeId={noticeId} file={file} />
      {open && <NoticeFilePreview noticeId={noticeId} file={file} onClose={close} />}
    </li>
  );
}

function NoticeDialog({
  id,
  manager,
  onEdit,
  onClose,
}: {
  id: string;
  manager: boolean;
  onEdit: (n: Notice) => void;
  onClose: () => void;
}) {
  const [n, setN] = useState<Notice | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [enlarged, setEnlarged] = useState<NoticeFile | null>(null);
  const [closeEnlarged] = useState(() => () => setEnlarged(null));
  useEffect(() => {
    let live = true;
    getNotice(id)
      .then(async (got) => {
        if (!live) return;
        setN(got);
        if (!got.is_read) {
          await markRead(got);
          syncNotices();
        }
      })
      .catch((e: unknown) => live && setError(errorText(e)));
    return () => {
      live = false;
    };
  }, [id]);
  return (
    <Dialog form wide title={T.title} onClose={onClose}>
      {error && <p role="alert">{error}</p>}
      {n && (
        <>
          {n.pinned && <span className="qm-tag">{T.pinned}</span>}
          <h3>{n.title}</h3>
          <p className="qm-hint">
            {T.byline(n.author_name, n.created_at.replace("T", " ").slice(0, 16))}
            {n.updated_at !== n.created_at && T.editedAt(n.updated_at.replace("T", " ").slice(0, 16))}
          </p>
          <NoticeBody body={n.body} files={n.files} notice={n} onEnlarge={setEnlarged} />
          {enlarged && <NoticeFilePreview noticeId={n.id} file={enlarged} onClose={closeEnlarged} />}
          {n.files.length > 0 && (
            <>
              <h3>{T.attachments(n.files.length)}</h3>
              <ul className="qm-list">
                {n.files.map((f) => (
                  <NoticeFileRow key={f.id} noticeId={n.id} file={f} />
                ))}
              </ul>
            </>
          )}
          {manager && (
            <footer className="qm-confirm">
              <button type="button" onClick={() => onEdit(n)}>
                {T.edit}
              </button>
              <button
                type="button"
                onClick={() => {
                  if (!window.confirm(T.confirmDelete)) return;
                  deleteNotice(n)
                    .then(() => {
                      syncNotices();
                      onClose();
                    })
                    .catch((e: unknown) => setError(T.deleteFailed + errorText(e)));
                }}
              >
                {T.remove}
              </button>
            </footer>
          )}
        </>
      )}
    </Dialog>
  );
}

export function NoticesView() {
  const revision = useStore(workspace, (s) => s.noticeRevision);
  const manager = useStore(workspace, (s) => has(myPermissions(s), "MANAGE_NOTICES"));
  const [q, setQ] = useState("");
  const [unread, setUnread] = useState(false);
  const [offset, setOffset] = useState(0);
  const [page, setPage] = useState<{ items: Notice[]; has_more: boolean } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [openId, setOpenId] = useState<string | null>(null);
  const [editing, setEditing] = useState<Notice | null | "new">(null);

  useEffect(() => {
    let live = true;
    const t = setTimeout(
      () => {
        listNotices(q.trim(), unread, offset)
          .then((p) => {
            if (!live) return;
            if (p.items.length === 0 && offset > 0) setOffset(0);
            else setPage(p);
            setError(null);
          })
          .catch((e: unknown) => live && setError(errorText(e)));
      },
      q.trim() ? SEARCH_DELAY_MS : 0,
    );
    return () => {
      live = false;
      clearTimeout(t);
    };
  }, [q, unread, offset, revision]);

  const empty = !page ? T.loading : q.trim() ? T.noResults : unread ? T.allRead : T.none;
  return (
    <section className="qm-view" aria-label={T.title}>
      <header className="qm-view-head">
        <h1>{T.title}</h1>
        {manager && (
          <button type="button" onClick={() => setEditing("new")}>
            {T.create}
          </button>
        )}
      </header>
      <div className="qm-toolbar">
        <input
          type="search"
          placeholder={T.search}
          aria-label={T.search}
          maxLength={150}
          value={q}
          onChange={(e) => {
            setQ(e.currentTarget.value);
            setOffset(0);
          }}
        />
        {([false, true] as const).map((u) => (
          <button
            key={String(u)}
            type="button"
            aria-pressed={unread === u}
            onClick={() => {
              setUnread(u);
              setOffset(0);
            }}
          >
            {u ? T.unread : T.all}
          </button>
        ))}
        <button type="button" onClick={syncNotices}>
          {T.refresh}
        </button>
      </div>
      {error && <p role="alert">{error}</p>}
      {/* a first load that failed shows its error alone, not the loading note beside it */}
      {(page ? page.items.length === 0 : !error) && <p className="qm-empty">{empty}</p>}
      <ul className="qm-list">
        {page?.items.map((n) => (
          <li key={n.id}>
            <button
              type="button"
              className={`qm-notice-row${n.is_read ? "" : " unread"}`}
              data-testid="notice-row"
              data-notice-id={n.id}
              data-unread={n.is_read ? undefined : "true"}
              onClick={() => setOpenId(n.id)}
            >
              {n.pinned && <span className="qm-tag">{T.pinned}</span>}
              {!n.is_read && <span className="qm-dot" aria-label={T.unreadDot} />}
              <b>{n.title}</b>
              {n.files.length > 0 && (
                <span aria-hidden="true">
                  <Icon name="attachment" />
                  {n.files.length}
                </span>
              )}
              <span className="qm-summary">{noticeSummary(n.body).split("\n")[0]}</span>
              <span className="qm-hint">
                {T.byline(n.author_name, day(n.created_at))}
                {n.updated_at !== n.created_at && T.edited}
              </span>
            </button>
          </li>
        ))}
      </ul>
      {page && (offset > 0 || page.has_more) && (
        <nav className="qm-pager">
          <button type="button" disabled={offset === 0} onClick={() => setOffset(Math.max(0, offset - PAGE))}>
            {T.prev}
          </button>
          <span>
            {offset / PAGE + 1}
            {T.page}
          </span>
          <button type="button" disabled={!page.has_more} onClick={() => setOffset(offset + PAGE)}>
            {T.next}
          </button>
        </nav>
      )}
      {openId && (
        <NoticeDialog
          id={openId}
          manager={manager}
          onClose={() => setOpenId(null)}
          onEdit={(n) => {
            setOpenId(null);
            setEditing(n);
          }}
        />
      )}
      {editing && (
        <NoticeEditor
          notice={editing === "new" ? null : editing}
          onClose={(created) => {
            setEditing(null);
            if (created) {
              setQ("");
              setUnread(false);
              setOffset(0);
            }
          }}
        />
      )}
    </section>
  );
}
