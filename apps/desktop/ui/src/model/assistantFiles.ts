// Which attachments the assistant can answer questions about: documents (by name or type, up
// to 50 MB) and common images (up to 8 MB).

const MB = 1024 * 1024;
export const DOCUMENT_MAX = 50 * MB;
export const IMAGE_MAX = 8 * MB;

const OFFICE = "pdf docx docm dotx xlsx xlsm xltx pptx pptm ppsx potx hwp hwpx odt ods odp";
const TEXT =
  "txt text md markdown csv tsv log json jsonl xml yaml yml toml ini cfg conf properties html htm css scss js mjs " +
  "cjs ts tsx jsx vue py rb rs go java kt kts scala gradle swift m c h cc cpp hpp cs php pl lua r dart sql sh bash " +
  "zsh ps1 bat srt vtt tex rst adoc diff patch graphql proto svg";
const DOCUMENT_EXT = new Set(`${OFFICE} ${TEXT}`.split(" "));
const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);
const IMAGE_EXT = new Set(["png", "jpg", "jpeg", "gif", "webp"]);

export type FileKind = "document" | "image";

const extOf = (name: string) => {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
};

function documentType(type: string): boolean {
  return (
    type.startsWith("text/") || type === "application/pdf" || type === "application/json" || type === "application/xml"
  );
}

/** What the assistant can read of a file, or null when it cannot take it. */
export function fileKind(f: { filename: string; size: number; content_type?: string | null }): FileKind | null {
  const ext = extOf(f.filename);
  const type = (f.content_type ?? "").toLowerCase().split(";")[0]!.trim();
  if (IMAGE_TYPES.has(type) || (!type && IMAGE_EXT.has(ext))) return f.size <= IMAGE_MAX ? "image" : null;
  if (DOCUMENT_EXT.has(ext) || documentType(type)) return f.size <= DOCUMENT_MAX ? "document" : null;
  return null;
}
