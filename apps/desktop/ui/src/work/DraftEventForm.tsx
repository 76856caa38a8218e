// The event form that other features open with a draft: the calendars the user may add the
// event to are read first, then the form opens on the default one.
import { useEffect, useEffectEvent, useState } from "react";
import type { SlotProps } from "../store/slots";
import { forSession } from "../store/workspace";
import { EventForm } from "./CalendarEventForm";
import { prefilledForm, type PrefilledForm } from "./draftEvent";

export function DraftEventForm({ draft, onClose, onError, onNoCalendar }: SlotProps["eventForm"]) {
  const [form, setForm] = useState<PrefilledForm | null>(null);
  const read = useEffectEvent((f: PrefilledForm) => {
    if (onNoCalendar && f.targets.length === 0) onNoCalendar();
    else setForm(f);
  });
  const failed = useEffectEvent(onError);
  useEffect(() => {
    let live = true;
    forSession(prefilledForm(draft)).then(
      (f) => {
        if (live) read(f);
      },
      (e: unknown) => {
        if (live) failed(e);
      },
    );
    return () => {
      live = false;
    };
  }, [draft]);
  if (!form) return null;
  return <EventForm targets={form.targets} initial={form.initial} editing={null} onClose={onClose} />;
}
