// The file previews that other views place: the viewers take a loader, a function that
// yields the file's bytes, so attachments, picked files and evidence in Base64 all use them.
export { PdfViewer, type Loader } from "./PdfViewer";
export { OfficeViewer } from "./OfficeViewer";
export { DocumentModal, DocumentViewer, PreviewButton, attachmentLoader, useEscapeClose } from "./DocumentPreview";
export { Failure } from "./Stage";
