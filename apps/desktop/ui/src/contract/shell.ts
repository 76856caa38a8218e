import { insideShell, invoke } from "./bridge";
import { LINKS } from "./texts";

// The shell's own window and opener operations. They exist only inside the shell; in a
// plain browser they do nothing.

const op = (name: string, args: Record<string, unknown> = {}) => invoke(name, args);

export const windowControls = {
  async isMaximized(): Promise<boolean> {
    if (!insideShell()) return false;
    return (await op("window|is_maximized")) === true;
  },
  minimize: () => (insideShell() ? op("window|minimize") : Promise.resolve(null)),
  toggleMaximize: () => (insideShell() ? op("window|toggle_maximize") : Promise.resolve(null)),
  close: () => (insideShell() ? op("window|close") : Promise.resolve(null)),
  startDragging: () => (insideShell() ? op("window|start_dragging") : Promise.resolve(null)),
};

/**
 * The address of an attachment's image through the local file scheme: the scheme itself in
 * the shell's webview, its plain-HTTP host name elsewhere.
 */
export function fileSrc(id: string): string {
  const at = encodeURIComponent(id);
  return insideShell() ? `qmfile://localhost/${at}` : `http://qmfile.localhost/${at}`;
}

/** Hands an address to the shell's opener, which opens it in the default browser. */
export async function openUrl(url: string): Promise<void> {
  if (!insideShell()) throw new Error("opener unavailable");
  await op("opener|open_url", { url });
}

const MESSAGE_LINK_SCHEMES = ["http:", "https:", "mailto:"];

/** Links inside messages and embeds open only for web and mail addresses. */
export function isOpenableMessageLink(href: string): boolean {
  const lower = href.trim().toLowerCase();
  return MESSAGE_LINK_SCHEMES.some((s) => lower.startsWith(s));
}

export async function openMessageLink(href: string): Promise<void> {
  if (!isOpenableMessageLink(href)) return;
  await openUrl(href.trim()).catch(() => {});
}

/** Terms, privacy and support pages of the sign-in server. */
export async function openServiceLink(
  url: string,
  alert: (text: string) => void = (t) => {
    window.alert(t);
  },
): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    alert(LINKS.openInBrowser(url));
  }
}

/** The mail and phone links of a profile. */
export async function openContactLink(
  kind: "mail" | "phone",
  value: string,
  alert: (text: string) => void = (t) => {
    window.alert(t);
  },
): Promise<void> {
  const url = kind === "mail" ? `mailto:${value}` : `tel:${value}`;
  try {
    await openUrl(url);
  } catch {
    alert(LINKS.noApp[kind]);
  }
}

export function serviceLinks(server: string): { label: string; url: string }[] {
  const base = server.replace(/\/+$/, "");
  return [
    { label: LINKS.terms, url: `${base}/terms` },
    { label: LINKS.privacy, url: `${base}/privacy` },
    { label: LINKS.support, url: `${base}/support` },
  ];
}
