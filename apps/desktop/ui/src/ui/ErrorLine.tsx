/** A failure shown beside the control that caused it; nothing without one. */
export function ErrorLine({ text }: { text: string | null }) {
  return text ? (
    <p className="vq-error" role="alert">
      {text}
    </p>
  ) : null;
}
