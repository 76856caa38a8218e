import {
  AlarmClock,
  ArrowDown,
  ArrowUp,
  ChartBar,
  Bell,
  BellOff,
  Bold,
  Bookmark,
  Calendar,
  Check,
  ChevronDown,
  ChevronRight,
  Code,
  FileText,
  HeadphoneOff,
  Headphones,
  Image,
  Italic,
  Link,
  List,
  ListChecks,
  Lock,
  MessageSquare,
  Mic,
  MicOff,
  Paperclip,
  PhoneOff,
  Quote,
  SmilePlus,
  RotateCcw,
  Settings,
  SquareCheck,
  SquareCode,
  Star,
  Strikethrough,
  Table,
  Users,
  Video,
  VideoOff,
  Volume2,
  type LucideIcon,
} from "lucide-react";

/**
 * Every icon the interface draws, by what it shows. The faces are SVG bundled with the page, so a
 * control looks the same whether or not the machine has an emoji font.
 */
const ICONS = {
  bold: Bold,
  italic: Italic,
  strike: Strikethrough,
  code: Code,
  link: Link,
  bullets: List,
  quote: Quote,
  codeBlock: SquareCode,
  checklist: ListChecks,
  table: Table,
  schedule: AlarmClock,
  lock: Lock,
  star: Star,
  muted: BellOff,
  bell: Bell,
  file: FileText,
  image: Image,
  attachment: Paperclip,
  poll: ChartBar,
  saved: Bookmark,
  thread: MessageSquare,
  voice: Volume2,
  micOn: Mic,
  micOff: MicOff,
  hearing: Headphones,
  deafened: HeadphoneOff,
  cameraOn: Video,
  cameraOff: VideoOff,
  settings: Settings,
  hangUp: PhoneOff,
  people: Users,
  reset: RotateCcw,
  task: SquareCheck,
  event: Calendar,
  upload: ArrowUp,
  download: ArrowDown,
  expanded: ChevronDown,
  collapsed: ChevronRight,
  check: Check,
  addReaction: SmilePlus,
} as const satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof ICONS;

/**
 * One icon, one text line high. It is decoration: the control around it carries the name
 * (aria-label or visible text); `filled` paints the shape, as a set star or toggle is shown.
 */
export function Icon({ name, filled = false }: { name: IconName; filled?: boolean }) {
  const Face = ICONS[name];
  return (
    <Face
      className="qm-icon"
      data-icon={name}
      aria-hidden="true"
      focusable="false"
      width="1em"
      height="1em"
      strokeWidth={2}
      fill={filled ? "currentColor" : "none"}
    />
  );
}
