// An event that another feature proposes to the calendar: the calendar's own form opens with it.

export interface EventDraft {
  title: string;
  /** Start and end as ISO times; an all-day draft's days are their UTC dates. */
  start: string;
  end: string;
  all_day: boolean;
  location: string;
  /** The user ids of the attendees. */
  attendees: string[];
}
