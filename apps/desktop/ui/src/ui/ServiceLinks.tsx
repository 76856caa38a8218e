import { openServiceLink } from "../contract/shell";

/** Links to pages of the sign-in server, opened in the browser rather than in the window. */
export function ServiceLinks({ links }: { links: { label: string; url: string }[] }) {
  return (
    <nav>
      {links.map((l) => (
        <a
          key={l.label}
          href={l.url}
          onClick={(e) => {
            e.preventDefault();
            void openServiceLink(l.url);
          }}
        >
          {l.label}
        </a>
      ))}
    </nav>
  );
}
