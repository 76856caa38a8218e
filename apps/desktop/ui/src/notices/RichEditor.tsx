import { useEditor, useEditorState, EditorContent, type Editor } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { TableCell, TableHeader, TableRow } from "@tiptap/extension-table";
import Link from "@tiptap/extension-link";
import { TaskList } from "@tiptap/extension-task-list";
import { TaskItem } from "@tiptap/extension-task-item";
import { Markdown } from "@tiptap/markdown";
import { useEffect, useRef, useState, type RefObject } from "react";
import { errorText } from "../store/nav";
import { readPaste } from "./model";
import { NoticeImage, NoticeParagraph, NoticeTable, type ImageReader } from "./richMarks";
import { widthIntoTitle } from "./NoticeBody";
import { RICH as T, COLOURS } from "./texts";

// The notice's rich editor. Loaded on first use: it pulls in the editor library. The body
// goes in and out as Markdown; single line breaks are read as hard breaks.

/** What the compose area asks of the editor. */
export interface RichHandle {
  /** Puts the notice's images (attachment ids) at the cursor, one line each. */
  insertImages(ids: readonly string[]): void;
  /** Replaces the whole body at once, in this editor: caret moves that follow it are kept. */
  replaceBody(md: string): void;
}

interface Props {
  body: string;
  readOnly: boolean;
  onChange: (md: string) => void;
  onError: (e: string) => void;
  readImage: ImageReader;
  /** Image files pasted into the text, for the compose area to add as inline images. */
  onImages: (files: File[]) => void;
  /** Filled with the editor's operations while it is shown. */
  handle: RefObject<RichHandle | null>;
}

const MIN_CELL_WIDTH = 80;
const IMAGE_WIDTHS = ["25%", "50%", "75%", "100%"] as const;

/** The widths a selected image can be shown at, kept in its title. */
function ImageWidth({ editor }: { editor: Editor }) {
  // the selection moves without a change to the body: follow it here
  const current = useEditorState({
    editor,
    selector: ({ editor: e }) => (e.isActive("image") ? String(e.getAttributes("image").title ?? "") : null),
  });
  if (current === null) return null;
  return (
    <span role="group" aria-label={T.imageWidth}>
      {T.imageWidth}
      {IMAGE_WIDTHS.map((w) => (
        <button
          key={w}
          type="button"
          aria-pressed={current === w}
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => {
            // replacing the image's attributes replaces the node: select it again to keep the picker
            const at = editor.state.selection.from;
            editor.chain().focus().updateAttributes("image", { title: w }).setNodeSelection(at).run();
          }}
        >
          {w}
        </button>
      ))}
    </span>
  );
}

function Toolbar({ editor }: { editor: Editor }) {
  const [table, setTable] = useState<{ rows: number; cols: number } | null>(null);
  const inTable = editor.isActive("table");
  const chain = () => editor.chain().focus();
  const keep = (e: React.MouseEvent) => e.preventDefault();
  const toggles: [string, string, () => void][] = [
    [T.bold, "bold", () => chain().toggleBold().run()],
    [T.italic, "italic", () => chain().toggleItalic().run()],
    [T.strike, "strike", () => chain().toggleStrike().run()],
  ];
  const blocks: [string, string, () => void][] = [
    [T.bullets, "bulletList", () => chain().toggleBulletList().run()],
    [T.checklist, "taskList", () => chain().toggleTaskList().run()],
    [T.quote, "blockquote", () => chain().toggleBlockquote().run()],
    [T.codeBlock, "codeBlock", () => chain().toggleCodeBlock().run()],
  ];
  const level = [1, 2, 3].find((l) => editor.isActive("heading", { level: l })) ?? 0;
  return (
    <div className="qm-toolbar" role="toolbar" aria-label={T.toolbar}>
      <select
        aria-label={T.style}
        disabled={inTable}
        value={level}
        onChange={(e) => {
          const l = Number(e.currentTarget.value);
          if (l === 0) chain().setParagraph().run();
          else
            chain()
              .setHeading({ level: l as 1 | 2 | 3 })
              .run();
        }}
      >
        <option value={0}>{T.body}</option>
        {[1, 2, 3].map((l) => (
          <option key={l} value={l}>
            {T.heading} {l}
          </option>
        ))}
      </select>
      {toggles.map(([label, name, run]) => (
        <button key={name} type="button" aria-pressed={editor.isActive(name)} onMouseDown={keep} onClick={run}>
          {label}
        </button>
      ))}
      <select
        aria-label={T.colour}
        value=""
        onChange={(e) => {
          const c = e.currentTarget.value;
          if (c === "none") chain().unsetLink().run();
          else if (c)
            chain()
              .setLink({ href: "#color-" + c })
              .run();
        }}
      >
        <option value="">{T.colour}</option>
        {COLOURS.map(([name, hex]) => (
          <option key={name} value={hex ?? "none"}>
            {name}
          </option>
        ))}
      </select>
      {blocks.map(([label, name, run]) => (
        <button
          key={name}
          type="button"
          disabled={inTable}
          aria-pressed={editor.isActive(name)}
          onMouseDown={keep}
          onClick={run}
        >
          {label}
        </button>
      ))}
      {!inTable && (
        <button type="button" onMouseDown={keep} onClick={() => setTable(table ? null : { rows: 3, cols: 3 })}>
          {T.insertTable}
        </button>
      )}
      {table && !inTable && (
        <span>
          <label>
            {T.rows}
            <input
              type="number"
              min={1}
              max={100}
              value={table.rows}
              onChange={(e) => setTable({ ...table, rows: Number(e.currentTarget.value) })}
            />
          </label>
          <label>
            {T.cols}
            <input
              type="number"
              min={1}
              max={20}
              value={table.cols}
              onChange={(e) => setTable({ ...table, cols: Number(e.currentTarget.value) })}
            />
          </label>
          <button
            type="button"
            onClick={() => {
              const rows = Math.min(100, Math.max(1, Math.round(table.rows)));
              const cols = Math.min(20, Math.max(1, Math.round(table.cols)));
              chain().insertTable({ rows, cols, withHeaderRow: true }).run();
              setTable(null);
            }}
          >
            {T.makeTable}
          </button>
        </span>
      )}
      {inTable &&
        (
          [
            [T.addRow, () => chain().addRowAfter().run(), editor.can().addRowAfter()],
            [T.deleteRow, () => chain().deleteRow().run(), editor.can().deleteRow()],
            [T.addCol, () => chain().addColumnAfter().run(), editor.can().addColumnAfter()],
            [T.deleteCol, () => chain().deleteColumn().run(), editor.can().deleteColumn()],
            [T.merge, () => chain().mergeCells().run(), editor.can().mergeCells()],
            [T.split, () => chain().splitCell().run(), editor.can().splitCell()],
            [T.deleteTable, () => chain().deleteTable().run(), true],
          ] as const
        ).map(([label, run, ok]) => (
          <button key={label} type="button" disabled={!ok} onMouseDown={keep} onClick={run}>
            {label}
          </button>
        ))}
      <ImageWidth editor={editor} />
    </div>
  );
}

export default function RichEditor({ body, readOnly, onChange, onError, onImages, readImage, handle }: Props) {
  const editorRef = useRef<Editor | null>(null);
  const editor = useEditor({
    extensions: [
      StarterKit.configure({ underline: false, link: false, paragraph: false, heading: { levels: [1, 2, 3] } }),
      NoticeParagraph,
      Link.configure({ openOnClick: false, autolink: false, linkOnPaste: false }),
      NoticeImage.configure({ inline: true, read: readImage }),
      TaskList,
      TaskItem.configure({ nested: false }),
      NoticeTable.configure({ resizable: false, cellMinWidth: MIN_CELL_WIDTH }),
      TableRow,
      TableHeader,
      TableCell,
      Markdown.configure({ indentation: { style: "space", size: 2 }, markedOptions: { breaks: true } }),
    ],
    content: widthIntoTitle(body),
    contentType: "markdown",
    editable: !readOnly,
    editorProps: {
      attributes: { "aria-label": T.region, role: "textbox", "aria-multiline": "true", spellcheck: "false" },
      // a table comes in as a table, image files go to the compose area, and anything else as
      // its plain text; inside a code block the text is taken as it is
      handlePaste: (view, event) => {
        const data = event.clipboardData;
        if (!data || !editorRef.current || editorRef.current.isActive("codeBlock")) return false;
        try {
          const got = readPaste(data);
          if (got && "images" in got) onImages(got.images);
          else if (got) editorRef.current.commands.insertContent(got.table, { contentType: "markdown" });
          // pasted again without the clipboard, so this handler lets the plain text through
          else view.pasteText(data.getData("text/plain"));
        } catch (err) {
          onError(errorText(err));
        }
        return true;
      },
    },
    onUpdate: ({ editor: e }) => onChange(e.getMarkdown()),
  });
  editorRef.current = editor;
  // the flag given at creation is not followed on its own: a save in flight makes it read-only
  useEffect(() => {
    editor.setEditable(!readOnly, false);
  }, [editor, readOnly]);
  useEffect(() => {
    handle.current = {
      insertImages(ids) {
        const content = ids.flatMap((id, i) => [
          ...(i > 0 ? [{ type: "hardBreak" }] : []),
          { type: "image", attrs: { src: "notice:" + id, alt: T.imageAlt } },
        ]);
        editor.chain().focus().insertContent(content).run();
      },
      replaceBody(md) {
        editor.commands.setContent(widthIntoTitle(md), { contentType: "markdown", emitUpdate: false });
      },
    };
    return () => {
      handle.current = null;
    };
  }, [editor, handle]);
  return (
    <div className="qm-rich">
      <Toolbar editor={editor} />
      <EditorContent editor={editor} />
    </div>
  );
}
