import { useState } from "react";
import { errorText } from "../contract/errors";

/** Runs a request for a dialog: busy while it runs, its failure kept, `done` called on success. */
export function useRequest(done: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = (request: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    request().then(
      () => {
        setBusy(false);
        done();
      },
      (e: unknown) => {
        setBusy(false);
        setError(errorText(e));
      },
    );
  };
  return { busy, error, run };
}
